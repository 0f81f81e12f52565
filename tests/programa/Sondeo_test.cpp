// links: tramexa_sitiodemo tramexa_shell_upgrade
// tramexa-sondeo, the head office's poll as a program of its own, run as a scheduler or a
// service runs it: no display, the site's own settings file, the tests' vsftpd and Firebird.
#include "../transfer/tickets/PaquetesTickets.h"
#include "FbServer.h"
#include "NetServers.h"
#include "ProcesoTramexa.h"
#include "platform/data/DataPacket.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::FtpServer;

// Returns the whole file as UTF-8 text, or an empty string when it cannot be opened, so a missing
// log reads the same as an empty one and can still be printed in a failure message.
QString leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList ficheros(const QString& carpeta)
{
    // Lists plain files only, hidden ones included, sorted by name, so the result compares in a
    // stable order against a fixed QStringList; subfolders such as PROCESADOS never appear, which
    // is why an emptied store folder equals an empty list.
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Waits up to `ms` for `hecho`; false when it never came.
bool esperar(const std::function<bool()>& hecho, int ms)
{
    QElapsedTimer t;
    t.start();
    // The check always runs at least once before the deadline is tested, so a condition already
    // true returns true even with ms of zero; otherwise it rechecks every 20 ms until more than ms
    // have passed.
    while (!hecho()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

// A head office and its store, the store's packages written once, an FTP server whose store
// folder the head office polls, and head-office program folders whose settings point at both.
class Sondeo : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Suite-wide data sits behind static pointers so it is built once for all tests and freed
        // in TearDownTestSuite; every test reads the same three package files from here.
        datos_ = new QTemporaryDir;
        sitios_ = new paquetes::Sitios(paquetes::crearSitios(datos_->filePath(QStringLiteral("bases"))));
        TSitioPrueba dt;
        dt.Conexiones.Desatendido = true;
        // Writes p0, p1 and p2, one day each counting back from kUltimoDia: p0 is kUltimoDia
        // itself and p2 the day two before, each package starting and ending on that same date.
        for (int p = 0; p < 3; ++p) {
            const QDate d = paquetes::kUltimoDia.addDays(-p);
            paquetes::escribirPaquete(dt, *sitios_, d, d, datos_->filePath(QStringLiteral("p%1.zip").arg(p)));
        }
    }
    static void TearDownTestSuite()
    {
        delete sitios_;
        delete datos_;
    }

    void SetUp() override
    {
        // Each test on fresh copies of the head office's databases.
        for (const auto& [de, a] : {std::pair{sitios_->central.gestion, &gestion_},
                                    std::pair{sitios_->central.historico, &historico_}}) {
            *a = dir_.filePath(QFileInfo(de).fileName());
            // Each test imports into its own copies in dir_, so what one test brings in never
            // changes the counts another starts from; the copy fails if the target already exists.
            ASSERT_TRUE(QFile::copy(de, *a));
            // Leaves only owner read and write on each copy, whatever bits were copied from the
            // original.
            QFile::setPermissions(*a, QFile::ReadOwner | QFile::WriteOwner);
        }
        // The FTP server is a member, so each test gets a fresh one; when it did not come up its
        // log is printed.
        ASSERT_TRUE(srv_.ok()) << srv_.log().toStdString();
        // tienda_ is the server-side store folder that subir fills and the polled program is
        // expected to empty.
        tienda_ = srv_.makeFolder(QStringLiteral("TIENDA01"));
    }

    // A head-office program folder polling the store folder; `rutas` names its databases.
    QString programa(const QString& nombre, const sitiodemo::RutasSitio& rutas, const QString& usuarioBD = {},
                     const QString& claveBD = {})
    {
        // escribirEnvioTPV writes the folder's Envio_TPV.ini first; it is then reopened so the
        // Conexion keys below point the program at this test's FTP server on 127.0.0.1.
        const QString carpeta = dir_.filePath(nombre);
        sitiodemo::escribirEnvioTPV(carpeta, rutas, sitiodemo::TipoSitio::Central,
                                    dir_.filePath("intercambio"), QStringLiteral("TIENDA01"));
        ini::IniFile f(carpeta + QStringLiteral("/Envio_TPV.ini"));
        const QString c = QStringLiteral("Conexion");
        f.writeString(c, QStringLiteral("FTP_Direccion"), QStringLiteral("127.0.0.1:%1").arg(srv_.port()));
        f.writeString(c, QStringLiteral("FTP_Usuario"), srv_.user());
        // Passwords are written through CodificarClave, both the FTP one here and, when given, the
        // database one below.
        f.writeString(c, QStringLiteral("FTP_Clave"), CodificarClave(srv_.password()));
        f.writeString(c, QStringLiteral("Enviar_FTP"), QStringLiteral("1"));
        // Without a database user no UsuarioBD or ClaveBD key is written, and whatever
        // escribirEnvioTPV left stands.
        if (!usuarioBD.isEmpty()) {
            f.writeString(c, QStringLiteral("UsuarioBD"), usuarioBD);
            f.writeString(c, QStringLiteral("ClaveBD"), CodificarClave(claveBD));
        }
        // Nothing reaches disk until save, so the program must only be started after programa
        // returns.
        f.save();
        return carpeta;
    }
    // Shortcut for a program folder working on this test's own database copies.
    QString programa(const QString& nombre) { return programa(nombre, {gestion_, historico_}); }

    void subir(int p)
    {
        const QString destino = tienda_ + QStringLiteral("/p%1.zip").arg(p);
        // Copies one suite package into the store folder under its own name; uploading the same p
        // twice fails this assertion because the target exists.
        ASSERT_TRUE(QFile::copy(datos_->filePath(QStringLiteral("p%1.zip").arg(p)), destino));
        // The package becomes readable to group and others as well as its owner before the server
        // offers it.
        QFile::setPermissions(destino,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    }
    static qint64 tickets(int p)
    {
        // Counts from the package file itself, so expected totals do not depend on what any run
        // imported.
        return paquetes::ticketsDelPaquete(datos_->filePath(QStringLiteral("p%1.zip").arg(p)));
    }

    // The program as a service starts it: no display, no Qt platform chosen.
    static std::unique_ptr<QProcess> iniciar(const QString& carpeta, const QStringList& argumentos)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Strips every variable Qt could use to pick a display platform, as when a scheduler or
        // service starts the program.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QLatin1String(v));
        // TRAMEXA_HOME and the working directory both name the program folder, where
        // Envio_TPV.ini, Tramexa.log and the lock file live.
        env.insert(QStringLiteral("TRAMEXA_HOME"), carpeta);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(carpeta);
        // Merged channels put stderr in the same buffer that ejecutar reads with readAll.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // If TRAMEXA_BUILD_DIR is unset the path becomes "/tramexa-sondeo" and the start fails.
        p->start(qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/tramexa-sondeo"), argumentos);
        return p;
    }
    // Runs it to its end: its exit code, its output in `salida`.
    static int ejecutar(const QString& carpeta, const QStringList& argumentos, QString* salida = nullptr)
    {
        auto p = iniciar(carpeta, argumentos);
        // Three minutes at most; a run still going yields -1 and the process is left to the
        // QProcess destructor.
        if (!p->waitForFinished(180000))
            return -1;
        if (salida)
            *salida = QString::fromLocal8Bit(p->readAll());
        // A crash or kill maps to -2, so neither -1 nor -2 is confused with the program's own
        // codes 0, 1 and 2.
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
    }

    static inline QTemporaryDir* datos_ = nullptr;
    static inline paquetes::Sitios* sitios_ = nullptr;
    QTemporaryDir dir_;
    FtpServer srv_{FtpServer::Mode::User};
    QString tienda_, gestion_, historico_;
};

} // namespace

TEST_F(Sondeo, OnceWithNoDisplayImportsArchivesAndLogsEveryLineAsItsOwn)
{
    subir(0);
    subir(1);
    // Counted before the run, so the check below is relative to whatever the copied historico
    // already held.
    const qint64 antes = paquetes::ticketsEn(historico_);
    const QString central = programa(QStringLiteral("central"));
    QString salida;
    EXPECT_EQ(ejecutar(central, {QStringLiteral("--una-vez")}, &salida), 0) << salida.toStdString();
    const QString diario = leer(central + QStringLiteral("/Tramexa.log"));
    // Expected total is before plus each package: e.g. 500 already in, 40 in p0 and 35 in p1 gives
    // 575.
    EXPECT_EQ(paquetes::ticketsEn(historico_), antes + tickets(0) + tickets(1)) << diario.toStdString();
    // A package imported is no longer in the store folder; it shows up in PROCESADOS with
    // .PROCESADO appended.
    EXPECT_EQ(ficheros(tienda_), QStringList()) << diario.toStdString();
    EXPECT_EQ(ficheros(tienda_ + QStringLiteral("/PROCESADOS")),
              (QStringList{QStringLiteral("p0.zip.PROCESADO"), QStringLiteral("p1.zip.PROCESADO")}));
    EXPECT_TRUE(diario.contains(QStringLiteral("Sondeo: Comprobación FTP terminada: 2 paquetes importados")))
        << diario.toStdString();
    // Every line is the poller's: none without its name, none of a box.
    for (const QString& l : diario.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_EQ(l.mid(21, 8), QStringLiteral("Sondeo: ")) << l.toStdString();

    // Nothing more on the server: a clean poll again.
    EXPECT_EQ(ejecutar(central, {QStringLiteral("--una-vez")}), 0);
    // The second poll finds nothing, so the count stays at the same total.
    EXPECT_EQ(paquetes::ticketsEn(historico_), antes + tickets(0) + tickets(1));
}

TEST_F(Sondeo, ArgumentsHelpAndASecondCopyOnTheSameFolder)
{
    const QString central = programa(QStringLiteral("central"));
    QString salida;
    // --help exits 0 and its text must name both options, the TiempoComprobacion setting, SIGTERM
    // and the exit codes.
    EXPECT_EQ(ejecutar(central, {QStringLiteral("--help")}, &salida), 0);
    for (const char* t : {"--una-vez", "--intervalo", "TiempoComprobacion", "SIGTERM", "Código de salida"})
        EXPECT_TRUE(salida.contains(QString::fromUtf8(t))) << t;
    for (const QStringList& malos : {QStringList{QStringLiteral("--otra")}, QStringList{QStringLiteral("3")},
                                     QStringList{QStringLiteral("--intervalo=0")},
                                     QStringList{QStringLiteral("--intervalo"), QStringLiteral("x")}}) {
        // An unknown option, a bare positional argument, a zero interval and a non-numeric
        // interval each end with code 2 and some text on the output.
        EXPECT_EQ(ejecutar(central, malos, &salida), 2) << malos.join(' ').toStdString();
        EXPECT_FALSE(salida.isEmpty());
    }
    // None of those rejected runs left a Tramexa.log in the folder.
    EXPECT_FALSE(QFile::exists(central + QStringLiteral("/Tramexa.log")));

    // Another copy holds the folder's lock: this one says so and polls nothing.
    subir(0);
    QLockFile otra(central + QStringLiteral("/Tramexa-sondeo.lck"));
    // tryLock(0) does not wait: the lock is taken at once or the test stops here.
    ASSERT_TRUE(otra.tryLock(0));
    EXPECT_EQ(ejecutar(central, {QStringLiteral("--una-vez")}, &salida), 1);
    EXPECT_TRUE(salida.contains(QStringLiteral("esta copia no se inicia"))) << salida.toStdString();
    // While the lock is held, p0.zip stays on the server untouched.
    EXPECT_EQ(ficheros(tienda_), QStringList{QStringLiteral("p0.zip")});
    otra.unlock();
    // Once the lock is released the same command polls and the store folder empties.
    EXPECT_EQ(ejecutar(central, {QStringLiteral("--una-vez")}), 0);
    EXPECT_EQ(ficheros(tienda_), QStringList());
}

TEST_F(Sondeo, TwoPollersFromTwoFoldersAtOnceTakeEachPackageOnce)
{
    for (int p = 0; p < 3; ++p)
        subir(p);
    // Each package must count exactly once: a package imported by both pollers would push the
    // total above this.
    const qint64 esperados = paquetes::ticketsEn(historico_) + tickets(0) + tickets(1) + tickets(2);
    const QString a = programa(QStringLiteral("central-a")), b = programa(QStringLiteral("central-b"));
    // Both start before either is waited on, so they run at the same time on the same databases
    // and the same FTP folder.
    auto pa = iniciar(a, {QStringLiteral("--una-vez")});
    auto pb = iniciar(b, {QStringLiteral("--una-vez")});
    for (QProcess* p : {pa.get(), pb.get()}) {
        ASSERT_TRUE(p->waitForFinished(180000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }
    const QString diarios = leer(a + QStringLiteral("/Tramexa.log")) +
        leer(b + QStringLiteral("/Tramexa.log"));
    EXPECT_EQ(paquetes::ticketsEn(historico_), esperados) << diarios.toStdString();
    EXPECT_EQ(ficheros(tienda_), QStringList()) << diarios.toStdString();
    EXPECT_EQ(ficheros(tienda_ + QStringLiteral("/PROCESADOS")),
              (QStringList{QStringLiteral("p0.zip.PROCESADO"), QStringLiteral("p1.zip.PROCESADO"),
                           QStringLiteral("p2.zip.PROCESADO")}))
        << diarios.toStdString();
}

TEST_F(Sondeo, SigtermInTheMiddleOfAnImportKeepsWholeTicketsAndTheNextRunBringsTheRest)
{
    // A month of the store's tickets, many times over: an import long enough to be met halfway.
    QTemporaryDir grande;
    // Sites of its own in a separate folder, since this test needs a package built from a month of
    // tickets, 30 passed to paqueteDelMes.
    const paquetes::Sitios s = paquetes::crearSitios(grande.filePath(QStringLiteral("bases")));
    const QString zip = grande.filePath(QStringLiteral("mes.zip"));
    ASSERT_TRUE(paquetes::paqueteDelMes(s, 30, zip, grande.filePath(QStringLiteral("mes"))));
    ASSERT_TRUE(QFile::copy(zip, tienda_ + QStringLiteral("/mes.zip")));
    QFile::setPermissions(tienda_ + QStringLiteral("/mes.zip"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    const qint64 antes = paquetes::ticketsEn(s.central.historico);
    const qint64 esperados = antes + paquetes::ticketsDelPaquete(zip);
    const QString central = programa(QStringLiteral("central"), s.central);

    // Started without --una-vez; it is stopped only by the signal below.
    auto p = iniciar(central, {});
    // The signal goes out only once the first tickets have landed, so the import is already under
    // way; up to two minutes are allowed for that.
    ASSERT_TRUE(esperar([&] { return paquetes::ticketsEn(s.central.historico) > antes; }, 120000))
        << leer(central + QStringLiteral("/Tramexa.log")).toStdString();
    testsupport::senalar(*p, SIGTERM);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(p->waitForFinished(30000));
    // Though up to 30 s are waited, the stop must come within 5 s of SIGTERM.
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    // Cut short by the signal, the run ends with 1, unlike the 0 of a finished poll.
    EXPECT_EQ(p->exitCode(), 1);
    const QString diario = leer(central + QStringLiteral("/Tramexa.log"));
    EXPECT_TRUE(diario.contains(QStringLiteral("Sondeo: detenido por una señal (SIGTERM)")))
        << diario.toStdString();
    const qint64 dentro = paquetes::ticketsEn(s.central.historico);
    // If every ticket was already in, nothing here shows an interrupted import, so the test fails
    // with that message.
    EXPECT_LT(dentro, esperados) << "the import ended before the signal";
    // Whole tickets: none of those in lacks its lines.
    EXPECT_EQ(testsupport::entero(
                  s.central.historico,
                  QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET H WHERE NOT EXISTS "
                                 "(SELECT 1 FROM HISTORICOLINEASTICKET L WHERE L.TICKET = H.IDTICKET)")),
              0);
    // The interrupted package stays in the store folder, not in PROCESADOS, so the next run takes
    // it again.
    EXPECT_EQ(ficheros(tienda_), QStringList{QStringLiteral("mes.zip")}) << diario.toStdString();

    QString salida;
    EXPECT_EQ(ejecutar(central, {QStringLiteral("--una-vez")}, &salida), 0)
        << leer(central + QStringLiteral("/Tramexa.log")).toStdString();
    // The rerun reaches exactly the expected total: tickets already in are not added a second
    // time.
    EXPECT_EQ(paquetes::ticketsEn(s.central.historico), esperados);
    EXPECT_EQ(ficheros(tienda_), QStringList());
}

TEST_F(Sondeo, ADatabaseServerDownAtTheStartIsUsedAtTheNextPollOnceItIsBack)
{
    // The tests' own Firebird server, so it can be stopped and restarted while the program runs.
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    subir(0);
    const QString historico = servidor.path(historico_);
    // Counted straight from the file while the server is still up; later counts go through the
    // server by its path.
    const qint64 antes = paquetes::ticketsEn(historico_);
    const QString central = programa(QStringLiteral("central"), {servidor.path(gestion_), historico},
                                     servidor.user(), servidor.password());
    // Stopped before the program starts, so its first attempt cannot reach the databases.
    servidor.stop();
    const QString log = central + QStringLiteral("/Tramexa.log");
    // --intervalo 1 keeps it polling again and again, so it retries once the server is back.
    auto p = iniciar(central, {QStringLiteral("--intervalo"), QStringLiteral("1")});
    ASSERT_TRUE(
        esperar([&] { return leer(log).contains(QStringLiteral("Sondeo: No se ha podido iniciar")); }, 60000))
        << leer(log).toStdString();
    // The failed start leaves p0.zip on the server.
    EXPECT_EQ(ficheros(tienda_), QStringList{QStringLiteral("p0.zip")});
    ASSERT_TRUE(servidor.restart());
    EXPECT_TRUE(esperar(
        [&] { return leer(log).contains(QStringLiteral("Comprobación FTP terminada: 1 paquete")); }, 120000))
        << leer(log).toStdString();
    testsupport::senalar(*p, SIGTERM);
    ASSERT_TRUE(p->waitForFinished(30000));
    // Stopped between two polls, the last of which was clean.
    EXPECT_EQ(p->exitCode(), 0) << leer(log).toStdString();
    EXPECT_EQ(ficheros(tienda_), QStringList());
    // The final count goes through the restarted server with its user and password.
    EXPECT_EQ(testsupport::entero(historico, QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET"),
                                  servidor.user(), servidor.password()),
              antes + tickets(0));
}

// main: core
// links: tramexa_shell_trabajos tramexa_sitiodemo
// Master-data imports of one store meeting other imports of it: the real program's jobs "3" and
// "4" beside each other and beside an import by hand, and a job killed with the price triggers
// off. On a package of a few thousand articles, each with two price bands. The import lock and
// the repair of the triggers live in the store's database: no program folder, spelling of its
// path or process id counts.
#include "../transfer/engine/ExportacionPrueba.h"
#include "platform/fb/Fb.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "services/settings/VariosTablas.h"
#include "shell/trabajos/InicioSitio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "ConsultaPrueba.h"
#include "ProcesoTramexa.h"
#include "SitioPrueba.h"
#include "FbServer.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <iostream>
#include <memory>
#include <gtest/gtest.h>

using namespace exportacion_prueba;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using testsupport::filas;

QStringList ordenadas(QStringList l)
{
    l.sort();
    return l;
}

// What an import brings, by codes (the ids differ between the sites).
const char* const kArticulos = "SELECT CODIGO, NOMBRE FROM ARTICULOS";
const char* const kTarifasArticulos =
    "SELECT A.CODIGO, T.CODIGO FROM TARIFASARTICULOS TA JOIN ARTICULOS A ON A.IDARTICULOS = TA.ARTICULO "
    "JOIN TARIFAS T ON T.IDTARIFAS = TA.TARIFA";
const char* const kIntervalos =
    "SELECT A.CODIGO, T.CODIGO, I.DESDE, I.HASTA, I.IMPORTEVENTACONIVA FROM INTERVALOSTARIFASARTICULOS I "
    "JOIN TARIFASARTICULOS TA ON TA.IDTARIFASARTICULOS = I.TARIFAARTICULO "
    "JOIN ARTICULOS A ON A.IDARTICULOS = TA.ARTICULO JOIN TARIFAS T ON T.IDTARIFAS = TA.TARIFA";
const char* const kTriggersApagados =
    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_INACTIVE = 1 AND "
    "(RDB$TRIGGER_NAME LIKE 'TRINTERVALOSTARIFASARTICULOS%' OR RDB$TRIGGER_NAME LIKE 'TRTARIFASARTICULOS2%' "
    "OR RDB$TRIGGER_NAME LIKE 'TRARTICULOS6%')";

// The rows of the store whose first field (the article code) the head office has.
QStringList deLaCentral(const QStringList& tienda, const QStringList& central)
{
    QSet<QString> codigos;
    for (const QString& f : central)
        codigos.insert(f.section(QLatin1Char('|'), 0, 0));
    QStringList r;
    for (const QString& f : tienda)
        if (codigos.contains(f.section(QLatin1Char('|'), 0, 0)))
            r << f;
    return r;
}

QString leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ImportacionesMaestros : public CentralYTienda {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(crearSitios());
        masArticulos(3000);
        exportar(true);
        exportar(false);
        usarTienda();
    }

    // `n` more articles at the head office, each in the first tariff with prices 1-10 and 10-top.
    void masArticulos(int n)
    {
        fb::Database db;
        db.attach(central.gestion);
        db.executeImmediate(
            QStringLiteral(
                "EXECUTE BLOCK AS\n"
                "DECLARE I INTEGER = 0; DECLARE A INTEGER; DECLARE TA INTEGER; DECLARE T INTEGER;\n"
                "BEGIN\n"
                "  SELECT MAX(IDARTICULOS) FROM ARTICULOS INTO :A;\n"
                "  SELECT MAX(IDTARIFASARTICULOS) FROM TARIFASARTICULOS INTO :TA;\n"
                "  SELECT MIN(IDTARIFAS) FROM TARIFAS INTO :T;\n"
                "  WHILE (I < %1) DO BEGIN\n"
                "    A = A + 1; TA = TA + 1;\n"
                "    INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, FAMILIA, IVA)\n"
                "      SELECT FIRST 1 :A, 'M' || :I, 'Masivo ' || :I, FAMILIA, IVA FROM ARTICULOS;\n"
                "    INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (:TA, :T, "
                ":A);\n"
                "    UPDATE INTERVALOSTARIFASARTICULOS SET DESDE = 10, IMPORTEVENTACONIVA = 2 "
                "WHERE TARIFAARTICULO = :TA;\n"
                "    INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, "
                "IMPORTEVENTACONIVA)\n"
                "      VALUES (:TA, 1, 10, 3 + :I / 100.0);\n"
                "    I = I + 1;\n"
                "  END\n"
                "END")
                .arg(n));
        db.detach();
    }

    // Job `numero` of the program on the program folder `carpeta` (the store's by default).
    std::unique_ptr<QProcess> trabajo(const QString& numero, QString carpeta = {})
    {
        if (carpeta.isEmpty())
            carpeta = tienda;
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("TRAMEXA_HOME"), carpeta);
        // The per-user files beside the test, so a program folder may be read-only.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                   dir.filePath(QStringLiteral("config-") + QFileInfo(carpeta).fileName()));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(carpeta);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/tramexa"), {numero});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    }

    static int terminar(QProcess& p)
    {
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The store has what the head office sent, each row once, as one undisturbed import leaves it.
    // Read at `ruta` (a server's path while a server holds the file).
    void comprobarComoUnaImportacion(QString ruta = {}, const QString& usuario = QStringLiteral("SYSDBA"),
                                     const QString& clave = {})
    {
        if (ruta.isEmpty())
            ruta = rutasTienda.gestion;
        for (const char* sql : {kArticulos, kTarifasArticulos, kIntervalos}) {
            const QStringList enCentral = ordenadas(filas(central.gestion, QString::fromLatin1(sql)));
            ASSERT_GT(enCentral.size(), 3000) << sql;
            EXPECT_EQ(
                deLaCentral(ordenadas(filas(ruta, QString::fromLatin1(sql), usuario, clave)), enCentral),
                enCentral)
                << sql;
        }
        EXPECT_EQ(filas(ruta, QString::fromLatin1(kTriggersApagados), usuario, clave), QStringList{"0"});
    }

    // A second program folder of the store: its settings, with these database paths and login.
    QString otraCarpeta(const QString& nombre, const QString& gestion, const QString& historico,
                        const QString& clave = {})
    {
        const QString carpeta = dir.filePath(nombre);
        sitiodemo::RutasSitio r = rutasTienda;
        r.gestion = gestion;
        r.historico = historico;
        sitiodemo::escribirEnvioTPV(carpeta, r, sitiodemo::TipoSitio::Tienda, intercambio);
        if (!clave.isEmpty()) {
            // Protected with the key of the user its jobs run as (their per-user folder).
            const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config-") + nombre)));
            const QString protegida = CodificarClave(clave);
            qputenv("XDG_CONFIG_HOME", antes);
            if (antes.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            ini::IniFile f(carpeta + QStringLiteral("/Envio_TPV.ini"));
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("UsuarioBD"), QStringLiteral("SYSDBA"));
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("ClaveBD"), protegida);
            f.save();
        }
        return carpeta;
    }

    // Waits until an import under way has the store's price triggers off.
    bool esperarTriggersApagados(QProcess& p, const QString& ruta,
                                 const QString& usuario = QStringLiteral("SYSDBA"), const QString& clave = {})
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 120000 && p.state() == QProcess::Running) {
            if (filas(ruta, QString::fromLatin1(kTriggersApagados), usuario, clave) != QStringList{"0"})
                return true;
            p.waitForFinished(20); // also notices its end
        }
        return false;
    }
};

} // namespace

// Two scheduled jobs "3" two seconds apart, and a job "4" started while an import by hand runs:
// a job that finds the database busy refuses at once with one line and exit 1, and the store
// ends as one import leaves it.
TEST_F(ImportacionesMaestros, ImportsOfOneDatabaseNeverInterleave)
{
    const QString diario = QDir(tienda).filePath(QStringLiteral("Tramexa.log"));
    const QString ocupada = traspasos::TextoImportacionEnCurso(rutasTienda.gestion);
    {
        auto primero = trabajo(QStringLiteral("3"));
        QThread::msleep(2000);
        auto segundo = trabajo(QStringLiteral("3"));
        const int c1 = terminar(*primero);
        const int c2 = terminar(*segundo);
        const QString log = leer(diario);
        // Whichever took the database first imports; the other found it busy, or came after it.
        const int hechos = int(c1 == 0) + int(c2 == 0);
        EXPECT_GE(hechos, 1) << log.toStdString();
        EXPECT_EQ(int(c1 == 1) + int(c2 == 1), 2 - hechos) << c1 << " " << c2;
        EXPECT_EQ(log.count(ocupada), 2 - hechos) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("duplicate"))) << log.toStdString();
        EXPECT_EQ(log.count(QStringLiteral("¡¡ Actualización completada !!")), hechos) << log.toStdString();
        comprobarComoUnaImportacion();
    }

    // The import by hand: job "4" comes while it has its first table done.
    QFile::remove(diario);
    TContextoSitio sitio;
    LeerConfiguracionEnviosInicio(sitio.Parametros);
    dialogos_prueba::GuionDialogos guion; // the road shows no box: its end is the caller's
    int codigoCuatro = -2;
    traspasos::TAvisosDialogos dialogos;
    TOpcionesImportacionMaestros opciones;
    opciones.TipoImportacion = 1;
    opciones.Avisos = &dialogos;
    opciones.TablaImportada = [&](const QString&) {
        if (codigoCuatro == -2) {
            auto cuatro = trabajo(QStringLiteral("4"));
            codigoCuatro = terminar(*cuatro);
        }
    };
    const TResultadoImportacionMaestros r = TImportacionMaestros(sitio, opciones).Ejecutar();
    sitio.Conexiones.ConectarBDV7(QString());
    EXPECT_TRUE(r.Completo) << r.Fin.toStdString();
    EXPECT_TRUE(r.Fin.startsWith(QStringLiteral("¡¡ Actualización completada !!")));
    EXPECT_TRUE(guion.mostrados().empty());
    EXPECT_EQ(codigoCuatro, 1);
    const QString log = leer(diario);
    EXPECT_TRUE(log.contains(ocupada)) << log.toStdString();
    EXPECT_TRUE(log.trimmed().endsWith(QStringLiteral("terminado con errores"))) << log.toStdString();
    comprobarComoUnaImportacion();

    // Job "4" once the database is free: it imports.
    auto cuatro = trabajo(QStringLiteral("4"));
    EXPECT_EQ(terminar(*cuatro), 0) << leer(diario).toStdString();
}

// Two jobs "3" of one store database, from two program folders and by two spellings of its path
// through the server (a link to the file, and localhost): the second one, started while the
// first has the triggers off, is refused at once, and the store ends as one import leaves it.
TEST_F(ImportacionesMaestros, TwoJobsOnOneDatabaseNamedTwoWaysFromTwoProgramFolders)
{
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    const QString enlace = tienda + QStringLiteral("/bd/ENLACE.FDB");
    ASSERT_TRUE(QFile::link(rutasTienda.gestion, enlace));
    const QString porEnlace = servidor.path(enlace);
    const QString porLocalhost =
        QStringLiteral("localhost/%1:%2").arg(servidor.port()).arg(rutasTienda.gestion);
    const QString historico = servidor.path(rutasTienda.historico);
    const QString uno = otraCarpeta(QStringLiteral("pc1"), porEnlace, historico, servidor.password());
    const QString dos = otraCarpeta(QStringLiteral("pc2"), porLocalhost, historico, servidor.password());

    auto primero = trabajo(QStringLiteral("3"), uno);
    ASSERT_TRUE(esperarTriggersApagados(*primero, porEnlace, servidor.user(), servidor.password()))
        << primero->readAll().toStdString() << leer(uno + QStringLiteral("/Tramexa.log")).toStdString();
    auto segundo = trabajo(QStringLiteral("3"), dos);
    EXPECT_EQ(terminar(*segundo), 1) << segundo->readAll().toStdString();
    EXPECT_EQ(primero->state(), QProcess::Running); // refused at once, not after the first
    EXPECT_EQ(terminar(*primero), 0) << leer(uno + QStringLiteral("/Tramexa.log")).toStdString();

    const QString logDos = leer(dos + QStringLiteral("/Tramexa.log"));
    EXPECT_TRUE(logDos.contains(traspasos::TextoImportacionEnCurso(porLocalhost))) << logDos.toStdString();
    EXPECT_FALSE(logDos.contains(QStringLiteral("ya existe otra fila"))) << logDos.toStdString();
    const QString logUno = leer(uno + QStringLiteral("/Tramexa.log"));
    EXPECT_EQ(logUno.count(QStringLiteral("¡¡ Actualización completada !!")), 1) << logUno.toStdString();
    // "Resúmen de la Importación" shows the refused run's own text, not the other's summary.
    // (Both share the transfer folder: the first one, ending later, wrote the last one.)
    EXPECT_TRUE(leer(FicheroResumenImportacion(intercambio))
                    .contains(QStringLiteral("¡¡ Actualización completada !!")));
    comprobarComoUnaImportacion(porLocalhost, servidor.user(), servidor.password());
}

// A job "3" killed while the price triggers are off, its process id then given to another
// running process, and the program started from a second program folder that cannot be
// written: the start switches the triggers on and says so (on standard error, the folder's log
// being out of reach). The killed run's work folder goes with the next import of the database,
// that job's own.
TEST_F(ImportacionesMaestros, AStartAfterAKilledImportSwitchesThePriceTriggersBackOn)
{
    auto tres = trabajo(QStringLiteral("3"));
    ASSERT_TRUE(esperarTriggersApagados(*tres, rutasTienda.gestion))
        << "the job ended before its triggers went off\n"
        << tres->readAll().toStdString();
    const qint64 pid = tres->processId();
    testsupport::senalar(*tres, SIGKILL);
    tres->waitForFinished();
    ASSERT_NE(filas(rutasTienda.gestion, QString::fromLatin1(kTriggersApagados)), QStringList{"0"});

    // The killed job's pid to a process that stays: the kernel gives the next pid after
    // ns_last_pid (root), and a busy machine may take it first, so a few tries.
    QProcess ocupante;
    for (int intento = 0; intento < 50 && ocupante.processId() != pid; ++intento) {
        if (ocupante.state() != QProcess::NotRunning) {
            ocupante.kill();
            ocupante.waitForFinished();
        }
        QFile ultimo(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (!ultimo.open(QIODevice::WriteOnly) || ultimo.write(QByteArray::number(pid - 1)) < 0)
            break;
        ultimo.close();
        ocupante.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        ocupante.waitForStarted();
    }
    if (ocupante.processId() != pid)
        std::cerr << "note: the killed job's pid " << pid << " could not be given to another process\n";

    // The second program folder, read-only (a read-only bind mount: the tests run as root).
    const QString segunda = otraCarpeta(QStringLiteral("pc2"), rutasTienda.gestion, rutasTienda.historico);
    const bool soloLectura = QProcess::execute(QStringLiteral("/bin/mount"),
                                               {QStringLiteral("--bind"), segunda, segunda}) == 0;
    struct Desmontar {
        QString carpeta;
        bool montada;
        ~Desmontar()
        {
            if (montada)
                QProcess::execute(QStringLiteral("/bin/umount"), {QStringLiteral("-l"), carpeta});
        }
    } desmontar{segunda, soloLectura};
    const bool protegida = soloLectura &&
        QProcess::execute(QStringLiteral("/bin/mount"),
                          {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), segunda}) == 0 &&
        !QFile(segunda + QStringLiteral("/prueba")).open(QIODevice::WriteOnly);
    if (!protegida)
        std::cerr << "note: the second program folder could not be made read-only here\n";

    // Job "4" from there: its start repairs, then it imports the customers. The killed run's
    // work folder goes with it: an import of the same database, holding the lock.
    EXPECT_FALSE(
        QDir(intercambio)
            .entryList({QStringLiteral(".importacion-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            .isEmpty());
    auto cuatro = trabajo(QStringLiteral("4"), segunda);
    EXPECT_EQ(terminar(*cuatro), 0);
    const QString salida = QString::fromUtf8(cuatro->readAll()) +
        leer(segunda + QStringLiteral("/Tramexa.log"));
    EXPECT_EQ(filas(rutasTienda.gestion, QString::fromLatin1(kTriggersApagados)), QStringList{"0"});
    EXPECT_TRUE(salida.contains(
        QStringLiteral("Una importación interrumpida dejó desactivados los triggers de precios de %1: se "
                       "han vuelto a activar.")
            .arg(rutasTienda.gestion)))
        << salida.toStdString();
    EXPECT_TRUE(QDir(tienda)
                    .entryList({QStringLiteral("TriggersDesactivados_*"), QStringLiteral("*.lck")})
                    .isEmpty());
    ocupante.kill();
    ocupante.waitForFinished();

    // The next import of articles completes.
    auto otra = trabajo(QStringLiteral("3"));
    EXPECT_EQ(terminar(*otra), 0) << leer(FicheroDiario()).toStdString();
    EXPECT_TRUE(
        QDir(intercambio)
            .entryList({QStringLiteral(".importacion-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            .isEmpty());
    comprobarComoUnaImportacion();
}

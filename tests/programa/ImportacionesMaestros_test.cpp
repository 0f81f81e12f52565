// main: core
// links: tramexa_shell_trabajos tramexa_sitiodemo
// Master-data imports of one store meeting other imports of it: the real program's jobs "3" and
// "4" beside each other and beside an import by hand, and a job killed with the price triggers
// off. On a package of a few thousand articles, each with two price bands.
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
#include "transfer/engine/TriggersPendientes.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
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
            QStringLiteral("EXECUTE BLOCK AS\n"
                           "DECLARE I INTEGER = 0; DECLARE A INTEGER; DECLARE TA INTEGER; DECLARE T INTEGER;\n"
                           "BEGIN\n"
                           "  SELECT MAX(IDARTICULOS) FROM ARTICULOS INTO :A;\n"
                           "  SELECT MAX(IDTARIFASARTICULOS) FROM TARIFASARTICULOS INTO :TA;\n"
                           "  SELECT MIN(IDTARIFAS) FROM TARIFAS INTO :T;\n"
                           "  WHILE (I < %1) DO BEGIN\n"
                           "    A = A + 1; TA = TA + 1;\n"
                           "    INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, FAMILIA, IVA)\n"
                           "      SELECT FIRST 1 :A, 'M' || :I, 'Masivo ' || :I, FAMILIA, IVA FROM ARTICULOS;\n"
                           "    INSERT INTO TARIFASARTICULOS (IDTARIFASARTICULOS, TARIFA, ARTICULO) VALUES (:TA, :T, :A);\n"
                           "    UPDATE INTERVALOSTARIFASARTICULOS SET DESDE = 10, IMPORTEVENTACONIVA = 2 "
                           "WHERE TARIFAARTICULO = :TA;\n"
                           "    INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, IMPORTEVENTACONIVA)\n"
                           "      VALUES (:TA, 1, 10, 3 + :I / 100.0);\n"
                           "    I = I + 1;\n"
                           "  END\n"
                           "END")
                .arg(n));
        db.detach();
    }

    std::unique_ptr<QProcess> trabajo(const QString& numero)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("TRAMEXA_HOME"), tienda);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), tienda + QStringLiteral("/config"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(tienda);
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
    void comprobarComoUnaImportacion()
    {
        for (const char* sql : {kArticulos, kTarifasArticulos, kIntervalos}) {
            const QStringList enCentral = ordenadas(filas(central.gestion, QString::fromLatin1(sql)));
            ASSERT_GT(enCentral.size(), 3000) << sql;
            EXPECT_EQ(deLaCentral(ordenadas(filas(rutasTienda.gestion, QString::fromLatin1(sql))), enCentral), enCentral)
                << sql;
        }
        EXPECT_EQ(filas(rutasTienda.gestion, QString::fromLatin1(kTriggersApagados)), QStringList{"0"});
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
    TOpcionesImportacionMaestros opciones;
    opciones.TipoImportacion = 1;
    opciones.TablaImportada = [&](const QString&) {
        if (codigoCuatro == -2) {
            auto cuatro = trabajo(QStringLiteral("4"));
            codigoCuatro = terminar(*cuatro);
        }
    };
    const TResultadoImportacionMaestros r = TImportacionMaestros(sitio, opciones).Ejecutar();
    sitio.Conexiones.ConectarBDV7(QString(), true);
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

// A job "3" killed while the price triggers are off: the next start of the program (what the
// main window runs before it shows) switches them on, removes the marker and says so.
TEST_F(ImportacionesMaestros, AStartAfterAKilledImportSwitchesThePriceTriggersBackOn)
{
    auto tres = trabajo(QStringLiteral("3"));
    QElapsedTimer t;
    t.start();
    bool apagados = false;
    while (!apagados && t.elapsed() < 120000 && tres->state() == QProcess::Running) {
        apagados = filas(rutasTienda.gestion, QString::fromLatin1(kTriggersApagados)) != QStringList{"0"};
        if (!apagados)
            QThread::msleep(20);
    }
    ASSERT_TRUE(apagados) << "the job ended before its triggers went off\n" << tres->readAll().toStdString();
    testsupport::senalar(*tres, SIGKILL);
    tres->waitForFinished();
    ASSERT_TRUE(traspasos::TriggersDejadosDesactivados(rutasTienda.gestion));
    ASSERT_NE(filas(rutasTienda.gestion, QString::fromLatin1(kTriggersApagados)), QStringList{"0"});

    QFile::remove(FicheroDiario());
    TContextoSitio sitio;
    const TInicioSitio inicio = IniciarSitio(sitio, LeerArgumentos({QStringLiteral("x")}));
    EXPECT_FALSE(inicio.Error) << inicio.Motivo.toStdString();
    EXPECT_FALSE(sitio.Conexiones.IBDBVorlan7SQL.connected());
    EXPECT_EQ(filas(rutasTienda.gestion, QString::fromLatin1(kTriggersApagados)), QStringList{"0"});
    EXPECT_FALSE(traspasos::TriggersDejadosDesactivados(rutasTienda.gestion));
    EXPECT_TRUE(QDir(tienda).entryList({QStringLiteral("TriggersDesactivados_*")}).isEmpty());
    EXPECT_TRUE(leer(FicheroDiario()).contains(
        QStringLiteral("Una importación interrumpida dejó desactivados los triggers de precios de %1: se "
                       "han vuelto a activar.")
            .arg(rutasTienda.gestion)))
        << leer(FicheroDiario()).toStdString();
    // The killed run's work folder goes with the next import, which completes.
    auto otra = trabajo(QStringLiteral("3"));
    EXPECT_EQ(terminar(*otra), 0) << leer(FicheroDiario()).toStdString();
    EXPECT_TRUE(QDir(intercambio)
                    .entryList({QStringLiteral(".importacion-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    comprobarComoUnaImportacion();
}

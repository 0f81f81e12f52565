// main: core
// links: tramexa_shell_trabajos tramexa_sitiodemo
// The jobs "3" and "4" under a core application, on the demo store with the head office's real
// packages: no widget library is linked, so neither the start-up nor the import can reach a
// window. Then job "3" as the real program where no display exists at all.
#include "../../transfer/engine/ExportacionPrueba.h"
#include "ConsultaPrueba.h"
#include "platform/fb/Fb.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "services/settings/VariosTablas.h"
#include "services/zip/Zip.h"
#include "shell/trabajos/Trabajos.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/roads/EnvioVentas.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace exportacion_prueba;

namespace {

// The rows of a one-column query, sorted.
QStringList codigos(const QString& bd, const QString& sql)
{
    QStringList r = testsupport::filas(bd, sql);
    r.sort();
    return r;
}

bool contiene(const QStringList& todos, const QStringList& estos)
{
    for (const QString& s : estos)
        if (!todos.contains(s))
            return false;
    return !estos.isEmpty();
}

QString leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QString kArticulos = QStringLiteral("SELECT CODIGO FROM ARTICULOS");
const QString kClientes = QStringLiteral("SELECT CODIGO FROM CLIENTES");

// The demo head office and store; the store's settings in its program folder, which is the run's.
class TrabajosSinVentanas : public CentralYTienda {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(QCoreApplication::instance()->inherits("QGuiApplication"));
        ASSERT_NO_FATAL_FAILURE(crearSitios());
        exportar(true);
        exportar(false);
        usarTienda();
    }
};

} // namespace

TEST_F(TrabajosSinVentanas, EachJobImportsItsPackageAndADamagedOneChangesNothing)
{
    const QString clientesZip = QDir(intercambio).filePath(QStringLiteral("Clientes.zip"));
    const QString bueno = dir.filePath(QStringLiteral("Clientes.bueno"));
    const QString roto = dir.filePath(QStringLiteral("Clientes.roto"));
    ASSERT_TRUE(QFile::rename(clientesZip, bueno));
    {
        QFile f(roto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("esto no es un zip");
    }
    const QStringList clientesAntes = codigos(rutasTienda.gestion, kClientes);
    ASSERT_FALSE(contiene(clientesAntes, codigos(central.gestion, kClientes)));
    struct Caso {
        const char* trabajo;
        const char* paquete; // the customers' package the job finds
        int codigo;
        const char* linea; // one line of the log
    } casos[] = {
        {"3", "", 0, "¡¡ Actualización completada !!"},
        {"4", "roto", 1, "No se ha podido descomprimir el fichero "},
        {"4", "bueno", 0, "¡¡ Actualización completada !!"},
    };
    for (const Caso& c : casos) {
        const QString trabajo = QString::fromLatin1(c.trabajo);
        const std::string caso = trabajo.toStdString() + " " + c.paquete;
        if (*c.paquete) {
            QFile::remove(clientesZip);
            ASSERT_TRUE(QFile::copy(QString::fromLatin1(c.paquete) == "roto" ? roto : bueno, clientesZip));
        }
        QFile::remove(FicheroDiario());
        TSitioPrueba datos;
        const TArgumentosInicio argumentos = LeerArgumentos({trabajo});
        EXPECT_EQ(EjecutarImportacionMaestros(datos.Contexto, argumentos), c.codigo)
            << caso << "\n"
            << leer(FicheroDiario()).toStdString();
        const QString diario = leer(FicheroDiario());
        const QStringList lineas = diario.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GE(lineas.size(), 3) << caso << "\n" << diario.toStdString();
        const QString nombre = NombreTrabajo(argumentos.Trabajo);
        EXPECT_TRUE(lineas.first().endsWith(nombre + QStringLiteral(": inicio"))) << caso;
        EXPECT_TRUE(lineas.last().endsWith(nombre +
                                           (c.codigo == 0 ? QStringLiteral(": terminado correctamente")
                                                          : QStringLiteral(": terminado con errores"))))
            << caso << "\n"
            << diario.toStdString();
        EXPECT_TRUE(diario.contains(QString::fromUtf8(c.linea))) << caso << "\n" << diario.toStdString();
        EXPECT_FALSE(datos.Conexiones.IBDBVorlan7SQL.connected()) << caso;
        if (trabajo == QLatin1String("4") && c.codigo != 0) {
            EXPECT_EQ(codigos(rutasTienda.gestion, kClientes), clientesAntes) << caso;
        }
    }
    EXPECT_TRUE(contiene(codigos(rutasTienda.gestion, kArticulos), codigos(central.gestion, kArticulos)));
    EXPECT_TRUE(contiene(codigos(rutasTienda.gestion, kClientes), codigos(central.gestion, kClientes)));
    // The job's start-up upgraded the history database before the import.
    EXPECT_EQ(codigos(rutasTienda.historico, "SELECT COUNT(*) FROM BDV7 WHERE NAME = 'Tramexa TPV 2013'"),
              QStringList{"1"});
}

// The road on its own, told nobody is there: no box anywhere (its end is its caller's to show),
// no login asked during the run, and the connections as they were afterwards.
TEST_F(TrabajosSinVentanas, TheUnattendedRoadReturnsItsEndAndAsksNoLogin)
{
    TContextoSitio sitio;
    LeerConfiguracionEnviosInicio(sitio.Parametros);
    QList<bool> sinLogin;
    traspasos::TAvisosDialogos dialogos;
    TOpcionesImportacionMaestros opciones;
    opciones.TipoImportacion = 2;
    opciones.Desatendido = true;
    opciones.Avisos = &dialogos;
    opciones.TablaImportada = [&](const QString&) { sinLogin << sitio.Conexiones.Desatendido; };
    const TResultadoImportacionMaestros r = TImportacionMaestros(sitio, opciones).Ejecutar();
    EXPECT_TRUE(r.Completo) << leer(FicheroDiario()).toStdString();
    EXPECT_EQ(sinLogin, QList<bool>(6, true));
    EXPECT_FALSE(sitio.Conexiones.Desatendido);
    EXPECT_TRUE(r.Fin.startsWith("¡¡ Actualización completada !!")) << r.Fin.toStdString();
    sitio.Conexiones.ConectarBDV7(QString());
}

// The send road told nobody is there, on a history database that cannot be opened: the failure
// goes to the log, not to a box, and no login is asked while the road lives.
TEST_F(TrabajosSinVentanas, TheUnattendedSendLogsItsFailure)
{
    TContextoSitio sitio;
    LeerConfiguracionEnviosInicio(sitio.Parametros);
    sitio.Parametros.RutaBDHistorico = dir.filePath(QStringLiteral("no-existe/HISTORICO.FDB"));
    {
        traspasos::TAvisosDialogos dialogos;
        TOpcionesEnvioVentas opciones;
        opciones.Desatendido = true;
        opciones.Avisos = &dialogos;
        TEnvioVentas envio(sitio, opciones);
        EXPECT_FALSE(leer(FicheroDiario()).contains("No existe")); // made, not opened yet
        EXPECT_FALSE(envio.Abrir());
        EXPECT_FALSE(envio.CargarPendientes()); // tried once, said once; the load says its own
        EXPECT_TRUE(sitio.Conexiones.Desatendido);
        EXPECT_FALSE(sitio.Conexiones.IBDBHistorico.connected());
    }
    EXPECT_FALSE(sitio.Conexiones.Desatendido);
    EXPECT_EQ(leer(FicheroDiario()).count("No existe el fichero de la base de datos"), 1)
        << leer(FicheroDiario()).toStdString();
}

// A widget application could not start here (job "2" shows its window, so it cannot run): the job
// "3" needs none and does its work.
TEST_F(TrabajosSinVentanas, JobThreeRunsWithNoDisplayAtAll)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(v));
    env.insert(QStringLiteral("TRAMEXA_HOME"), tienda);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), tienda + QStringLiteral("/config"));
    const auto ejecutar = [&](const QStringList& argumentos) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(tienda);
        p.start(qEnvironmentVariable("TRAMEXA_BUILD_DIR") + QStringLiteral("/tramexa"), argumentos);
        const bool termino = p.waitForFinished(120000);
        if (!termino) {
            p.kill();
            p.waitForFinished();
        }
        return termino && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    EXPECT_EQ(ejecutar({"2", "01/05/2013", "31/05/2013"}), -1) << "a display was there after all";

    QFile::remove(QDir(tienda).filePath(QStringLiteral("Tramexa.log")));
    EXPECT_EQ(ejecutar({"3"}), 0) << leer(QDir(tienda).filePath(QStringLiteral("Tramexa.log"))).toStdString();
    EXPECT_TRUE(leer(QDir(tienda).filePath(QStringLiteral("Tramexa.log")))
                    .trimmed()
                    .endsWith("terminado correctamente"));
    EXPECT_TRUE(contiene(codigos(rutasTienda.gestion, kArticulos), codigos(central.gestion, kArticulos)));
}

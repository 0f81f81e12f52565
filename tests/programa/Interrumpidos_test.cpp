// links: tramexa_sitiodemo
// A process killed while the import has the price triggers off: the next use of the management
// database switches them back on, but not while the process that switched them off still runs
// (it holds the database's import lock).
#include "platform/fb/Fb.h"
#include "transfer/engine/BloqueoImportacion.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace {

const char* const kHijo = "TRAMEXA_PRUEBA_HIJO_TRIGGERS";

// Price triggers of the three families that are off.
int inactivos(TSitioPrueba& dt)
{
    fb::Statement q(dt.Conexiones.IBTransactionV7SQL);
    q.prepare("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$TRIGGER_INACTIVE, 0) <> 0 AND "
              "(RDB$TRIGGER_NAME LIKE 'TRINTERVALOSTARIFASARTICULOS%' OR "
              "RDB$TRIGGER_NAME LIKE 'TRTARIFASARTICULOS2%' OR RDB$TRIGGER_NAME LIKE 'TRARTICULOS6%')");
    q.execute();
    const int n = q.fetch() ? q.value(0).toInt() : -1;
    q.closeCursor();
    return n;
}

} // namespace

// Run by the test below as its own process: the import lock taken and the triggers off, as at
// the start of an import; the process then waits to be killed.
TEST(Interrumpidos, HijoApagaLosTriggers)
{
    const QString ruta = qEnvironmentVariable(kHijo);
    if (ruta.isEmpty())
        GTEST_SKIP() << "only as the child of KilledImportLeavesNoTriggerOff";
    TSitioPrueba dt;
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
    const traspasos::TBloqueoImportacion bloqueo(ruta, QStringLiteral("SYSDBA"), QString());
    ASSERT_TRUE(bloqueo.Obtenido()) << bloqueo.Fallo().toStdString();
    dt.Conexiones.CambiarTriggersTransaccionNueva(1);
    dt.Conexiones.ConectarBDV7(QString());
    std::printf("apagados\n");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(Interrumpidos, KilledImportLeavesNoTriggerOff)
{
    QTemporaryDir dir;
    sitiodemo::OpcionesSitio o;
    o.tipo = sitiodemo::TipoSitio::Tienda;
    o.escriturasForzadas = false;
    const QString ruta = sitiodemo::crearBasesSitio(dir.filePath("bd"), o).gestion;
    qputenv("TRAMEXA_HOME", dir.path().toUtf8());

    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHijo, ruta);
    hijo.setProcessEnvironment(env);
    hijo.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=Interrumpidos.HijoApagaLosTriggers"});
    ASSERT_TRUE(hijo.waitForStarted());
    QByteArray salida;
    while (!salida.contains("apagados") && hijo.waitForReadyRead(60000))
        salida += hijo.readAllStandardOutput();
    ASSERT_TRUE(salida.contains("apagados")) << salida.toStdString();

    TSitioPrueba dt;
    {
        // The import that switched them off still runs: they stay off.
        ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
        EXPECT_GT(inactivos(dt), 0);
        EXPECT_FALSE(dt.Conexiones.TriggersReparados);
        dt.Conexiones.ConectarBDV7(QString());
    }
    hijo.kill(); // SIGKILL: nothing of the import runs after this
    ASSERT_TRUE(hijo.waitForFinished());
    ASSERT_TRUE(dt.Conexiones.ConectarBDV7(ruta));
    EXPECT_EQ(inactivos(dt), 0);
    EXPECT_TRUE(dt.Conexiones.TriggersReparados);
    qunsetenv("TRAMEXA_HOME");
}

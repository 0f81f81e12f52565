// links: tramexa_sitiodemo
// Job "3" of the real program on a package of several thousand articles, stopped while it has
// the price triggers off: by SIGTERM it stops at its next row and switches them on itself; by
// SIGKILL it leaves them off, and the next use of the management database switches them on.
#include "ProcesoTramexa.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

int entero(fb::Database& db, const QString& sql)
{
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare(sql);
    st.execute();
    const int n = st.fetch() ? st.value(0).toInt() : -1;
    st.closeCursor();
    tr.commit();
    return n;
}

const QString kInactivos = QStringLiteral(
    "SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$TRIGGER_INACTIVE, 0) <> 0 AND "
    "(RDB$TRIGGER_NAME LIKE 'TRINTERVALOSTARIFASARTICULOS%' OR "
    "RDB$TRIGGER_NAME LIKE 'TRTARIFASARTICULOS2%' OR RDB$TRIGGER_NAME LIKE 'TRARTICULOS6%')");

// Price triggers off now, read through a connection of the test's own.
int apagados(const QString& bd)
{
    fb::Database db;
    db.attach(bd);
    const int n = entero(db, kInactivos);
    db.detach();
    return n;
}

class ImportacionDetenida : public ::testing::Test {
protected:
    void SetUp() override
    {
        central = dir.filePath("central");
        tienda = dir.filePath("tienda");
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        o.tipo = sitiodemo::TipoSitio::Central;
        const sitiodemo::RutasSitio rc = sitiodemo::crearBasesSitio(central + "/bd", o);
        o.tipo = sitiodemo::TipoSitio::Tienda;
        rutasTienda = sitiodemo::crearBasesSitio(tienda + "/bd", o);
        sitiodemo::escribirEnvioTPV(central, rc, sitiodemo::TipoSitio::Central, dir.filePath("intercambio"));
        sitiodemo::escribirEnvioTPV(tienda, rutasTienda, sitiodemo::TipoSitio::Tienda,
                                    dir.filePath("intercambio"));
        {
            // Enough articles for the import to be under way when the signal comes.
            fb::Database db;
            db.attach(rc.gestion);
            db.executeImmediate("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= 6000) DO BEGIN "
                                "INSERT INTO ARTICULOS (IDARTICULOS, CODIGO, NOMBRE, FAMILIA) SELECT "
                                "FIRST 1 900000 + :i, 'S' || :i, 'Artículo ' || :i, FAMILIA FROM ARTICULOS "
                                "WHERE FAMILIA IS NOT NULL; i = i + 1; END END");
            db.detach();
        }
        // The head office's export, as its window makes it.
        qputenv("TRAMEXA_HOME", QFile::encodeName(central));
        TParametrosEnvio parametros;
        LeerConfiguracionEnviosInicio(parametros);
        TSitioPrueba datos{parametros};
        datos.Conexiones.Desatendido = true;
        {
            dialogos_prueba::GuionDialogos guion;
            guion.siempre(mrOk);
            TFormExportacionArticulosV7SQL v(datos.Contexto);
            v.CheckBox1->setChecked(true);
            ASSERT_TRUE(v.BitBtnIniciarTraspasoClick());
        }
        datos.Conexiones.ConectarBDV7(QString(), false);
        datos.Conexiones.ConectarBDHistorico(QString());
        qunsetenv("TRAMEXA_HOME");
        ASSERT_TRUE(QFile::exists(dir.filePath("intercambio/Articulos_y_Precios.zip")));
    }

    // Job "3" on the store, sent the signal once the triggers are off; its exit code (-1 when
    // it did not end normally) and log.
    std::pair<int, QString> importarYDetener(int senal, int esperaMs = 300)
    {
        QProcess p;
        testsupport::iniciarTramexa(p, tienda, {"3"});
        EXPECT_TRUE(p.waitForStarted());
        QElapsedTimer t;
        t.start();
        while (apagados(rutasTienda.gestion) == 0 && p.state() == QProcess::Running && t.elapsed() < 120000)
            QThread::msleep(20);
        EXPECT_EQ(p.state(), QProcess::Running) << "the import never switched the triggers off";
        // Into the rows.
        QThread::msleep(esperaMs);
        testsupport::senalar(p, senal);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "still running after the signal";
        }
        QFile f(tienda + "/Tramexa.log");
        const QString diario = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, diario};
    }

    QTemporaryDir dir;
    QString central, tienda;
    sitiodemo::RutasSitio rutasTienda;
};

} // namespace

TEST_F(ImportacionDetenida, SigtermStopsAtTheNextRowWithTheTriggersOn)
{
    const auto [codigo, diario] = importarYDetener(SIGTERM);
    EXPECT_EQ(codigo, 1) << diario.toStdString();
    EXPECT_TRUE(diario.trimmed().endsWith(": detenido por una señal (SIGTERM)")) << diario.toStdString();
    // One line for the stop: no row or table reported as failed on its way out.
    EXPECT_FALSE(diario.contains("Error")) << diario.toStdString();
    fb::Database db;
    ASSERT_NO_THROW(db.attach(rutasTienda.gestion));
    EXPECT_EQ(entero(db, kInactivos), 0);
    // It stopped in the middle: not every article came in.
    EXPECT_LT(entero(db, "SELECT COUNT(*) FROM ARTICULOS WHERE CODIGO STARTING WITH 'S'"), 6000);
}

TEST_F(ImportacionDetenida, SigkillLeavesThemOffUntilTheNextUseOfTheDatabase)
{
    // On a busy machine the kill may come before the triggers went off: later, then.
    int inactivos = 0;
    for (int espera : {300, 1000, 3000}) {
        const auto [codigo, diario] = importarYDetener(SIGKILL, espera);
        EXPECT_EQ(codigo, -1) << diario.toStdString();
        fb::Database db;
        db.attach(rutasTienda.gestion);
        inactivos = entero(db, kInactivos);
        db.detach();
        if (inactivos > 0)
            break;
    }
    ASSERT_GT(inactivos, 0);
    qputenv("TRAMEXA_HOME", QFile::encodeName(tienda));
    {
        TSitioPrueba datos;
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(rutasTienda.gestion, false));
        datos.Conexiones.ConectarBDV7(QString(), false);
    }
    qunsetenv("TRAMEXA_HOME");
    fb::Database db;
    db.attach(rutasTienda.gestion);
    EXPECT_EQ(entero(db, kInactivos), 0);
}

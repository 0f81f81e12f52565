// links: tramexa_sitiodemo
// Job "3" of the real program on a package of several thousand articles, stopped while it has
// the price triggers off: by SIGTERM it stops at its next row and switches them on itself; by
// SIGKILL it leaves them off, and the next use of the management database switches them on.
#include "ProcesoTramexa.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "platform/sys/Senales.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <map>
#include <gtest/gtest.h>

namespace {

// The head office's export of articles and prices, as its window makes it.
void exportarArticulos(const QString& central)
{
    qputenv("TRAMEXA_HOME", QFile::encodeName(central));
    TParametrosEnvio parametros;
    LeerConfiguracionEnviosInicio(parametros);
    {
        TSitioPrueba datos{parametros};
        datos.Conexiones.Desatendido = true;
        dialogos_prueba::GuionDialogos guion;
        guion.siempre(mrOk);
        TFormExportacionArticulosV7SQL ventana(datos.Contexto);
        ventana.CheckBox1->setChecked(true);
        EXPECT_TRUE(ventana.BitBtnIniciarTraspasoClick());
    }
    qunsetenv("TRAMEXA_HOME");
}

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
        exportarArticulos(central);
        ASSERT_TRUE(QFile::exists(dir.filePath("intercambio/Articulos_y_Precios.zip")));
    }

    // Job "3" on the store, sent the signal once the triggers are off; its exit code (-1 when
    // it did not end normally) and log.
    std::pair<int, QString> importarYDetener(int senal, int esperaMs = 100)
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
    for (int espera : {30, 100, 300, 1000, 3000}) {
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
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(rutasTienda.gestion));
        datos.Conexiones.ConectarBDV7(QString());
    }
    qunsetenv("TRAMEXA_HOME");
    fb::Database db;
    db.attach(rutasTienda.gestion);
    EXPECT_EQ(entero(db, kInactivos), 0);
}

namespace {

// Forty tariff-articles of the head office with 50 bands each (1-10, 11-20, ..., 491 and up); band
// prices of version v are 1000 * v + DESDE, so a store's bands tell which package they came from.
class BandasDetenidas : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        o.tipo = sitiodemo::TipoSitio::Central;
        rutasCentral = sitiodemo::crearBasesSitio(dir.filePath("central/bd"), o);
        o.tipo = sitiodemo::TipoSitio::Tienda;
        rutasTienda = sitiodemo::crearBasesSitio(dir.filePath("tienda/bd"), o);
        sitiodemo::escribirEnvioTPV(dir.filePath("central"), rutasCentral, sitiodemo::TipoSitio::Central,
                                    dir.filePath("intercambio"));
        sitiodemo::escribirEnvioTPV(dir.filePath("tienda"), rutasTienda, sitiodemo::TipoSitio::Tienda,
                                    dir.filePath("intercambio"));
        fb::Database db;
        db.attach(rutasCentral.gestion);
        db.executeImmediate("DELETE FROM INTERVALOSTARIFASARTICULOS");
        db.executeImmediate(
            "EXECUTE BLOCK AS DECLARE ta INTEGER; DECLARE k INTEGER; BEGIN "
            "FOR SELECT FIRST 40 IDTARIFASARTICULOS FROM TARIFASARTICULOS ORDER BY 1 INTO :ta DO "
            "BEGIN k = 0; WHILE (k < 50) DO BEGIN "
            "INSERT INTO INTERVALOSTARIFASARTICULOS (TARIFAARTICULO, DESDE, HASTA, IMPORTEVENTACONIVA) "
            "VALUES (:ta, :k * 10 + 1, IIF(:k = 49, F_TOPEINTERVALO(), :k * 10 + 10), 1000 + :k * 10 + 1); "
            "k = k + 1; END END END");
        tarifasArticulos = entero(db,
                                  "SELECT COUNT(DISTINCT TARIFAARTICULO) FROM INTERVALOSTARIFASARTICULOS");
        db.detach();
        ASSERT_EQ(tarifasArticulos, 40);
    }

    // The head office's export with its band prices at version v.
    void exportar(int v)
    {
        {
            fb::Database db;
            db.attach(rutasCentral.gestion);
            db.executeImmediate(QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET IMPORTEVENTACONIVA = "
                                               "%1 * 1000 + DESDE")
                                    .arg(v));
            db.detach();
        }
        exportarArticulos(dir.filePath("central"));
    }

    // Job "3" on the store to its end; its exit code and log.
    std::pair<int, QString> importar(int senal = 0, int version = 0)
    {
        QFile::remove(dir.filePath("tienda/Tramexa.log"));
        QProcess p;
        testsupport::iniciarTramexa(p, dir.filePath("tienda"), {"3"});
        EXPECT_TRUE(p.waitForStarted());
        if (senal != 0) {
            // Once the first tariff-article of this version is in, the next one is under way.
            // One statement in one read-only transaction: a new transaction and prepare every
            // millisecond beside the import's trigger changes crashed the engine's lock manager.
            fb::Database db;
            db.attach(rutasTienda.gestion);
            fb::TransactionParams lectura;
            lectura.readOnly = true;
            fb::Transaction tr(db, lectura);
            fb::Statement st(tr);
            st.prepare(QStringLiteral("SELECT COUNT(*) FROM INTERVALOSTARIFASARTICULOS "
                                      "WHERE IMPORTEVENTACONIVA >= %1")
                           .arg(version * 1000));
            const auto nuevas = [&st] {
                st.execute();
                const int n = st.fetch() ? st.value(0).toInt() : -1;
                st.closeCursor();
                return n;
            };
            QElapsedTimer t;
            t.start();
            // waitForFinished also hears of the end of a job that failed at once.
            while (nuevas() == 0 && !p.waitForFinished(1) && t.elapsed() < 240000) {
            }
            tr.commit();
            db.detach();
            testsupport::senalar(p, senal);
        }
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "job 3 did not end";
        }
        QFile f(dir.filePath("tienda/Tramexa.log"));
        const QString diario = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, diario};
    }

    // The store's imported tariff-articles by the version of their bands: -1 for one whose 50
    // bands are not all of one version.
    std::map<int, int> versiones()
    {
        fb::Database db;
        db.attach(rutasTienda.gestion);
        fb::Transaction tr(db);
        fb::Statement st(tr);
        st.prepare("SELECT TARIFAARTICULO, COUNT(*), MIN(FLOOR(IMPORTEVENTACONIVA / 1000)), "
                   "MAX(FLOOR(IMPORTEVENTACONIVA / 1000)) FROM INTERVALOSTARIFASARTICULOS GROUP BY "
                   "TARIFAARTICULO HAVING MAX(IMPORTEVENTACONIVA) >= 1000");
        st.execute();
        std::map<int, int> r;
        while (st.fetch())
            r[st.value(0).toInt()] = st.value(1).toInt() == 50 && st.value(2).toInt() == st.value(3).toInt()
                ? st.value(2).toInt()
                : -1;
        st.closeCursor();
        tr.commit();
        return r;
    }

    QTemporaryDir dir;
    sitiodemo::RutasSitio rutasCentral, rutasTienda;
    int tarifasArticulos = 0;
};

} // namespace

// A stop signal while job "3" replaces a tariff-article's bands: that article keeps all of its old
// bands (the group goes back), those done before have all their new ones, and the next job "3"
// completes with every article new.
TEST_F(BandasDetenidas, AStopInsideATariffArticlesBandsLeavesItAllOldOrAllNew)
{
    exportar(1);
    {
        const auto [codigo, diario] = importar();
        ASSERT_EQ(codigo, 0) << diario.toStdString();
    }
    const std::map<int, int> antes = versiones();
    ASSERT_EQ(int(antes.size()), tarifasArticulos);
    for (const auto& [ta, v] : antes)
        ASSERT_EQ(v, 1) << ta;
    int version = 1;
    for (const int senal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sys::signalName(senal).toStdString());
        int nuevas = 0, viejas = 0;
        // On a loaded machine the import may end before the signal is sent: that trial shows
        // nothing and is run again with the next version.
        for (int intento = 0; intento < 3 && viejas == 0; ++intento) {
            exportar(++version);
            const auto [codigo, diario] = importar(senal, version);
            nuevas = viejas = 0;
            for (const auto& [ta, v] : versiones()) {
                EXPECT_TRUE(v == version || v == version - 1) << "tariff-article " << ta << ": " << v;
                (v == version ? nuevas : viejas) += 1;
            }
            if (viejas == 0 && codigo == 0)
                continue;
            EXPECT_EQ(codigo, 1) << diario.toStdString();
            EXPECT_TRUE(diario.contains("detenido por una señal")) << diario.toStdString();
        }
        // It stopped among the bands: some articles done, some not.
        EXPECT_GT(nuevas, 0);
        EXPECT_GT(viejas, 0);
        const auto [otra, diarioOtra] = importar();
        EXPECT_EQ(otra, 0) << diarioOtra.toStdString();
        const std::map<int, int> despues = versiones();
        EXPECT_EQ(int(despues.size()), tarifasArticulos);
        for (const auto& [ta, v] : despues)
            EXPECT_EQ(v, version) << ta;
    }
}

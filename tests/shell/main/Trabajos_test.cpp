// links: tramexa_sitiodemo
// The command-line jobs run as the real program: exit code and "Tramexa.log", no window left
// waiting for a user.
#include "ConsultaPrueba.h"
#include "ProcesoTramexa.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Resultado {
    int codigo = -1;
    QString diario;
    QString error; // standard error
};

Resultado tramexa(const QString& carpeta, const QStringList& argumentos)
{
    QProcess p;
    testsupport::iniciarTramexa(p, carpeta, argumentos);
    const bool termino = p.waitForFinished(120000);
    if (!termino) {
        p.kill();
        p.waitForFinished();
    }
    Resultado r;
    r.codigo = termino && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.error = QString::fromLocal8Bit(p.readAllStandardError());
    QFile f(carpeta + "/Tramexa.log");
    if (f.open(QIODevice::ReadOnly))
        r.diario = QString::fromUtf8(f.readAll());
    return r;
}

// The demo store with its settings in the program folder.
sitiodemo::RutasSitio tiendaDemo(const QTemporaryDir& dir)
{
    sitiodemo::OpcionesSitio o;
    o.tipo = sitiodemo::TipoSitio::Tienda;
    o.escriturasForzadas = false;
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(dir.filePath("bd"), o);
    sitiodemo::escribirEnvioTPV(dir.path(), rutas, sitiodemo::TipoSitio::Tienda, dir.filePath("intercambio"));
    return rutas;
}

} // namespace

TEST(Trabajos, RefusedJobsSayWhyAndEndWithAnError)
{
    struct Caso {
        QStringList argumentos;
        int codigo;
        QString linea;
    } casos[] = {
        {{"2", "32/05/2013", "31/05/2013"},
         2,
         "El argumento 2 (fecha desde) \"32/05/2013\" no es una fecha válida: se espera dd/mm/aaaa."},
        {{"2"}, 2, "Falta el argumento 2 (fecha desde): se espera una fecha dd/mm/aaaa."},
        {{"2", "31/05/2013", "01/05/2013"},
         2,
         "Las fechas están invertidas: la fecha desde (31/05/2013) es posterior a la fecha hasta "
         "(01/05/2013)."},
        // No settings: no job waits at the configuration window, the send neither.
        {{"2", "01/05/2013", "31/05/2013"}, 1, "No existe el fichero de configuración"},
        // No settings: the import does not wait for the configuration window.
        {{"3"}, 1, "No existe el fichero de configuración"},
        {{"4"}, 1, "No existe el fichero de configuración"},
    };
    for (const Caso& c : casos) {
        QTemporaryDir dir;
        const Resultado r = tramexa(dir.path(), c.argumentos);
        const std::string caso = c.argumentos.join(' ').toStdString();
        EXPECT_EQ(r.codigo, c.codigo) << caso << "\n" << r.diario.toStdString();
        EXPECT_TRUE(r.diario.contains(c.linea)) << caso << "\n" << r.diario.toStdString();
        EXPECT_TRUE(r.diario.contains(": inicio")) << caso;
        EXPECT_TRUE(r.diario.contains(c.codigo == 2 ? ": no realizado" : ": terminado con errores")) << caso;
        // Every line starts with its date and time.
        for (const QString& l : r.diario.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(QDateTime::fromString(l.left(19), "dd/MM/yyyy HH:mm:ss").isValid())
                << l.toStdString();
    }
}

TEST(Trabajos, ImportOnTheDemoStoreUpgradesTheHistoryAndReportsItsOutcome)
{
    QTemporaryDir dir;
    const sitiodemo::RutasSitio rutas = tiendaDemo(dir);

    const Resultado r = tramexa(dir.path(), {"3"});
    // The demo store has no package waiting: a failure, exit code 1, and the log says why.
    ASSERT_EQ(r.codigo, 1) << r.diario.toStdString();
    EXPECT_TRUE(r.diario.contains("No se encuentra el fichero de traspaso " +
                                  QDir(dir.filePath("intercambio")).filePath("Articulos_y_Precios.zip")))
        << r.diario.toStdString();
    EXPECT_TRUE(r.diario.trimmed().endsWith("terminado con errores")) << r.diario.toStdString();
    // The upgrade ran before the job.
    fb::Database db;
    db.attach(rutas.historico);
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare("SELECT COUNT(*) FROM BDV7 WHERE NAME = 'Tramexa TPV 2013'");
    st.execute();
    ASSERT_TRUE(st.fetch());
    EXPECT_EQ(st.value(0).toInt(), 1);
    st.closeCursor();
    tr.commit();
}

namespace {

using testsupport::entero;

} // namespace

// A job never acts on a start that failed, and never waits for anybody on the way.
TEST(Trabajos, JobsStopAtAFailedStartAndSendNothingWhenThereIsNothingToSend)
{
    QTemporaryDir dir;
    const sitiodemo::RutasSitio rutas = tiendaDemo(dir);

    // A range without unsent tickets: nothing sent, nothing recorded, said in the log.
    Resultado r = tramexa(dir.path(), {"2", "01/01/2020", "31/01/2020"});
    EXPECT_EQ(r.codigo, 0) << r.diario.toStdString();
    EXPECT_TRUE(
        r.diario.contains("No hay tickets, movimientos de caja ni vales que enviar entre el 01/01/2020 y el "
                          "31/01/2020"))
        << r.diario.toStdString();
    EXPECT_EQ(entero(rutas.historico, "SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
    EXPECT_TRUE(QDir(dir.filePath("intercambio")).entryList(QDir::Files).isEmpty());

    // The history database cannot be opened: each job stops at the start and names the cause.
    const qint64 clientes = entero(rutas.gestion, "SELECT COUNT(*) FROM CLIENTES");
    QFile::rename(rutas.historico, rutas.historico + ".fuera");
    for (const QStringList& argumentos : {QStringList{"4"}, QStringList{"2", "01/01/2020", "31/12/2030"}}) {
        QFile::remove(dir.filePath("Tramexa.log"));
        r = tramexa(dir.path(), argumentos);
        const std::string caso = argumentos.join(' ').toStdString();
        EXPECT_EQ(r.codigo, 1) << caso << "\n" << r.diario.toStdString();
        EXPECT_TRUE(r.diario.contains("El trabajo no se realiza: falló el inicio del programa"))
            << caso << "\n"
            << r.diario.toStdString();
        EXPECT_TRUE(r.diario.contains(QFileInfo(rutas.historico).fileName())) << caso << "\n"
                                                                              << r.diario.toStdString();
    }
    QFile::rename(rutas.historico + ".fuera", rutas.historico);
    EXPECT_EQ(entero(rutas.gestion, "SELECT COUNT(*) FROM CLIENTES"), clientes);

    // A log that cannot be written: the cause on standard error.
    QFile::remove(dir.filePath("Tramexa.log"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("Tramexa.log")));
    r = tramexa(dir.path(), {"2", "31/05/2013", "01/05/2013"});
    EXPECT_EQ(r.codigo, 2);
    EXPECT_TRUE(r.error.contains("No se puede escribir en")) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("Las fechas están invertidas")) << r.error.toStdString();
}

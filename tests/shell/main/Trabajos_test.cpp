// links: tramexa_sitiodemo
// The command-line jobs run as the real program: exit code and "Tramexa.log", no window left
// waiting for a user.
#include "ProcesoTramexa.h"
#include "tools/sitiodemo/SitioDemo.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Resultado {
    int codigo = -1;
    QString diario;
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
    QFile f(carpeta + "/Tramexa.log");
    if (f.open(QIODevice::ReadOnly))
        r.diario = QString::fromUtf8(f.readAll());
    return r;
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
    sitiodemo::OpcionesSitio o;
    o.tipo = sitiodemo::TipoSitio::Tienda;
    o.escriturasForzadas = false;
    const sitiodemo::RutasSitio rutas = sitiodemo::crearBasesSitio(dir.filePath("bd"), o);
    sitiodemo::escribirEnvioTPV(dir.path(), rutas, sitiodemo::TipoSitio::Tienda, dir.filePath("intercambio"));

    const Resultado r = tramexa(dir.path(), {"3"});
    ASSERT_TRUE(r.codigo == 0 || r.codigo == 1) << r.codigo << "\n" << r.diario.toStdString();
    // The exit code and the last line agree.
    EXPECT_TRUE(
        r.diario.trimmed().endsWith(r.codigo == 0 ? "terminado correctamente" : "terminado con errores"))
        << r.diario.toStdString();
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

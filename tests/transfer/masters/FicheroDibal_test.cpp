// links: tramexa_sitiodemo
// The scale file from the head office's demo database: the window's ranges limit it, the
// leading blank lines follow the setting, and a bad setting is reported, not written.
#include "../../support/TestSupport.h"
#include "platform/ini/IniFile.h"
#include "services/settings/ParametrosEnvio.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "transfer/engine/Avisos.h"
#include "SitioPrueba.h"
#include "transfer/masters/FicheroDibal.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Each test gets its own demo site under the program home. It has management databases in `sitio`,
// a central send written into `XML` and an empty `Bascula` folder. The test site's data is
// connected to the management database, so no files or settings carry over between tests.
class FicheroDibalBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        const sitiodemo::RutasSitio r = sitiodemo::crearBasesSitio(home.file(QStringLiteral("sitio")), o);
        carpeta = home.file(QStringLiteral("XML"));
        bascula = home.file(QStringLiteral("Bascula"));
        // Created up front because the settings written by `ajustes` point the scale file at this
        // folder.
        QDir().mkpath(bascula);
        sitiodemo::escribirEnvioTPV(home.path(), r, sitiodemo::TipoSitio::Central, carpeta);
        ASSERT_TRUE(datos.Conexiones.ConectarBDV7(r.gestion));
    }
    // Rewrites the send settings before each generation. It turns the scale CSV on, points it at
    // `bascula`, sets how many blank lines lead the file, and selects only the family column. With
    // that one column, every article line is just its family code followed by ';'.
    void ajustes(const QString& lineaInicio)
    {
        ini::IniFile f(FicheroConfiguracionEnvios());
        const QString s = QStringLiteral("Bascula_Dibal");
        f.writeString(s, QStringLiteral("Generar_Fichero_CSV_DIBAL"), QStringLiteral("1"));
        f.writeString(s, QStringLiteral("RutaFicheroCSVDIVBAL"), bascula);
        f.writeString(s, QStringLiteral("LineaInicioFichero"), lineaInicio);
        f.writeString(QStringLiteral("Bascula_Dibal_ListBoxSeleccionados"), QStringLiteral("0"),
                      QStringLiteral("Familia"));
        f.save();
    }
    // Splits on '\n' only, so each line keeps its '\r'. The empty piece after the final newline is
    // dropped; for example "viejo\r\n" gives {"viejo\r", ""} and returns {"viejo\r"}.
    QList<QByteArray> lineas()
    {
        QFile f(QDir(bascula).filePath(NombreFicheroBascula));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QList<QByteArray> l = f.readAll().split('\n');
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    testsupport::ProgramHome home;
    TSitioPrueba datos;
    traspasos::TAvisosRegistrados avisos;
    QString carpeta, bascula;
};

TEST_F(FicheroDibalBase, RangesAndLeadingLines)
{
    ajustes(QStringLiteral("0"));
    TEstadoExportacionArticulos todo;
    ASSERT_TRUE(GenerarFicheroDibal(datos.Contexto, todo, carpeta, avisos)) << avisos.Todo().toStdString();
    const QList<QByteArray> todas = lineas();
    ASSERT_GT(todas.size(), 10);
    EXPECT_NE(todas[0], "\r"); // no blank line first

    // A family range keeps only that family's articles.
    const QByteArray familia = todas[0].left(todas[0].indexOf(';'));
    TEstadoExportacionArticulos una;
    una.familias = {false, QString::fromLatin1(familia), QString::fromLatin1(familia)};
    // Two leading lines: the file must start with two lines holding only "\r" before the articles.
    ajustes(QStringLiteral("2"));
    ASSERT_TRUE(GenerarFicheroDibal(datos.Contexto, una, carpeta, avisos)) << avisos.Todo().toStdString();
    const QList<QByteArray> filtradas = lineas();
    ASSERT_GT(filtradas.size(), 2);
    EXPECT_EQ(filtradas[0], "\r");
    EXPECT_EQ(filtradas[1], "\r");
    // Leaving out the two blank lines, the filtered file has fewer lines than the whole one, so
    // the range did cut articles.
    EXPECT_LT(filtradas.size() - 2, todas.size());
    for (qsizetype i = 2; i < filtradas.size(); ++i)
        EXPECT_EQ(filtradas[i], familia + ";\r");
    EXPECT_TRUE(QFile::exists(QDir(carpeta).filePath(NombreFicheroDibal)));
}

// A first-line setting that is not a number makes generation fail with exactly one failure notice.
// The file already in the scale folder keeps its single line.
TEST_F(FicheroDibalBase, BadFirstLineReportedAndOldFileKept)
{
    QFile viejo(QDir(bascula).filePath(NombreFicheroBascula));
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("viejo\r\n");
    viejo.close();
    ajustes(QStringLiteral("x"));
    EXPECT_FALSE(GenerarFicheroDibal(datos.Contexto, TEstadoExportacionArticulos(), carpeta, avisos));
    EXPECT_EQ(avisos.Cuantos(traspasos::TAvisosRegistrados::tFallo), 1);
    EXPECT_EQ(lineas(), QList<QByteArray>{"viejo\r"});
}

} // namespace

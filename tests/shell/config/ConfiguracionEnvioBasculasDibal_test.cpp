// links: tramexa_sitiodemo
// The scale file's configuration window: defaults, column lists saved and read back, the
// first-line check, and no transaction left pending.
#include "../../support/TestSupport.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "shell/config/ConfiguracionEnvioBasculasDibal.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

// Lets googletest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Item texts of a list, in row order.
QStringList items(QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

// Reads keys "0" to "11" of one section of the send settings file. Missing keys read as empty, so
// a list of three names reads as those names followed by empty strings.
QStringList seccion(const QString& nombre)
{
    const ini::IniFile f(FicheroConfiguracionEnvios());
    QStringList r;
    for (int i = 0; i < 12; ++i)
        r << f.readString(nombre, QString::number(i));
    return r;
}

// SetUp builds demo site databases in the test's home folder and points RutaBDV7 at the management
// one. datos is constructed from parametros, so parametros must be declared first.
class ConfiguracionDibal : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        parametros.RutaBDV7 = sitiodemo::crearBasesSitio(home.file(QStringLiteral("sitio")), o).gestion;
    }
    testsupport::ProgramHome home;
    TParametrosEnvio parametros;
    TSitioPrueba datos{parametros};
};

TEST_F(ConfiguracionDibal, ColumnsSavedAndReadBack)
{
    {
        TFormConfiguracionEnvioBasculasDibal v(datos.Contexto);
        v.show();
        // No list sections yet: the twelve columns are offered, none selected.
        EXPECT_EQ(items(v.ListBoxTotal).size(), 12);
        EXPECT_EQ(v.ListBoxTotal->item(0)->text(), "IdArticulos");
        EXPECT_EQ(v.ListBoxSeleccionados->count(), 0);
        EXPECT_EQ(v.EditCampoDelimitador->text(), ";");
        EXPECT_EQ(v.TarifasDesde->text(), "00");
        EXPECT_EQ(v.LabelNombreTarifa->text(), "Tarifa 00");
        // The screenshot goes to a screenshots folder under TRAMEXA_BUILD_DIR, which is created if
        // missing.
        const QString carpeta =
            QDir(qEnvironmentVariable("TRAMEXA_BUILD_DIR")).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(carpeta);
        EXPECT_TRUE(v.grab().save(
            QDir(carpeta).filePath(QStringLiteral("TFormConfiguracionEnvioBasculasDibal.png"))));
        // Moving all twelve columns empties the offered list, and accepting then saves all twelve
        // as selected.
        v.ButtonPasaraVisualizarTodas->click();
        EXPECT_EQ(v.ListBoxTotal->count(), 0);
        EXPECT_TRUE(v.BitBtnAceptarClick());
    }
    EXPECT_EQ(
        seccion(QStringLiteral("Bascula_Dibal_ListBoxSeleccionados")).join(QLatin1Char(',')),
        "IdArticulos,TextoTicket,DobleStock,Nombre,Iva,PVP,Familia,Gama,Marca,Nombre_Largo,EAN,Partnumber");
    // The emptied list saves twelve empty keys.
    EXPECT_EQ(seccion(QStringLiteral("Bascula_Dibal_ListBoxTotal")), QStringList(12, QString()));
    {
        TFormConfiguracionEnvioBasculasDibal v(datos.Contexto);
        v.show();
        EXPECT_EQ(v.ListBoxSeleccionados->count(), 12);
        EXPECT_EQ(v.ListBoxTotal->count(), 0);
        // Down to three, the last one moved up, then one removed.
        v.ButtonPasaraDefectoTodas->click();
        for (int i = 0; i < 3; ++i) {
            v.ListBoxTotal->setCurrentRow(0);
            v.ButtonPasaraVisualizar->click();
        }
        v.ListBoxSeleccionados->setCurrentRow(2);
        v.SpeedButtonArriba->click();
        EXPECT_EQ(items(v.ListBoxSeleccionados), (QStringList{"IdArticulos", "DobleStock", "TextoTicket"}));
        v.ListBoxSeleccionados->setCurrentRow(0);
        v.ButtonPasaraDefecto->click();
        EXPECT_TRUE(v.BitBtnAceptarClick());
    }
    const QStringList s = seccion(QStringLiteral("Bascula_Dibal_ListBoxSeleccionados"));
    EXPECT_EQ(s.mid(0, 3), (QStringList{"DobleStock", "TextoTicket", QString()}));
    // Accepting must not leave a transaction open on the V7 connection.
    EXPECT_FALSE(datos.Conexiones.IBTransactionV7SQL.inTransaction());
}

TEST_F(ConfiguracionDibal, FirstLineMustBeAWholeNumberFromOne)
{
    TFormConfiguracionEnvioBasculasDibal v(datos.Contexto);
    v.show();
    // Zero, a letter, a fraction and an empty line are each refused with one dialog, which the
    // script answers.
    for (const char* malo : {"0", "x", "1.5", ""}) {
        dialogos_prueba::GuionDialogos guion;
        guion.aceptar();
        v.EditLineaInicioFichero->setText(QLatin1String(malo));
        EXPECT_FALSE(v.BitBtnAceptarClick()) << malo;
        EXPECT_EQ(guion.mostrados().size(), 1u) << malo;
    }
    // No refused attempt created the settings file.
    EXPECT_FALSE(QFile::exists(FicheroConfiguracionEnvios()));
    v.EditLineaInicioFichero->setText(QStringLiteral("2"));
    EXPECT_TRUE(v.BitBtnAceptarClick());
    EXPECT_EQ(ini::IniFile(FicheroConfiguracionEnvios())
                  .readString(QStringLiteral("Bascula_Dibal"), QStringLiteral("LineaInicioFichero")),
              "2");
}

} // namespace

// The credits window: versions from the program's version information and the per-user
// VerCreditos switch.
#include "EntornoAjustes.h"
#include "services/credits/FormCreditos.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/system/VariosSistema.h"
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

TEST(FormCreditos, VersionTextsFromTheFileVersion)
{
    EXPECT_EQ(TFormCreditos::VersionPrograma("22.2.1.1", ""), "1.1 de ");
    EXPECT_EQ(TFormCreditos::VersionBD("22.2.1.1"), "22.2");
    EXPECT_EQ(TFormCreditos::VersionPrograma("0.1.0.0", "Tramexa"), "0.0 de Tramexa");
    // Fewer parts: the missing ones count as 0.
    EXPECT_EQ(TFormCreditos::VersionPrograma("3", "x"), "0.0 de x");
    EXPECT_EQ(TFormCreditos::VersionBD(""), "0.0");
}

// A missing VerCreditos value shows the box checked, "0" unchecked and "1" checked. Whatever the
// box holds at accept is written back as "1" or "0".
TEST(FormCreditos, VerCreditosIsReadOnShowAndWrittenOnClose)
{
    EntornoAjustes entorno;
    entorno.crearDocumentos();
    dialogos_prueba::GuionDialogos guion;
    struct Caso {
        const char* guardado; // null: no value yet
        bool marcado;
        bool marcarAntesDeCerrar;
        const char* escrito;
    } casos[] = {{nullptr, true, true, "1"}, {"0", false, true, "1"}, {"1", true, false, "0"}};
    // The cases share one settings environment, so the case with no saved value must run first,
    // before a later case stores VerCreditos.
    for (const Caso& c : casos) {
        if (c.guardado)
            GrabarConfiguracion("ConfiguracionTPV", "VerCreditos", c.guardado, false);
        TFormCreditos w;
        w.show();
        EXPECT_EQ(w.CheckBoxVerCreditos->isChecked(), c.marcado) << (c.guardado ? c.guardado : "none");
        EXPECT_TRUE(w.LabelVersionBD2->text().contains('.'));
        EXPECT_TRUE(w.LabelVersionPrograma2->text().contains(" de "));
        // The screenshot is taken only in the unchecked case. mkpath creates the screenshots
        // folder first, so save does not fail on a missing directory.
        if (c.guardado && QByteArray(c.guardado) == "0") {
            const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
            QDir().mkpath(carpeta);
            EXPECT_TRUE(w.grab().save(carpeta + "/TFormCreditos.png"));
        }
        w.CheckBoxVerCreditos->setChecked(c.marcarAntesDeCerrar);
        // accept is where the box state reaches the settings; LeerConfiguracion reads it straight
        // back.
        w.accept();
        EXPECT_EQ(LeerConfiguracion("ConfiguracionTPV", "VerCreditos", false).toString(), c.escrito);
    }
    // The dialog script records every message box, so an empty list means no case raised one.
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST(FormCreditos, RealVersionAndOnlyLinksWithATarget)
{
    EntornoAjustes entorno;
    entorno.crearDocumentos();
    dialogos_prueba::GuionDialogos guion;
    const QStringList propia = QString(TRAMEXA_VERSION).split('.');
    const QStringList enlaces = {"LabelWeb", "LabelBoletines", "Label1", "Label2"};
    {
        TFormCreditos w;
        w.show();
        EXPECT_EQ(w.LabelVersionPrograma2->text(), propia.at(0) + "." + propia.at(1) + " de Tramexa");
        EXPECT_EQ(w.LabelVersionBD2->text(), "1.0");
        for (const QString& n : enlaces)
            EXPECT_TRUE(w.findChild<QLabel*>(n)->isHidden()) << n.toStdString();
        w.accept();
    }
    // WebProducto shows LabelWeb with only the host and keeps the full URL in HelpKeyword.
    // WebSoporteOnline shows Label1 only; Label2 and LabelBoletines stay hidden.
    GrabarConfiguracion("ConfiguracionTPV", "WebProducto", "https://tramexa.test/", false);
    GrabarConfiguracion("ConfiguracionTPV", "WebSoporteOnline", "https://tramexa.test/soporte.sh", false);
    TFormCreditos w;
    w.show();
    auto* web = w.findChild<QLabel*>("LabelWeb");
    EXPECT_FALSE(web->isHidden());
    EXPECT_EQ(web->text(), "tramexa.test");
    EXPECT_EQ(web->property("HelpKeyword").toString(), "https://tramexa.test/");
    EXPECT_FALSE(w.findChild<QLabel*>("Label1")->isHidden());
    EXPECT_TRUE(w.findChild<QLabel*>("Label2")->isHidden());
    EXPECT_TRUE(w.findChild<QLabel*>("LabelBoletines")->isHidden());
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(w.grab().save(carpeta + "/TFormCreditos_enlaces.png"));
    w.accept();
    EXPECT_TRUE(guion.mostrados().empty());
}

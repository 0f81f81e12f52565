// The send window without a database: gauges, the proposal shown, the folder edit, Cancelar.
#include "TestSupport.h"
#include "services/dialogs/DialogosPrueba.h"
#include "transfer/tickets/InformacionEnvio.h"
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include "SitioPrueba.h"
#include <gtest/gtest.h>

namespace {

// Saves a screenshot of the widget as "<nombre>.png" under TRAMEXA_BUILD_DIR/screenshots, or under
// the system temp folder when that variable is unset.
void captura(QWidget& w, const char* nombre)
{
    const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) +
        QStringLiteral("/screenshots");
    // The folder is created first so that saving into a new build or temp folder can still
    // succeed.
    QDir().mkpath(dir);
    EXPECT_TRUE(w.grab().save(dir + QLatin1Char('/') + QLatin1String(nombre) + QStringLiteral(".png")));
}

} // namespace

// Each member is an equal share, and the result is truncated: 0 finished at 50% of six gives 50/6
// = 8, and 5 finished at 99% gives (500+99)/6 = 99. A report of 100 adds nothing beyond
// terminados, so 1 finished at 100% of six gives 16. Zero members gives 0.
TEST(ProgresoTotalZip, EachMemberAnEqualShare)
{
    struct Caso {
        int terminados, porcentaje, miembros, total;
    } casos[] = {
        {0, 0, 6, 0},     {0, 50, 6, 8},   {1, 100, 6, 16},  {5, 99, 6, 99},
        {5, 100, 6, 83}, // the sixth reported as finished counts through terminados
        {6, 100, 6, 100}, {4, 100, 5, 80}, {5, 100, 5, 100}, {3, 0, 0, 0},
    };
    // The inputs are streamed with a failure so the broken case can be identified.
    for (const Caso& c : casos)
        EXPECT_EQ(ProgresoTotalZip(c.terminados, c.porcentaje, c.miembros), c.total)
            << c.terminados << " " << c.porcentaje << " " << c.miembros;
}

// Covers all four combinations of an empty or filled e-mail and FTP address, with one window per
// case.
TEST(InformacionEnvio, ShowsTheProposalAndTicksTheDeliveriesThatHaveAnAddress)
{
    testsupport::ProgramHome home;
    dialogos_prueba::GuionDialogos guion;
    struct Caso {
        const char* email;
        const char* ftp;
    } casos[] = {{"central@example.com", "ftp.example.com"},
                 {"", "ftp.example.com"},
                 {"central@example.com", ""},
                 {"", ""}};
    for (const Caso& c : casos) {
        TSitioPrueba dt; // no package is written
        TFormInformacionEnvio f(dt.TicketsEnvio);
        f.RutaFichero = home.path() + QStringLiteral("/xml/");
        f.NombreFichero = QStringLiteral("Envio_TPV_0001");
        f.Referencia = QStringLiteral("Envío de Tickets");
        f.EMail = QLatin1String(c.email);
        f.FTPDireccion = QLatin1String(c.ftp);
        f.show();
        // A delivery box is ticked exactly when its address is non-empty.
        EXPECT_EQ(f.findChild<QCheckBox*>("CheckBoxEMail")->isChecked(), *c.email != 0);
        EXPECT_EQ(f.findChild<QCheckBox*>("CheckBoxFTP")->isChecked(), *c.ftp != 0);
        EXPECT_EQ(f.findChild<QLineEdit*>("EditFTP")->text(), QLatin1String(c.ftp));
        EXPECT_EQ(f.findChild<QLineEdit*>("EditNombreFichero")->text(), "Envio_TPV_0001");
        EXPECT_EQ(f.findChild<QLineEdit*>("EditReferencia")->text(), "Envío de Tickets");
        EXPECT_TRUE(f.findChild<QLineEdit*>("EditObservaciones")->text().isEmpty());
        // The progress panel stays hidden while the proposal is only being shown.
        EXPECT_FALSE(f.findChild<QWidget*>("PanelProgreso")->isVisible());
        // Only the case with both addresses is screenshotted, so the capture shows the fullest
        // form.
        if (*c.email && *c.ftp) {
            EXPECT_EQ(f.windowTitle(), "Exportación de Ventas:      Datos para el envío.");
            captura(f, "TFormInformacionEnvio");
        }
    }
    // None of the cases may raise a dialog.
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST(InformacionEnvio, FolderGetsItsSeparatorAndCancelWritesNothing)
{
    testsupport::ProgramHome home;
    dialogos_prueba::GuionDialogos guion;
    TSitioPrueba dt; // no package is written
    TFormInformacionEnvio f(dt.TicketsEnvio);
    f.RutaFichero = home.path() + QStringLiteral("/xml");
    f.NombreFichero = QStringLiteral("Envio");
    f.show();
    auto* carpeta = f.findChild<QLineEdit*>("DirectoryEditRutaFichero");
    // Leaving the folder edit adds the trailing separator, and a second exit must not add another
    // one.
    f.DirectoryEditRutaFicheroExit();
    EXPECT_EQ(carpeta->text(), home.path() + QStringLiteral("/xml/"));
    f.DirectoryEditRutaFicheroExit(); // only once
    EXPECT_EQ(carpeta->text(), home.path() + QStringLiteral("/xml/"));

    // BitBtn2 cancels the window: the result is Rejected, Fallo stays empty and the xml folder is
    // never created.
    f.findChild<QPushButton*>("BitBtn2")->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_TRUE(f.Fallo.isEmpty());
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/xml")).exists());
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST(InformacionEnvio, PartialGaugeFollowsEveryReportAndTotalOnlyNewOnes)
{
    TSitioPrueba dt; // no package is written
    TFormInformacionEnvio f(dt.TicketsEnvio);
    f.show();
    auto* total = f.findChild<QProgressBar*>("BarraProgresoTotal");
    auto* parcial = f.findChild<QProgressBar*>("BarraProgresoParcial");
    // Five finished members of six give a total of 500/6 = 83, while the partial gauge shows the
    // latest report.
    for (int i = 0; i < 5; ++i)
        f.ZipProgress(100);
    EXPECT_EQ(total->value(), 83); // five of six members
    EXPECT_EQ(parcial->value(), 100);
    f.ZipProgress(40);
    // A 40% report on the sixth member gives (500+40)/6 = 90.
    EXPECT_EQ(total->value(), 90);
    f.ZipProgress(100);
    EXPECT_EQ(total->value(), 100);
}

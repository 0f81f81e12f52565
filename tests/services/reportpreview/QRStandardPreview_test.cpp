/*
 * Tests the report preview TQRStandardPreview on a short HTML document. Each test writes hand-over
 * keys into ListaDireccionesEMail.ini inside a temporary program folder, then builds the preview
 * and presses its actions. Vista replaces the save dialog and the mail manager with recording
 * lambdas and sends printing to a PDF file. Outcomes are therefore read from those records, from
 * the files written and the hand-over file read back, and from GuionDialogos, which records each
 * message box and answers it.
 */
#include "services/reportpreview/QRStandardPreview.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ConfiguracionEMail.h"
#include "TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

using dialogos_prueba::GuionDialogos;

// The warning texts must match exactly, including their "\r\n" line break.
const QString kSinGuardar =
    "No tiene permisos para guardar/enviar el informe.\r\nConsulte con su Administrador de Vorlan7 SQL";
const QString kSinImprimir =
    "No tiene permisos para imprimir el informe.\r\nConsulte con su Administrador de Vorlan7 SQL";

// A short document whose text ("A1/1.234 Total 1.508,50") is searched for after a save and a
// reload.
std::shared_ptr<const report::Document> documento()
{
    return std::make_shared<report::Document>("<h1>Albaranes</h1><p>A1/1.234 Total 1.508,50</p>");
}

// Writes each key under [Configuracion] and saves. Tests call it before building a Vista, because
// the preview picks the values up when it is constructed, as the MostrarImprimir check right after
// construction shows.
void handOver(const testsupport::ProgramHome& home, const QMap<QString, QString>& claves)
{
    ini::IniFile f(home.file("ListaDireccionesEMail.ini"));
    for (auto it = claves.begin(); it != claves.end(); ++it)
        f.writeString("Configuracion", it.key(), it.value());
    f.save();
}

QString leerHandOver(const testsupport::ProgramHome& home, const QString& clave)
{
    // The default "<falta>" tells a missing key apart from a key written with an empty value.
    return ini::IniFile(home.file("ListaDireccionesEMail.ini")).readString("Configuracion", clave, "<falta>");
}

// A preview whose dialogs and mail manager are recorded instead of shown; printing goes to a
// PDF file of the program folder.
struct Vista {
    TConfiguracionCorreo correo;
    // correo is declared first, so it is already constructed when w is built from it.
    TQRStandardPreview w{documento(), correo};
    QStringList guardados;    // proposed names the save dialog got
    QList<int> indices;       // formats it preselected
    QString respuestaGuardar; // what it answers
    int formatoRespuesta = 2; // PDF
    QStringList correos;      // attachments handed to the mail manager
    QString impreso;

    // impreso is set in the initializer list so the constructor body can point the printer at it.
    explicit Vista(const testsupport::ProgramHome& home) : impreso(home.file("impreso.pdf"))
    {
        // Records the proposed name and the preselected format, then overwrites the format through
        // the reference as if the user had chosen one. An empty answer acts as a cancel.
        w.DialogoGuardar = [this](const QString& propuesto, int& indice) {
            guardados << propuesto;
            indices << indice;
            indice = formatoRespuesta;
            return respuestaGuardar;
        };
        w.AbrirGestorCorreo = [this](const QString& adjunto) { correos << adjunto; };
        w.Impresora().setOutputFormat(QPrinter::PdfFormat);
        w.Impresora().setOutputFileName(impreso);
    }
    void mostrar()
    {
        w.show();
        // Processing events lets the work the window does on showing (document-management export,
        // fitting the page) run before the test checks anything.
        QApplication::processEvents();
    }
};

// Dark pixels of a grabbed page: the ink of its text.
int tinta(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                ++n;
    return n;
}

// What each button does under the rights of the hand-over file.
TEST(VistaPrevia, PermisosDelFicheroDeTraspaso)
{
    struct Caso {
        const char* nombre;
        QMap<QString, QString> claves; // empty: no hand-over file
        const char* boton;
        QString aviso; // the warning expected, "" none
        // imprime: the PDF is printed. pideFichero: the save dialog is asked and listado.pdf is
        // written. correo: the attachment reaches the mail manager.
        bool imprime, pideFichero, correo;
    };
    const QMap<QString, QString> sinFichero;
    // With no hand-over file every button works. PuedeGuardar=0 blocks both Save and Send with the
    // same warning. PuedeImprimir=0 blocks only Print.
    const Caso casos[] = {
        {"sin fichero imprime", sinFichero, "Print", "", true, false, false},
        {"sin fichero guarda", sinFichero, "SaveReport", "", false, true, false},
        {"sin fichero envía", sinFichero, "SendMail", "", false, true, true},
        {"no guardar: guardar avisa",
         {{"PuedeGuardar", "0"}},
         "SaveReport",
         kSinGuardar,
         false,
         false,
         false},
        {"no guardar: enviar avisa", {{"PuedeGuardar", "0"}}, "SendMail", kSinGuardar, false, false, false},
        {"no guardar: imprime", {{"PuedeGuardar", "0"}}, "Print", "", true, false, false},
        {"no imprimir: avisa", {{"PuedeImprimir", "0"}}, "Print", kSinImprimir, false, false, false},
        {"no imprimir: guarda", {{"PuedeImprimir", "0"}}, "SaveReport", "", false, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh program folder for each case, so no hand-over file carries over into the next
        // case.
        testsupport::ProgramHome home;
        if (!c.claves.isEmpty())
            handOver(home, c.claves);
        Vista v(home);
        v.respuestaGuardar = home.file("listado.pdf");
        v.mostrar();
        GuionDialogos guion;
        // A print to a file says where it went.
        const QString aviso = c.imprime ? "Informe impreso en el fichero " + v.impreso + "." : c.aviso;
        if (!aviso.isEmpty())
            guion.aceptar();
        v.w.Accion(c.boton)->trigger();
        // The box count catches any extra box as well as a missing one.
        ASSERT_EQ(guion.mostrados().size(), aviso.isEmpty() ? 0u : 1u);
        if (!aviso.isEmpty()) {
            EXPECT_EQ(guion.ultimo().texto, aviso);
        }
        EXPECT_EQ(QFileInfo::exists(v.impreso), c.imprime);
        EXPECT_EQ(v.guardados.size(), c.pideFichero ? 1 : 0);
        EXPECT_EQ(QFileInfo::exists(home.file("listado.pdf")), c.pideFichero);
        EXPECT_EQ(v.correos, c.correo ? QStringList{home.file("listado.pdf")} : QStringList{});
        if (c.correo) {
            // After a send, the attachment's path is written back into the hand-over file as
            // RutaAdjunto.
            EXPECT_EQ(leerHandOver(home, "RutaAdjunto"), home.file("listado.pdf"));
        }
    }
}

// "Imprimir" either prints or says why it cannot: never nothing at all.
TEST(VistaPrevia, ImprimirSinDondeImprimirDiceElPorQue)
{
    testsupport::ProgramHome home;
    // The expected text of the first case depends on whether this machine has any printer
    // installed.
    const bool hayImpresoras = !QPrinterInfo::availablePrinterNames().isEmpty();
    const QString kSinImpresora = "No hay ninguna impresora instalada ...\r\nElija \"Imprimir a archivo "
                                  "(PDF)\" en \"Opciones de impresión\" o instale una impresora.";
    struct Caso {
        const char* nombre;
        QString fichero;
        QString aviso;
    } casos[] = {
        // A machine without printers gives a PDF printer with no file: the first "Imprimir".
        {"sin fichero", "",
         hayImpresoras ? "No se ha indicado el fichero PDF donde imprimir el informe.\r\nIndíquelo en "
                         "\"Opciones de impresión\"."
                       : kSinImpresora},
        {"en una carpeta que no existe", home.file("no-existe/listado.pdf"),
         "No se ha podido escribir el fichero " + home.file("no-existe/listado.pdf") +
             ".\r\nCompruebe que la carpeta existe y que puede escribir en ella, o elija otro fichero."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Vista v(home);
        v.w.Impresora().setOutputFileName(c.fichero);
        v.mostrar();
        GuionDialogos guion;
        guion.aceptar();
        v.w.Accion("Print")->trigger();
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_EQ(guion.ultimo().texto, c.aviso);
        // Neither case may leave a file in the folder that does not exist.
        EXPECT_FALSE(QFileInfo::exists(home.file("no-existe/listado.pdf")));
    }
}

TEST(VistaPrevia, GuardarOfreceElFormatoDelFicheroYElNombrePropuesto)
{
    testsupport::ProgramHome home;
    // IndiceFiltroQRDefecto preselects format 2. From NombreArchivo only the file name is proposed
    // and its folder is dropped.
    handOver(home, {{"IndiceFiltroQRDefecto", "2"}, {"NombreArchivo", "/otra/carpeta/Albaran.pdf"}});
    Vista v(home);
    v.respuestaGuardar = home.file("hoja.html");
    v.formatoRespuesta = 1; // HTML
    v.mostrar();
    v.w.SaveClick();
    EXPECT_EQ(v.guardados, QStringList{"Albaran.pdf"});
    EXPECT_EQ(v.indices, QList<int>{2});
    EXPECT_TRUE(QFileInfo::exists(home.file("hoja.html")));
    EXPECT_EQ(v.w.NombreArchivo, home.file("hoja.html"));
    // Cancelled: nothing written, the name stays.
    v.respuestaGuardar.clear();
    // An empty answer from the dialog is a cancel, so NombreArchivo keeps the last saved file.
    v.w.SaveClick();
    EXPECT_EQ(v.w.NombreArchivo, home.file("hoja.html"));
}

TEST(VistaPrevia, GestionDocumentalExportaUnaVezYCierraSoloConExtensionExacta)
{
    struct Caso {
        const char* fichero;
        bool exporta;
    } casos[] = {{"doc.pdf", true}, {"doc.PDF", false}, {"doc.txt", true}, {"", false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fichero);
        testsupport::ProgramHome home;
        const QString fichero = *c.fichero ? home.file(c.fichero) : QString();
        handOver(home, {{"GestionDocumental", "1"}, {"NombreArchivo", fichero}});
        Vista v(home);
        v.mostrar();
        QApplication::processEvents();
        // The check on *c.fichero keeps the empty case from testing whether the program folder
        // itself exists.
        EXPECT_EQ(QFileInfo::exists(home.file(c.fichero)) && *c.fichero, c.exporta);
        EXPECT_EQ(v.w.isVisible(), !c.exporta);
        // Any non-empty name clears GestionDocumental, whether or not it was exported, so the
        // export is tried only once.
        EXPECT_EQ(v.w.GestionDocumental, *c.fichero ? 0 : 1);
        EXPECT_TRUE(v.w.Accion("Print")->isEnabled());
    }
}

TEST(VistaPrevia, EnviarConNombreArchivoExportaSinDialogoYLoEntregaAlGestor)
{
    testsupport::ProgramHome home;
    const QString fichero = home.file("envio.pdf");
    handOver(home, {{"NombreArchivo", fichero}, {"DireccionEMail", "cliente@example.com"}});
    Vista v(home);
    v.mostrar();
    v.w.SendMailClick();
    // Because NombreArchivo was given, no save dialog is asked for.
    EXPECT_TRUE(v.guardados.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(fichero));
    EXPECT_EQ(v.correos, QStringList{fichero});
    EXPECT_EQ(leerHandOver(home, "RutaAdjunto"), fichero);
    EXPECT_EQ(leerHandOver(home, "DireccionEMail"), "cliente@example.com");
}

TEST(VistaPrevia, EnviarSinFormatoConocidoAvisaYNoAdjuntaNada)
{
    testsupport::ProgramHome home;
    handOver(home, {{"NombreArchivo", home.file("envio.qrp")}});
    Vista v(home);
    v.mostrar();
    GuionDialogos guion;
    guion.aceptar();
    v.w.SendMailClick();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().titulo, "No se ha podido exportar el informe");
    // For an unknown format the manager is still called, but with an empty path, and RutaAdjunto
    // is written empty.
    EXPECT_EQ(v.correos, QStringList{QString()});
    EXPECT_EQ(leerHandOver(home, "RutaAdjunto"), "");
}

TEST(VistaPrevia, ErrorDeExportacionSeMuestraYLaVentanaSigue)
{
    testsupport::ProgramHome home;
    const QString fichero = home.file("no/existe/doc.pdf");
    handOver(home, {{"GestionDocumental", "1"}, {"NombreArchivo", fichero}});
    GuionDialogos guion;
    guion.aceptar();
    Vista v(home);
    v.mostrar();
    QApplication::processEvents();
    EXPECT_TRUE(v.w.isVisible());
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.startsWith(
        "Error en QRPrinter.ExportToFilter: \r\nFichero : " + fichero + "\r\nError: "));
}

TEST(VistaPrevia, AjustarPantallaEncuadraLaPaginaAlActivarse)
{
    testsupport::ProgramHome home;
    handOver(home, {{"AjustarPantalla", "1"}});
    Vista v(home);
    // Leaving the maximized state and using a small size forces the page to shrink below zoom 1.
    v.w.setWindowState(Qt::WindowNoState);
    v.w.resize(600, 500);
    v.mostrar();
    // Waits for the fitting to finish.
    QTest::qWait(400);
    EXPECT_TRUE(v.w.Accion("ZoomFit")->isChecked());
    EXPECT_LT(v.w.Zoom(), 1.0);
    QWidget* pagina = v.w.findChild<QWidget*>("Pagina1");
    EXPECT_LE(pagina->height(), v.w.findChild<QWidget*>("QRPreview")->height());
    // The fitted page is there on the screen, with its text: not a blank or empty page.
    EXPECT_TRUE(pagina->isVisible());
    EXPECT_GT(pagina->height(), 200);
    EXPECT_GT(tinta(pagina->grab().toImage()), 100);
    // Activated again, fitted again, still with its text.
    v.w.FormActivate();
    QTest::qWait(400);
    EXPECT_GT(tinta(v.w.findChild<QWidget*>("Pagina1")->grab().toImage()), 100);
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(v.w.grab().save(carpeta + "/TQRStandardPreview.png"));
}

// The first entry of the save dialog keeps the listing in the program's own file, which
// "Cargar" opens again; a file of another kind is refused with a message.
TEST(VistaPrevia, GuardarComoInformeYCargarloDeNuevo)
{
    testsupport::ProgramHome home;
    handOver(home, {{"MostrarImprimir", "0"}});
    Vista v(home);
    EXPECT_FALSE(v.w.MostrarImprimir);
    v.respuestaGuardar = home.file("albaranes.qrp");
    // Format 0 is the program's own report file, as the comment above this test describes.
    v.formatoRespuesta = 0;
    v.mostrar();
    v.w.SaveClick();
    EXPECT_TRUE(QFileInfo::exists(home.file("albaranes.qrp")));
    // Saving as a report leaves NombreArchivo empty, so there is no export file to hand over.
    EXPECT_TRUE(v.w.NombreArchivo.isEmpty()) << "no export file to hand over";

    // The second preview reads the same hand-over file, so MostrarImprimir is off for it too.
    TQRStandardPreview otra(std::make_shared<report::Document>("<p>Otro listado</p>"), v.correo);
    EXPECT_TRUE(otra.MostrarImprimir == false);
    QString cargar = home.file("albaranes.qrp");
    // The lambda captures cargar by reference, so reassigning cargar below changes what the next
    // load opens.
    otra.DialogoCargar = [&] { return cargar; };
    otra.show();
    QApplication::processEvents();
    otra.LoadClick();
    EXPECT_TRUE(otra.Documento().toPlainText().contains("A1/1.234 Total 1.508,50"))
        << otra.Documento().toPlainText().toStdString();
    EXPECT_GT(tinta(otra.findChild<QWidget*>("Pagina1")->grab().toImage()), 100);

    // Not a report of the program: said, and the listing shown stays.
    QFile html(home.file("hoja.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<p>hola</p>");
    html.close();
    cargar = home.file("hoja.html");
    GuionDialogos guion;
    guion.aceptar();
    otra.LoadClick();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.startsWith("No se ha podido cargar el informe."))
        << guion.ultimo().texto.toStdString();
    // After a refused load, the document already shown stays.
    EXPECT_TRUE(otra.Documento().toPlainText().contains("1.508,50"));
}

// At 1024 pixels the whole tool bar shows, "&Cerrar" included.
TEST(VistaPrevia, LaBarraCabeEnUnaPantallaDe1024)
{
    testsupport::ProgramHome home;
    Vista v(home);
    // Without a hand-over file, MostrarImprimir defaults to true.
    EXPECT_TRUE(v.w.MostrarImprimir) << "without hand-over file the progress shows";
    v.w.setWindowState(Qt::WindowNoState);
    v.w.resize(1024, 768);
    v.mostrar();
    auto* barra = v.w.findChild<QToolBar*>();
    ASSERT_NE(barra, nullptr);
    for (const char* nombre :
         {"ZoomFit", "PrintSetup", "Print", "SaveReport", "LoadReport", "SendMail", "ExitButton"}) {
        QWidget* boton = barra->widgetForAction(v.w.Accion(nombre));
        ASSERT_NE(boton, nullptr) << nombre;
        EXPECT_TRUE(boton->isVisible()) << nombre;
        // The right edge of each button must lie within the tool bar's width, so no button
        // overflows.
        EXPECT_LE(boton->geometry().right(), barra->width()) << nombre;
    }
    EXPECT_EQ(v.w.Accion("ExitButton")->text(), "&Cerrar");
    EXPECT_EQ(v.w.Accion("ExitButton")->shortcut(), QKeySequence("Alt+C"));
}

} // namespace

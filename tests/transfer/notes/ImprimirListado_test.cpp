// links: tramexa_sitiodemo
// The generated-notes window and the listing print window on the demo head office: the
// demo template of type 200 filled with the run's notes, previewed, exported to PDF and
// printed; and the cases without template.
#include "platform/data/MemoryDataSet.h"
#include "platform/report/ReportDocument.h"
#include "services/dialogs/DialogosPrueba.h"
#include "tools/sitiodemo/SitioDemo.h"
#include "SitioPrueba.h"
#include "transfer/engine/DatosInformes.h"
#include "transfer/notes/AlbaranesGenerados.h"
#include "transfer/notes/ImprimirListado.h"
#include "TestSupport.h"
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using dialogos_prueba::GuionDialogos;

// Saves a grab of the window as <clase>.png in the screenshots folder of TRAMEXA_BUILD_DIR,
// creating the folder first.
void captura(QWidget& w, const QString& clase)
{
    const QString carpeta = qEnvironmentVariable("TRAMEXA_BUILD_DIR") + "/screenshots";
    QDir().mkpath(carpeta);
    EXPECT_TRUE(w.grab().save(carpeta + "/" + clase + ".png"));
}

// Runs pdftotext in layout mode, writing to standard output, waits up to 30 seconds, and returns
// what it printed. If the tool fails or runs longer, the text is empty or partial, and the
// assertions on it fail.
QString textoPdf(const QString& pdf)
{
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Only the history database is connected, because the LISTADOS templates are there. The notes come
// from an in-memory data set shaped like a run's output.
class Listados : public ::testing::Test {
protected:
    void SetUp() override
    {
        sitiodemo::OpcionesSitio o;
        o.escriturasForzadas = false;
        rutas = sitiodemo::crearBasesSitio(home.path(), o);
        dt.Conexiones.Desatendido = true;
        ASSERT_TRUE(dt.Conexiones.ConectarBDHistorico(rutas.historico));
        // Two notes as a run leaves them, the last written first.
        notas.addField("CODIGOSERIE", data::FieldType::String, 4);
        // #,### shows 1042 as 1.042, which the preview and PDF tests look for.
        notas.addField("NUMERO", data::FieldType::Integer)->setDisplayFormat("#,###");
        notas.addField("FECHAALBARAN", data::FieldType::DateTime)->setDisplayFormat("dd/mm/yyyy");
        notas.addField("NOMBRECLIENTE", data::FieldType::String, 35);
        // The amounts show two decimals and a thousands point, so 1210 reads 1.210,00.
        for (const char* c : {"BASEIMPONIBLE", "IMPORTEIVA", "IMPORTEALBARAN"})
            notas.addField(c, data::FieldType::Float)->setDisplayFormat("#,##0.00");
        notas.open();
        // The values follow the field order above. The two notes total 1210 + 55 = 1265, the
        // 1.265,00 of the total row.
        notas.appendRecord(
            {"A1", 1042, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "Bar El Rincón", 1000.0, 210.0, 1210.0});
        notas.appendRecord(
            {"B1", 7, QDateTime(QDate(2026, 3, 10), QTime(9, 0)), "Hostal Miramar", 50.0, 5.0, 55.0});
        // fuente is the source handed to the results window, and it reads notas.
        fuente.setDataSet(&notas);
    }
    void TearDown() override { dt.Conexiones.ConectarBDHistorico(QString()); }
    // Runs a statement on the history database and commits it retaining, so the print window's
    // next read of the templates sees the change.
    void historico(const QString& sql)
    {
        fb::Statement st(dt.Conexiones.IBTransactionHistorico);
        st.prepare(sql);
        st.execute();
        dt.Conexiones.IBTransactionHistorico.commitRetaining();
    }
    // The print window as the results window's "Imprimir" opens it, driven by `paso`.
    // Returns whether the results window closes after it.
    bool imprimir(const std::function<void(TFormImprimirListado&)>& paso)
    {
        // A new results window is created on each call, over the same informes and source.
        TFormAlbaranesGenerados resultados(informes, &fuente);
        resultados.EjecutarImprimirListado = [&](TFormImprimirListado& w) {
            // The results window opens the print window with listing type 200.
            EXPECT_EQ(w.TipoListado, 200);
            w.show();
            QApplication::processEvents();
            paso(w);
        };
        // BitBtnImprimirClick returns whether the results window closes, and that is what imprimir
        // returns to the tests.
        return resultados.BitBtnImprimirClick();
    }
    // Ticks each radio button whose text is exactly opcion. An unknown text ticks none and leaves
    // the default output.
    void salida(TFormImprimirListado& w, const char* opcion)
    {
        for (QRadioButton* b : w.findChildren<QRadioButton*>())
            if (b->text() == opcion)
                b->setChecked(true);
    }

    testsupport::ProgramHome home;
    sitiodemo::RutasSitio rutas;
    TSitioPrueba dt;
    // informes is declared after dt, so it is built from dt's context and history and destroyed
    // before them.
    TDatosInformes informes{dt.Contexto, dt.Historico};
    data::MemoryDataSet notas;
    data::DataSource fuente;
};

TEST_F(Listados, PantallaMuestraLaPlantillaDeLaDemoConLasNotasDelRun)
{
    QString texto;
    // The preview hook keeps the document's plain text instead of showing it.
    informes.Listados.MostrarVistaPrevia = [&](const report::Document& d) { texto = d.toPlainText(); };
    imprimir([&](TFormImprimirListado& w) {
        EXPECT_EQ(w.findChild<QComboBox*>("qvDBLookupComboListado")->currentText(), "Albaranes de tickets");
        captura(w, "TFormImprimirListado");
        // The output frame is whole: its right and bottom lines are drawn inside it.
        auto* marco = w.findChild<QWidget*>("RadioGroupSalida");
        const QImage img = marco->grab().toImage();
        // The pixel 4 in from the bottom-right corner is taken as the background. The pixels in
        // the middle of the right edge and of the bottom edge must differ from it.
        const QRgb fondo = img.pixel(img.width() - 4, img.height() - 4);
        EXPECT_NE(img.pixel(img.width() - 1, img.height() / 2), fondo);
        EXPECT_NE(img.pixel(img.width() / 2, img.height() - 1), fondo);
        salida(w, "Pantalla");
        w.BitBtnAceptarClick();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    });
    EXPECT_TRUE(texto.contains("1.042")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("1.210,00")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("1.265,00")) << texto.toStdString(); // the total row
    EXPECT_TRUE(texto.contains("Total albaranes: 2")) << texto.toStdString();
    // The listing uses notas itself as its data, under three data names, of which the last is the
    // notes'.
    EXPECT_EQ(informes.Listados.DatosListado, &notas);
    EXPECT_EQ(informes.Listados.NombresDatos,
              (QStringList{"tTiendas", "tCajas", "qvRxMDAlbaranesDeTickets"}));
}

TEST_F(Listados, ExportarEscribeUnPdfConElNumeroYElTotal)
{
    // Skipped when pdftotext is not on the path, since the PDF's text is read with it.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) no está instalado";
    const QString pdf = home.file("albaranes.pdf");
    int ofrecido = 0;
    // The export dialog receives the offered format index, which is recorded here, and returns the
    // file to write.
    informes.Listados.DialogoExportar = [&](int& indice) {
        ofrecido = indice;
        return pdf;
    };
    GuionDialogos guion;
    guion.aceptar();
    imprimir([&](TFormImprimirListado& w) {
        salida(w, "Exportar");
        w.BitBtnAceptarClick();
    });
    EXPECT_EQ(ofrecido, 2); // PDF first
    ASSERT_EQ(guion.mostrados().size(), 1u);
    // The single message names the exported file.
    EXPECT_EQ(guion.ultimo().texto, "Listado exportado al fichero " + pdf + ".");
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains("A1") && texto.contains("1.042")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("1.210,00")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Bar El Rincón")) << texto.toStdString();
}

TEST_F(Listados, ImpresoraUsaLasCopiasElegidas)
{
    const QString pdf = home.file("impreso.pdf");
    int copias = 0;
    GuionDialogos guion;
    guion.aceptar();
    // Just before printing, the hook records the copy count and turns the printer into a PDF file,
    // so the test needs no real printer.
    informes.Listados.AntesDeImprimir = [&](QPrinter& p) {
        copias = p.copyCount();
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
    };
    EXPECT_TRUE(imprimir([&](TFormImprimirListado& w) {
        // The 3 copies set in the spin box reach both CopiasListado and the printer's copy count.
        w.findChild<QSpinBox*>("RxSpinEditCopias")->setValue(3);
        w.BitBtnAceptarClick(); // "Impresora" is the output at first
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().texto, "Listado impreso en el fichero " + pdf + ".");
    EXPECT_EQ(informes.Listados.CopiasListado, 3);
    EXPECT_EQ(copias, 3);
    // A file of non-zero size shows the print was written.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);
}

// "Imprimir a archivo (PDF)" in the printer options: the print goes into that file, and the
// window names it in place of a printer.
TEST_F(Listados, OpcionesAArchivoPdfEscribeElFichero)
{
    const QString pdf = home.file("opciones.pdf");
    GuionDialogos guion;
    guion.aceptar();
    EXPECT_TRUE(imprimir([&](TFormImprimirListado& w) {
        // Replaces the printer options dialog. It chooses a PDF file and 2 copies, and returning
        // true counts as accepted.
        w.DialogoImpresora = [&](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setCopyCount(2);
            return true;
        };
        w.qvBotonOpcionesImpresoraClick();
        // Choosing options shows no message; if one appears, its text is printed.
        EXPECT_TRUE(guion.mostrados().empty()) << guion.ultimo().texto.toStdString();
        EXPECT_EQ(w.ArchivoPdf, pdf);
        EXPECT_TRUE(w.findChild<QLabel*>("LabelImpresoraSeleccionada")->text().endsWith("opciones.pdf"));
        // The copies chosen in the options come back to the spin box.
        EXPECT_EQ(w.findChild<QSpinBox*>("RxSpinEditCopias")->value(), 2);
        captura(w, "TFormImprimirListado_pdf");
        w.BitBtnAceptarClick();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().texto, "Listado impreso en el fichero " + pdf + ".");
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

// No printer, or an output that cannot be written: one box that says which and what to do,
// and nothing taken as printed.
TEST_F(Listados, UnaImpresionQueNoSaleLoDiceUnaVez)
{
    // Not even root may create a file there.
    const QString sinPermiso = QStringLiteral("/proc/tramexa-impreso.pdf");
    // Each case sets up the printer before printing and gives the text expected after the shared
    // message prefix.
    struct Caso {
        const char* nombre;
        std::function<void(QPrinter&)> impresora;
        QString aviso;
    } casos[] = {
        {"sin impresora",
         [](QPrinter& p) {
             // The no-printer case uses native output with no printer name.
             p.setOutputFormat(QPrinter::NativeFormat);
             p.setPrinterName(QString());
         },
         "No hay ninguna impresora instalada en este equipo.\r\nInstale una impresora, o elija la salida "
         "\"Exportar\" para escribir el listado en un fichero."},
        {"carpeta que no existe",
         [&](QPrinter& p) {
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(home.file("no-existe/impreso.pdf"));
         },
         "No se ha podido escribir el fichero " + home.file("no-existe/impreso.pdf") + "."},
        {"fichero que no se puede escribir",
         [&](QPrinter& p) {
             p.setOutputFormat(QPrinter::PdfFormat);
             p.setOutputFileName(sinPermiso);
         },
         "No se ha podido escribir el fichero " + sinPermiso + "."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case replaces the hook left by the case before.
        informes.Listados.AntesDeImprimir = c.impresora;
        GuionDialogos guion;
        guion.aceptar();
        // The print window stays for another output, and once it is left the list stays too.
        EXPECT_FALSE(imprimir([&](TFormImprimirListado& w) {
            // The printer line names a real printer (or says there is none), never a design text.
            EXPECT_FALSE(w.findChild<QLabel*>("LabelImpresoraSeleccionada")->text().contains("windows"));
            // A print that fails leaves the print window open for another output. reject then
            // closes it, so imprimir returns false.
            w.BitBtnAceptarClick();
            EXPECT_TRUE(w.isVisible());
            w.reject();
        }));
        ASSERT_EQ(guion.mostrados().size(), 1u);
        // The message starts with the shared prefix, followed by the case's own text.
        EXPECT_TRUE(guion.ultimo().texto.startsWith("Error al imprimir el Listado ... \r\n" + c.aviso))
            << guion.ultimo().texto.toStdString();
    }
    // The failed write did not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(home.file("no-existe")));
}

TEST_F(Listados, SinPlantillasOPlantillaVacia)
{
    // Every listing gets an empty template.
    historico("UPDATE LISTADOS SET LISTADO = ''");
    {
        GuionDialogos guion;
        guion.aceptar();
        imprimir([&](TFormImprimirListado& w) {
            salida(w, "Pantalla");
            w.BitBtnAceptarClick();
        });
        ASSERT_EQ(guion.mostrados().size(), 1u);
        // An empty template gives this message instead of a print.
        EXPECT_EQ(guion.ultimo().texto, "No existe plantilla asociada ...");
    }
    historico("DELETE FROM LISTADOS");
    GuionDialogos guion;
    guion.aceptar();
    // The hook shows the window before calling this check, so the check passes only if the print
    // window never opens when there are no listings.
    imprimir([&](TFormImprimirListado& w) { EXPECT_FALSE(w.isVisible()); });
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().texto, "No existen listados definidos ...");
}

TEST_F(Listados, PlantillaMalFormadaSeAvisa)
{
    // A template the loader rejects, which is reported with the load-error message.
    historico("UPDATE LISTADOS SET LISTADO = '<!--FILAS-->{{NUMERO}}'");
    GuionDialogos guion;
    guion.aceptar();
    imprimir([&](TFormImprimirListado& w) {
        salida(w, "Pantalla");
        w.BitBtnAceptarClick();
    });
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.startsWith("Error en la carga del listado ...\r\n"));
}

TEST_F(Listados, VentanaDeAlbaranesGenerados)
{
    TFormAlbaranesGenerados w(informes, &fuente);
    w.show();
    QApplication::processEvents();
    captura(w, "TFormAlbaranesGenerados");
    bool abierta = false;
    w.EjecutarImprimirListado = [&](TFormImprimirListado&) { abierta = true; };
    // Clicking the button reaches the same handler as the direct call further down.
    w.findChild<QPushButton*>("BitBtnImprimir")->click();
    EXPECT_TRUE(abierta);
    // After the print hook returns, the results window ends as accepted.
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Every click offers the names again.
    w.BitBtnImprimirClick();
    // Two clicks leave tTiendas in the list twice, because the names are added on each click
    // instead of replacing the earlier ones.
    EXPECT_EQ(informes.Listados.NombresDatos.count("tTiendas"), 2);
}

} // namespace

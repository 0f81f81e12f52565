/*
 * Tests HTML report templates filled from an in-memory dataset, and the document exporter that
 * renders them. A two-row dataset with display formats drives checks of per-row band repetition,
 * value escaping, totals and counts, and cursor preservation. It also drives the template parse
 * errors. The export tests write PDF, PNG pages, text, HTML and ODF. PDFs are read back with
 * pdftotext, and the checks that need it are skipped when it is not installed.
 */
#include "platform/data/MemoryDataSet.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportTemplate.h"
#include "TestSupport.h"
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Rendering needs fonts: this test runs under a GUI application of its own.
int main(int argc, char** argv)
{
    // Created before InitGoogleTest, so it outlives every test that renders.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

using report::Template;
using report::TemplateError;

// A results table as the notes window feeds it: two notes.
struct Notas {
    // Field order matches the value order given to appendRecord. The display formats turn 1234
    // into 1.234 and 1508.5 into 1.508,50, as the fill test expects.
    data::MemoryDataSet ds;
    Notas()
    {
        ds.addField(QStringLiteral("CODIGOSERIE"), data::FieldType::String, 4);
        ds.addField(QStringLiteral("NUMERO"), data::FieldType::Integer)
            ->setDisplayFormat(QStringLiteral("#,###"));
        ds.addField(QStringLiteral("FECHAALBARAN"), data::FieldType::DateTime)
            ->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
        ds.addField(QStringLiteral("NOMBRECLIENTE"), data::FieldType::String, 35);
        ds.addField(QStringLiteral("IMPORTEALBARAN"), data::FieldType::Float)
            ->setDisplayFormat(QStringLiteral("#,##0.00"));
        ds.open();
        // The first customer name holds <, > and &, so escaping can be checked.
        ds.appendRecord({QStringLiteral("A1"), 1234, QDateTime(QDate(2026, 3, 5), QTime(10, 0)),
                         QStringLiteral("Bar <El> Rincón & Cía"), 1508.5});
        ds.appendRecord({QStringLiteral("B1"), 7, QDateTime(QDate(2026, 3, 6), QTime(0, 0)),
                         QStringLiteral("Hostal"), 12.25});
    }
};

// {{name}} takes a field or parameter, matched regardless of case, as TITULO and nombrecliente
// show. The FILAS comments bound the band that repeats per row. SUMA:field totals a column, with
// an optional format after "|", and CUENTA counts the rows.
const char* const kPlantilla =
    "<h1>{{TITULO}}</h1>\n<table>\n<!--FILAS-->"
    "<tr><td>{{CODIGOSERIE}}/{{NUMERO}}</td><td>{{FECHAALBARAN}}</td>"
    "<td>{{nombrecliente}}</td><td>{{IMPORTEALBARAN}}</td></tr>\n"
    "<!--/FILAS--></table>\n<p>Total: {{SUMA:IMPORTEALBARAN}} en {{CUENTA}} albaranes "
    "({{SUMA:IMPORTEALBARAN|0.0}})</p>";

TEST(Plantilla, RellenaLaBandaPorFilaConFormatosYEscapaLosValores)
{
    Notas n;
    // The cursor is moved to the second row first, so the test can confirm that fill puts it back.
    n.ds.first();
    n.ds.next();
    const QString html =
        Template::parse(QByteArray(kPlantilla)).fill(&n.ds, {{QStringLiteral("titulo"), "A&B"}});
    EXPECT_TRUE(html.contains("<h1>A&amp;B</h1>"));
    EXPECT_TRUE(html.contains("<td>A1/1.234</td><td>05/03/2026</td><td>Bar &lt;El&gt; Rincón &amp; Cía</td>"
                              "<td>1.508,50</td>"));
    EXPECT_TRUE(html.contains("<td>B1/7</td><td>06/03/2026</td><td>Hostal</td><td>12,25</td>"));
    // 1508.5 + 12.25 = 1520.75, which shows as 1.520,75 with the field format and as 1520,8 with
    // format 0.0.
    EXPECT_TRUE(html.contains("Total: 1.520,75 en 2 albaranes (1520,8)"));
    EXPECT_EQ(n.ds.recNo(), 2); // the cursor stays where it was
}

TEST(Plantilla, FueraDeLaBandaLeeLaPrimeraFilaYUnDatasetVacioNoRepite)
{
    Notas n;
    const Template t = Template::parse(
        QStringLiteral("Cliente {{NOMBRECLIENTE}}<!--FILAS-->[{{NUMERO}}]<!--/FILAS-->"));
    // Outside the band, the field reads the first row; inside, the band repeats once per row.
    EXPECT_EQ(t.fill(&n.ds), "Cliente Bar &lt;El&gt; Rincón &amp; Cía[1.234][7]");
    n.ds.emptyTable();
    // With no rows, the outside field renders empty and the band produces nothing.
    EXPECT_EQ(t.fill(&n.ds), "Cliente ");
    // A null dataset counts as zero rows.
    EXPECT_EQ(Template::parse(QStringLiteral("{{CUENTA}}")).fill(nullptr), "0");
}

TEST(Plantilla, ErroresDeLaPlantilla)
{
    Notas n;
    const struct {
        const char* texto;
        const char* error;
    } casos[] = {
        {"<!--FILAS-->x", "La banda de filas de la plantilla no está bien cerrada"},
        {"x<!--/FILAS--><!--FILAS-->", "La banda de filas de la plantilla no está bien cerrada"},
        {"<!--FILAS--><!--/FILAS--><!--FILAS--><!--/FILAS-->",
         "La plantilla tiene más de una banda de filas"},
        {"{{NUMERO", "La plantilla tiene un campo sin cerrar"},
    };
    for (const auto& c : casos) {
        try {
            Template::parse(QString::fromUtf8(c.texto));
            ADD_FAILURE() << c.texto;
        } catch (const TemplateError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error)) << c.texto;
        }
    }
    try {
        // A field name the dataset lacks must raise TemplateError naming it.
        Template::parse(QStringLiteral("<!--FILAS-->{{NOEXISTE}}<!--/FILAS-->")).fill(&n.ds);
        ADD_FAILURE();
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.message(), "Campo desconocido en la plantilla: NOEXISTE");
    }
}

// The text poppler reads back from a PDF we wrote.
QString textoPdf(const QString& pdf)
{
    QProcess p;
    // -layout keeps the column arrangement, and "-" sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // On a 30-second timeout or a non-zero exit, a marker carrying stderr is returned, so the
    // failing assertion shows why.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext falló: %1>").arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(Documento, ElPdfLlevaElNumeroYElTotalDelAlbaran)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) no está instalado";
    Notas n;
    const report::Document doc(
        Template::parse(QByteArray(kPlantilla)).fill(&n.ds, {{"TITULO", "Albaranes"}}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath("listado.pdf");
    doc.exportTo(pdf, report::ExportFormat::Pdf);
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains("A1/1.234")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("1.508,50")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Total: 1.520,75 en 2 albaranes")) << texto.toStdString();
    // The PDF must show the literal characters, so the entities escaped in the HTML were rendered
    // back to text.
    EXPECT_TRUE(texto.contains("Bar <El> Rincón & Cía")) << texto.toStdString();
}

TEST(Documento, VariasPaginasEnPdfEImagenesPorPagina)
{
    data::MemoryDataSet ds;
    ds.addField("NUMERO", data::FieldType::Integer);
    ds.open();
    // 150 paragraphs are expected to overflow a single page.
    for (int i = 1; i <= 150; ++i)
        ds.appendRecord({i});
    const report::Document doc(
        Template::parse(QStringLiteral("<!--FILAS--><p>Nota {{NUMERO}}</p><!--/FILAS-->")).fill(&ds));
    ASSERT_GT(doc.pageCount(), 1);
    QTemporaryDir dir;
    const QString png = dir.filePath("hoja.png");
    // PNG export writes one image per page; exportedFiles lists them, with the second page getting
    // a _2 suffix.
    doc.exportTo(png, report::ExportFormat::Png);
    const QStringList files = doc.exportedFiles(png, report::ExportFormat::Png);
    ASSERT_EQ(files.size(), doc.pageCount());
    EXPECT_EQ(files[1], dir.filePath("hoja_2.png"));
    for (const QString& f : files) {
        QImage img(f);
        ASSERT_FALSE(img.isNull()) << f.toStdString();
        EXPECT_EQ(img.width(), 1240); // A4 at 150 dpi
    }
    // A page with text is not blank.
    const QImage first(files[0]);
    bool ink = false;
    // Sampling every second pixel is enough to find any text ink.
    for (int y = 0; y < first.height() && !ink; y += 2)
        for (int x = 0; x < first.width() && !ink; x += 2)
            ink = first.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(ink);
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString pdf = dir.filePath("hoja.pdf");
        doc.exportTo(pdf, report::ExportFormat::Pdf);
        const QString texto = textoPdf(pdf);
        EXPECT_TRUE(texto.contains("Nota 150"));
        // pdftotext ends each page with a form feed, so their count must equal the page count.
        EXPECT_EQ(texto.count(QLatin1Char('\f')), doc.pageCount());
    }
}

TEST(Documento, TextoHtmlYOdf)
{
    Notas n;
    const report::Document doc(
        Template::parse(QByteArray(kPlantilla)).fill(&n.ds, {{"TITULO", "Albaranes"}}));
    QTemporaryDir dir;
    doc.exportTo(dir.filePath("l.txt"), report::ExportFormat::Text);
    QFile txt(dir.filePath("l.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(txt.readAll());
    // Text export begins with the heading and uses CRLF line ends.
    EXPECT_TRUE(texto.startsWith("Albaranes\r\n"));
    EXPECT_TRUE(texto.contains("1.508,50"));
    doc.exportTo(dir.filePath("l.html"), report::ExportFormat::Html);
    QFile html(dir.filePath("l.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(html.readAll()).contains("Rinc"));
    doc.exportTo(dir.filePath("l.odt"), report::ExportFormat::Odf);
    QFile odt(dir.filePath("l.odt"));
    ASSERT_TRUE(odt.open(QIODevice::ReadOnly));
    EXPECT_TRUE(odt.read(2) == "PK"); // an ODF package is a ZIP archive
    // A missing directory makes the export fail with ExportError.
    EXPECT_THROW(doc.exportTo(dir.filePath("no/existe/l.pdf"), report::ExportFormat::Pdf),
                 report::ExportError);
}

TEST(Documento, FormatosPorExtensionExacta)
{
    EXPECT_EQ(report::exportFormats()[1].format, report::ExportFormat::Pdf);
    EXPECT_EQ(report::formatForExtension("pdf"), report::ExportFormat::Pdf);
    // Extension lookup is exact and case-sensitive: "PDF" and the empty string give no format.
    EXPECT_EQ(report::formatForExtension("PDF"), std::nullopt);
    EXPECT_EQ(report::formatForExtension("jpg"), report::ExportFormat::Jpeg);
    EXPECT_EQ(report::formatForExtension(""), std::nullopt);
}

} // namespace

/*
 * Wraps a QTextDocument laid out on A4 pages and turns it into painted page images, printer
 * output, exported files and the program's own report file. The constructor fixes the page size
 * and margin once, so page(), print() and every export read the same pagination. HTML, plain text,
 * PDF and the native file are built in memory and handed to writeAtomically, which writes through
 * a QSaveFile and throws ExportError on a reported failure. ODF and image pages are written
 * directly by Qt's writers. save() and load() put a one-line header carrying the orientation in
 * front of the HTML, so a loaded report is laid out the same way again.
 */
#include "platform/report/ReportDocument.h"
#include "platform/file/GuardadoComprobado.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocumentWriter>

namespace report {

namespace {

// Layout units are 1/96 inch, so one millimetre is 96 / 25.4 ≈ 3.78 units and A4's 210 mm width
// becomes about 793.7 units.
constexpr double kUnitsPerMm = 96.0 / 25.4;
constexpr double kMarginMm = 15.0;

// Page 0 keeps the given name; later pages get their 1-based number before the suffix, so page 2
// of "/out/list.png" is "/out/list_3.png". completeBaseName keeps inner dots, so page 1 of
// "a.b.png" is "a.b_2.png".
QString pageFile(const QString& file, int page)
{
    if (page == 0)
        return file;
    const QFileInfo fi(file);
    return fi.dir().filePath(
        QStringLiteral("%1_%2.%3").arg(fi.completeBaseName()).arg(page + 1).arg(fi.suffix()));
}

// Whether the open or the write failed is left to fichero::ConfirmarGuardado; any non-empty result
// it gives is taken as the reason and thrown as ExportError together with the file name.
void writeAtomically(const QString& file, const QByteArray& bytes)
{
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly))
        out.write(bytes);
    const QString fallo = fichero::ConfirmarGuardado(out);
    if (!fallo.isEmpty())
        throw ExportError(QStringLiteral("No se ha podido escribir el fichero %1: %2").arg(file, fallo));
}

} // namespace

// Function-local static built on the first call and returned by reference, so callers may keep the
// reference and index into it.
const std::vector<ExportFormatInfo>& exportFormats()
{
    static const std::vector<ExportFormatInfo> list{
        {ExportFormat::Html, QStringLiteral("Página HTML"), QStringLiteral("html")},
        {ExportFormat::Pdf, QStringLiteral("Documento PDF"), QStringLiteral("pdf")},
        {ExportFormat::Odf, QStringLiteral("Texto ODF"), QStringLiteral("odt")},
        {ExportFormat::Text, QStringLiteral("Texto sin formato"), QStringLiteral("txt")},
        {ExportFormat::Png, QStringLiteral("Imagen PNG"), QStringLiteral("png")},
        {ExportFormat::Jpeg, QStringLiteral("Imagen JPEG"), QStringLiteral("jpg")},
    };
    return list;
}

// Linear scan with an exact, case-sensitive comparison, so "PDF" or ".pdf" give nullopt.
std::optional<ExportFormat> formatForExtension(const QString& extension)
{
    for (const ExportFormatInfo& f : exportFormats())
        if (f.extension == extension)
            return f.format;
    return std::nullopt;
}

Document::Document(const QString& html, bool landscape)
    : doc_(std::make_unique<QTextDocument>()), landscape_(landscape)
{
    doc_->setHtml(html);
    // A4 is 210 × 297 mm, about 793.7 × 1122.5 units; landscape transposes it. The 15 mm margin
    // comes to about 56.7 units on each side.
    const QSizeF a4(210 * kUnitsPerMm, 297 * kUnitsPerMm);
    doc_->setPageSize(landscape ? a4.transposed() : a4);
    doc_->setDocumentMargin(kMarginMm * kUnitsPerMm);
}

Document::~Document() = default;

int Document::pageCount() const
{
    return doc_->pageCount();
}

QSizeF Document::pageSize() const
{
    return doc_->pageSize();
}

// The image is the page size times scale, rounded to whole pixels: at 150/96, portrait A4 is about
// 1240 × 1754. The painter scales first and then shifts up by i page heights, so page i's
// rectangle, given in document coordinates, lands at the top of the image.
QImage Document::page(int i, double scale) const
{
    const QSizeF size = doc_->pageSize();
    QImage img((size * scale).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.translate(0, -i * size.height());
    doc_->drawContents(&p, QRectF(QPointF(0, i * size.height()), size));
    return img;
}

void Document::print(QPrinter& printer) const
{
    printer.setPageOrientation(landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait);
    // No printer margins, so the document's own 15 mm margin is the only one set here.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    doc_->print(&printer);
}

QStringList Document::exportedFiles(const QString& file, ExportFormat format) const
{
    if (format != ExportFormat::Png && format != ExportFormat::Jpeg)
        return {file};
    // Image formats list one name per page through pageFile, so a document with no pages yields an
    // empty list, just as exportTo then writes nothing.
    QStringList files;
    for (int i = 0; i < pageCount(); ++i)
        files << pageFile(file, i);
    return files;
}

void Document::exportTo(const QString& file, ExportFormat format) const
{
    switch (format) {
    case ExportFormat::Html:
        writeAtomically(file, doc_->toHtml().toUtf8());
        break;
    case ExportFormat::Text:
        // Line breaks become CRLF before UTF-8 encoding.
        writeAtomically(file, doc_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")).toUtf8());
        break;
    case ExportFormat::Odf: {
        QTextDocumentWriter w(file, "odf");
        // The writer reports only success or failure, so this error carries no reason, unlike the
        // ones from writeAtomically.
        if (!w.write(doc_.get()))
            throw ExportError(QStringLiteral("No se ha podido escribir el fichero %1").arg(file));
        break;
    }
    case ExportFormat::Pdf: {
        // The PDF is rendered into memory and reaches the target only through writeAtomically,
        // once rendering is done.
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&bytes);
            pdf.setCreator(QStringLiteral("Tramexa"));
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                          landscape_ ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0)));
            doc_->print(&pdf);
        }
        writeAtomically(file, bytes.data());
        break;
    }
    case ExportFormat::Png:
    case ExportFormat::Jpeg: {
        const char* kind = format == ExportFormat::Png ? "PNG" : "JPEG";
        // Each page is written straight by QImage::save rather than through writeAtomically; the
        // first failure throws, and pages already written stay on disk.
        for (int i = 0; i < pageCount(); ++i) {
            // 150 dots per inch: readable when printed, small enough to mail.
            const QImage img = page(i, 150.0 / 96.0);
            const QString name = pageFile(file, i);
            if (!img.save(name, kind))
                throw ExportError(QStringLiteral("No se ha podido escribir el fichero %1").arg(name));
        }
        break;
    }
    }
}

namespace {
// First line of the file: the kind and version, then the page orientation.
const QByteArray kNativeHeader = QByteArrayLiteral("TRAMEXA-INFORME 1");
} // namespace

const QString& Document::nativeExtension()
{
    static const QString ext = QStringLiteral("qrp");
    return ext;
}

void Document::save(const QString& file) const
{
    // One header line, kNativeHeader followed by " apaisado" or " vertical", then the document's
    // HTML in UTF-8; load accepts only this form.
    const QByteArray bytes = kNativeHeader + (landscape_ ? " apaisado" : " vertical") + "\n" +
        doc_->toHtml().toUtf8();
    writeAtomically(file, bytes);
}

std::unique_ptr<Document> Document::load(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw ExportError(QStringLiteral("No se ha podido leer el fichero %1").arg(file));
    const QByteArray bytes = f.readAll();
    const qsizetype fin = bytes.indexOf('\n');
    const QByteArray cabecera = fin < 0 ? bytes : bytes.left(fin);
    // trimmed() drops a trailing \r, so a header saved with CRLF line ends still passes. Splitting
    // on single spaces means a double space gives an empty part and fails the three-part check.
    const QList<QByteArray> partes = cabecera.trimmed().split(' ');
    if (partes.size() != 3 || partes[0] + ' ' + partes[1] != kNativeHeader ||
        (partes[2] != "apaisado" && partes[2] != "vertical"))
        throw ExportError(
            QStringLiteral("El fichero %1 no es un informe guardado por el programa").arg(file));
    // The HTML after the newline goes back through the constructor, which lays it out on A4 again
    // with the saved orientation.
    return std::make_unique<Document>(QString::fromUtf8(bytes.mid(fin + 1)), partes[2] == "apaisado");
}

} // namespace report

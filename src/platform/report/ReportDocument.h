#pragma once
// A filled listing laid out on A4 pages (15 mm margins), and what can be done with it: draw
// a page, print it, and write it as PDF, HTML, ODF text, plain text or PNG/JPEG pages.
#include "platform/error/Error.h"
#include <QImage>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;

namespace report {

enum class ExportFormat { Html, Pdf, Odf, Text, Png, Jpeg };

struct ExportFormatInfo {
    ExportFormat format;
    QString name;      // as the save dialog lists it
    QString extension; // without dot, lower case
};

// The export formats in the order the save dialog lists them: HTML, PDF, ODF text, plain
// text, PNG, JPEG (a hand-over index 2 therefore means PDF).
const std::vector<ExportFormatInfo>& exportFormats();
// The format of a file extension (without dot), compared exactly as written.
std::optional<ExportFormat> formatForExtension(const QString& extension);

class ExportError : public ::Error {
public:
    explicit ExportError(const QString& text) : ::Error(text) {}
};

class Document {
public:
    explicit Document(const QString& html, bool landscape = false);
    ~Document();

    QTextDocument& text() { return *doc_; }
    QString toPlainText() const { return doc_->toPlainText(); }
    int pageCount() const;
    // Page size in layout units (1/96 inch).
    QSizeF pageSize() const;
    // Page i (0-based) drawn on white at that scale of the layout size.
    QImage page(int i, double scale = 1.0) const;

    // Every page on the printer, with its copies and page range as set up.
    void print(QPrinter& printer) const;
    // Writes the file; pages of PNG/JPEG after the first go to name_2.png, name_3.png ...
    // Throws ExportError with the reason when the file cannot be written.
    void exportTo(const QString& file, ExportFormat format) const;
    // The files exportTo writes for that name (several for image pages).
    QStringList exportedFiles(const QString& file, ExportFormat format) const;

    // The program's own report file (extension "qrp"): the filled listing as it stands, to
    // be opened again later. save throws ExportError; load throws it too, for a file that
    // cannot be read or is not such a report.
    static const QString& nativeExtension();
    void save(const QString& file) const;
    static std::unique_ptr<Document> load(const QString& file);

private:
    std::unique_ptr<QTextDocument> doc_;
    bool landscape_;
};

} // namespace report

#pragma once
// Listing templates: the format of our own kept in the LISTADO blob of table LISTADOS.
//
// A template is UTF-8 text: an HTML body in the subset QTextDocument lays out (tables, fonts,
// colours, images by URL are not fetched), with named fields and one repeated band.
//
//   {{CAMPO}}                 value of a field of the fed dataset (names ignoring case), or of a
//                             value given by the caller, or FECHA / HORA (today, now)
//   {{CAMPO|#,##0.00}}        the same with a display format of its own (Formato.h); without one
//                             a field uses its dataset's display format
//   {{SUMA:CAMPO}}            sum of a numeric field over every row (same optional format)
//   {{CUENTA}}                number of rows
//   <!--FILAS--> ... <!--/FILAS-->
//                             the band: repeated once per row of the dataset, in its order;
//                             inside it the fields are those of that row
//
// Outside the band a field name resolves to the caller's values first, then FECHA / HORA,
// then the dataset's first row. A name that resolves to nothing is an error of the template.
// Values are HTML-escaped, so a customer's name can never change the listing's markup.
// A template without band is a plain page; more than one band, or a band that is not closed,
// is an error. An optional first line <!--PAPEL horizontal--> turns the A4 page landscape.
#include "platform/error/Error.h"
#include <QHash>
#include <QString>

namespace data {
class DataSet;
}

namespace report {

class TemplateError : public ::Error {
public:
    explicit TemplateError(const QString& text) : ::Error(text) {}
};

class Template {
public:
    // Throws TemplateError for a malformed template (band, field markers).
    static Template parse(const QByteArray& bytes);
    static Template parse(const QString& text);

    bool hasBand() const { return hasBand_; }
    bool landscape() const { return landscape_; }

    // The HTML of the listing for the rows of ds (which may be closed or empty: the band
    // then makes nothing). The cursor of ds is not moved. Throws TemplateError for a field
    // the dataset and the values do not have.
    QString fill(const data::DataSet* ds, const QHash<QString, QString>& values = {}) const;

private:
    QString head_, band_, tail_;
    bool hasBand_ = false;
    bool landscape_ = false;
};

// The text of a value with a display format, as the fields show it ("#,##0.00", "dd/mm/yyyy";
// an empty format: numbers in their shortest form with decimal comma, dates dd/MM/yyyy).
QString formatValue(const QVariant& value, const QString& format);

} // namespace report

/*
 * Fills an HTML report template from a data set and a map of extra named values. parse splits the
 * text into a head, an optional row band between <!--FILAS--> and <!--/FILAS-->, and a tail; it
 * also reads an optional leading PAPEL comment for orientation and rejects a malformed band or an
 * unclosed {{ up front. fill builds a Filler, expands the head and tail once with row -1 and
 * expands the band once per record. Each {{...}} marker becomes a record value, a sum, the record
 * count, a caller value or the current date or time, formatted by formatValue and HTML-escaped. An
 * unknown field throws TemplateError during fill.
 */
#include "platform/report/ReportTemplate.h"
#include "platform/data/DataSet.h"
#include "platform/data/Formato.h"
#include <QDateTime>
#include <QRegularExpression>

namespace report {

namespace {

// Searched case-insensitively, so <!--filas--> also opens a band.
const QString kBandStart = QStringLiteral("<!--FILAS-->");
const QString kBandEnd = QStringLiteral("<!--/FILAS-->");

// One {{...}} marker: SUMA:NAME, CUENTA or NAME, with an optional |format.
const QRegularExpression& markerPattern()
{
    // Group 1 is the name, trimmed by the lazy match and the \s* around it; group 2 is everything
    // after |, spaces included. Neither group can hold }, so {{ IMPORTE | #,##0.00 }} gives name
    // "IMPORTE" and format " #,##0.00 ".
    static const QRegularExpression re(QStringLiteral("\\{\\{\\s*([^}|]*?)\\s*(?:\\|([^}]*))?\\}\\}"));
    return re;
}

// Only these integer and floating types count as numbers; a bool or a numeric string takes
// formatValue's other branches.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

class Filler {
public:
    Filler(const data::DataSet* ds, const QHash<QString, QString>& values) : ds_(ds)
    {
        // Caller keys are upper-cased to match the upper-cased marker, so case differences on
        // either side do not matter.
        for (auto it = values.begin(); it != values.end(); ++it)
            values_.insert(it.key().toUpper(), it.value());
        // The clock is read once, so every FECHA and HORA in one fill shows the same instant.
        const QDateTime now = QDateTime::currentDateTime();
        builtins_.insert(QStringLiteral("FECHA"), now.toString(QStringLiteral("dd/MM/yyyy")));
        builtins_.insert(QStringLiteral("HORA"), now.toString(QStringLiteral("HH:mm:ss")));
    }

    // A null or inactive data set counts as zero rows, so the band then repeats zero times.
    int rows() const { return ds_ && ds_->active() ? ds_->recordCount() : 0; }

    // row -1: outside the band.
    QString expand(const QString& part, int row) const
    {
        // Only substituted values are HTML-escaped; literal template text between markers is
        // copied unchanged, so a value such as "A<B" cannot open a tag.
        QString out;
        qsizetype last = 0;
        auto it = markerPattern().globalMatch(part);
        while (it.hasNext()) {
            const auto m = it.next();
            out += part.mid(last, m.capturedStart() - last);
            out += value(m.captured(1), m.captured(2), row).toHtmlEscaped();
            last = m.capturedEnd();
        }
        out += part.mid(last);
        return out;
    }

private:
    data::Field* field(const QString& name) const { return ds_ ? ds_->findField(name) : nullptr; }

    QString formatOf(const data::Field* f, const QString& own) const
    {
        // A format written in the marker overrides the field's display format; with no field and
        // no own format, the result is empty.
        return !own.isEmpty() ? own : (f ? f->displayFormat() : QString());
    }

    // Lookup order is CUENTA, then SUMA:, then caller values and FECHA/HORA (outside the band
    // only), then a data set field. Inside the band a caller value named like a field is ignored;
    // outside it, that caller value hides the field.
    QString value(const QString& marker, const QString& format, int row) const
    {
        const QString key = marker.toUpper();
        if (key == QLatin1String("CUENTA"))
            return QString::number(rows());
        if (key.startsWith(QLatin1String("SUMA:"))) {
            const QString name = key.mid(5).trimmed();
            const data::Field* f = field(name);
            if (!f)
                throw TemplateError(QStringLiteral("Campo desconocido en la plantilla: %1").arg(name));
            double sum = 0;
            for (int r = 0; r < rows(); ++r) {
                const QVariant v = ds_->valueAt(r, f->index());
                if (v.isValid())
                    sum += v.toDouble();
            }
            // The sum is a double, so without a format it goes through FloatToStr even for an
            // integer field.
            return formatValue(sum, formatOf(f, format));
        }
        if (row < 0) {
            if (auto v = values_.constFind(key); v != values_.constEnd())
                return v.value();
            if (auto v = builtins_.constFind(key); v != builtins_.constEnd())
                return v.value();
        }
        const data::Field* f = field(key);
        if (!f)
            throw TemplateError(QStringLiteral("Campo desconocido en la plantilla: %1").arg(marker));
        // Outside the band a field reads the first record; when the data set has no records it
        // gives empty text instead of throwing.
        const int r = row < 0 ? 0 : row;
        if (r >= rows())
            return {};
        return formatValue(ds_->valueAt(r, f->index()), formatOf(f, format));
    }

    const data::DataSet* ds_;
    QHash<QString, QString> values_, builtins_;
};

} // namespace

QString formatValue(const QVariant& value, const QString& format)
{
    // Null and invalid values print as empty. Numbers use FormatFloat when a format is given;
    // otherwise floating types go through FloatToStr and integers print as plain digits, so 1234
    // stays "1234".
    if (!value.isValid() || value.isNull())
        return {};
    if (isNumber(value)) {
        if (!format.isEmpty())
            return data::FormatFloat(format, value.toDouble());
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
            return data::FloatToStr(value.toDouble());
        return QString::number(value.toLongLong());
    }
    switch (value.typeId()) {
    case QMetaType::QDate:
        // Without a format a date prints as zero-padded day/month/four-digit year; with one, it is
        // formatted as that date at midnight. A date-time always goes through FormatDateTime, even
        // with an empty format.
        return format.isEmpty() ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                : data::FormatDateTime(format, QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::QDateTime:
        return data::FormatDateTime(format, value.toDateTime());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

Template Template::parse(const QByteArray& bytes)
{
    return parse(QString::fromUtf8(bytes));
}

Template Template::parse(const QString& text)
{
    Template t;
    QString body = text;
    static const QRegularExpression paper(QStringLiteral("^\\s*<!--\\s*PAPEL\\s+(\\w+)\\s*-->"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Only a PAPEL comment at the very start, after optional whitespace, counts. Any word other
    // than "horizontal", in any case, means portrait. The comment is removed so it never reaches
    // the output.
    if (const auto m = paper.match(body); m.hasMatch()) {
        t.landscape_ = m.captured(1).compare(QLatin1String("horizontal"), Qt::CaseInsensitive) == 0;
        body.remove(0, m.capturedLength());
    }
    const qsizetype start = body.indexOf(kBandStart, 0, Qt::CaseInsensitive);
    const qsizetype end = body.indexOf(kBandEnd, 0, Qt::CaseInsensitive);
    // With neither band marker, the whole body is the head and is filled once. A lone start, a
    // lone end or an end before its start is rejected, and so is a second start or end anywhere
    // after the first.
    if (start < 0 && end < 0) {
        t.head_ = body;
    } else {
        if (start < 0 || end < start)
            throw TemplateError(QStringLiteral("La banda de filas de la plantilla no está bien cerrada"));
        if (body.indexOf(kBandStart, start + 1, Qt::CaseInsensitive) >= 0 ||
            body.indexOf(kBandEnd, end + 1, Qt::CaseInsensitive) >= 0)
            throw TemplateError(QStringLiteral("La plantilla tiene más de una banda de filas"));
        t.hasBand_ = true;
        t.head_ = body.left(start);
        // Both marker comments are left out: "H<!--FILAS-->R<!--/FILAS-->T" gives head "H", band
        // "R" and tail "T".
        t.band_ = body.mid(start + kBandStart.size(), end - start - kBandStart.size());
        t.tail_ = body.mid(end + kBandEnd.size());
    }
    // An unclosed marker would print as text: better said at once.
    for (const QString* part : {&t.head_, &t.band_, &t.tail_}) {
        QString rest = *part;
        // Removing every well-formed marker and then finding {{ catches an opener that has no
        // closing }}.
        rest.remove(markerPattern());
        if (rest.contains(QLatin1String("{{")))
            throw TemplateError(QStringLiteral("La plantilla tiene un campo sin cerrar"));
    }
    return t;
}

QString Template::fill(const data::DataSet* ds, const QHash<QString, QString>& values) const
{
    const Filler f(ds, values);
    // A fresh Filler per call, so FECHA and HORA are read at fill time. With zero rows the band is
    // never expanded, so an unknown field inside it goes unreported.
    QString out = f.expand(head_, -1);
    if (hasBand_) {
        for (int r = 0; r < f.rows(); ++r)
            out += f.expand(band_, r);
        // The tail is expanded only with a band; without one, parse leaves it empty.
        out += f.expand(tail_, -1);
    }
    return out;
}

} // namespace report

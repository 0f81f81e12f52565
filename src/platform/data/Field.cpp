#include "platform/data/Field.h"
#include "platform/fb/FbStatement.h"
#include "platform/data/DataSet.h"
#include "platform/data/Formato.h"

namespace data {

// Gives the type's name used in DataError messages; the trailing empty return is reached only by a
// value outside the enumerators.
QString fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::String:
        return QStringLiteral("texto");
    case FieldType::SmallInt:
        return QStringLiteral("entero corto");
    case FieldType::Integer:
        return QStringLiteral("entero");
    case FieldType::LargeInt:
        return QStringLiteral("entero largo");
    case FieldType::Float:
        return QStringLiteral("real");
    case FieldType::Currency:
        return QStringLiteral("moneda");
    case FieldType::Bcd:
        return QStringLiteral("decimal");
    case FieldType::Date:
        return QStringLiteral("fecha");
    case FieldType::Time:
        return QStringLiteral("hora");
    case FieldType::DateTime:
        return QStringLiteral("fecha y hora");
    case FieldType::Boolean:
        return QStringLiteral("lógico");
    case FieldType::Memo:
        return QStringLiteral("memo");
    case FieldType::Blob:
        return QStringLiteral("binario");
    }
    return {};
}

// True for the three integer types and for Float, Currency and Bcd; every other type, Boolean
// included, is not numeric.
bool isNumeric(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return true;
    default:
        return false;
    }
}

namespace {

using fb::wallClock;

// Always throws, so a branch can end with it; the message carries the value's text, the type's
// name and the field's name.
[[noreturn]] void badValue(const QVariant& v, FieldType t, const QString& field)
{
    throw DataError(QStringLiteral("\"%1\" no es un valor válido de tipo %2 para el campo %3.")
                        .arg(v.toString(), fieldTypeName(t), field));
}

// Numbers typed or read as text may use either decimal separator.
double toDouble(const QVariant& v, FieldType t, const QString& field)
{
    bool ok = false;
    double d;
    // Only text gets its comma mapped to a point: "3,75" becomes "3.75" and reads as 3.75, while
    // "1.234,5" becomes "1.234.5" and fails to parse.
    if (v.metaType().id() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.replace(u',', u'.');
        d = s.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok)
        badValue(v, t, field);
    return d;
}

qint64 toInt(const QVariant& v, FieldType t, const QString& field)
{
    const int id = v.metaType().id();
    // Doubles round half away from zero: 2.5 gives 3 and -2.5 gives -3. NaN (d != d) and
    // magnitudes past 9.2e18, just inside the qint64 range, are refused before the cast.
    if (id == QMetaType::Double || id == QMetaType::Float) {
        const double d = v.toDouble();
        if (d != d || d > 9.2e18 || d < -9.2e18)
            badValue(v, t, field);
        return qint64(d < 0 ? d - 0.5 : d + 0.5);
    }
    // A bool counts as 1 or 0.
    if (id == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    // Text must be a whole integer after trimming: "12" passes, while "12.0" fails toLongLong and
    // throws.
    const qint64 i = id == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok)
        badValue(v, t, field);
    return i;
}

QDateTime toDateTime(const QVariant& v, FieldType t, const QString& field)
{
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        // An invalid QDateTime is passed through unchanged instead of being rebuilt.
        return d.isValid() ? wallClock(d.date(), d.time()) : d;
    }
    case QMetaType::QDate:
        return wallClock(v.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is placed on the fixed date 1899-12-30.
        return wallClock(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        const struct {
            const char *date, *time;
        } formats[] = {{"dd/MM/yyyy", "HH:mm:ss"},     {"dd/MM/yyyy", "HH:mm"},    {"dd/MM/yyyy", nullptr},
                       {"yyyy-MM-dd", "HH:mm:ss.zzz"}, {"yyyy-MM-dd", "HH:mm:ss"}, {"yyyy-MM-dd", nullptr}};
        // Date and time apart: read as one local time, a time inside a spring gap would not exist.
        const qsizetype sep = s.indexOf(s.contains(u'/') ? u' ' : u'T');
        // Formats are tried in order, longest time first, so a text with hours and minutes only
        // fails HH:mm:ss and then matches HH:mm. Text containing '/' splits at a space, other text
        // at 'T'.
        for (const auto& f : formats) {
            // Once a separator is found, date-only formats are skipped, so a trailing time is
            // never silently dropped.
            if (!f.time && sep >= 0)
                continue;
            const QDate d = QDate::fromString(sep < 0 ? s : s.left(sep), QLatin1String(f.date));
            // The date-only formats take midnight as their time.
            const QTime tm = f.time ? QTime::fromString(s.mid(sep + 1), QLatin1String(f.time)) : QTime(0, 0);
            if (d.isValid() && tm.isValid())
                return wallClock(d, tm);
        }
        break;
    }
    default:
        break;
    }
    // Reached for types with no date conversion and for text that no format matched.
    badValue(v, t, field);
}

} // namespace

QVariant coerce(const QVariant& v, FieldType t, const QString& field)
{
    // Null or invalid input yields an invalid QVariant for every type before any conversion, so a
    // null never throws.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
        // Bytes are read as Latin-1, one character per byte; the Blob case below does the reverse.
        if (v.metaType().id() == QMetaType::QByteArray)
            return QString::fromLatin1(v.toByteArray());
        return v.toString();
    case FieldType::SmallInt: {
        const qint64 i = toInt(v, t, field);
        // The range is checked after conversion: 40000 passes toInt but throws here for SmallInt.
        if (i < -32768 || i > 32767)
            badValue(v, t, field);
        return int(i);
    }
    case FieldType::Integer: {
        const qint64 i = toInt(v, t, field);
        // Same check against the 32-bit range; "3000000000" converts but throws here.
        if (i < INT32_MIN || i > INT32_MAX)
            badValue(v, t, field);
        return int(i);
    }
    case FieldType::LargeInt:
        return QVariant(qlonglong(toInt(v, t, field)));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        return toDouble(v, t, field);
    case FieldType::Date:
        return toDateTime(v, t, field).date();
    case FieldType::Time:
        // A QTime is kept as it is; anything else goes through toDateTime and keeps only its time.
        return v.metaType().id() == QMetaType::QTime ? v.toTime() : toDateTime(v, t, field).time();
    case FieldType::DateTime:
        return toDateTime(v, t, field);
    case FieldType::Boolean:
        // Text accepts TRUE, 1, S, SI, SÍ and FALSE, 0, N, NO or blank, compared after trimming
        // and upper-casing; any other text throws. Values that are not text fall to
        // QVariant::toBool.
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toUpper();
            if (s == u"TRUE" || s == u"1" || s == u"S" || s == u"SI" || s == QStringLiteral("SÍ"))
                return true;
            if (s == u"FALSE" || s == u"0" || s == u"N" || s == u"NO" || s.isEmpty())
                return false;
            badValue(v, t, field);
        }
        return v.toBool();
    case FieldType::Blob:
        if (v.metaType().id() == QMetaType::QString)
            return v.toString().toLatin1();
        return v.toByteArray();
    }
    // Reached only for a type outside the enumerators; v is returned unchanged.
    return v;
}

Field::Field(DataSet* owner, const QString& name, FieldType type, int size, FieldKind kind, int index)
    : owner_(owner), name_(name), type_(type), size_(size), kind_(kind), index_(index)
{
}

// Only stores the three field names and the dataset; nothing is checked or looked up here.
void Field::setLookup(const QString& keyField, DataSet* lookupDataSet, const QString& lookupKeyField,
                      const QString& lookupResultField)
{
    keyField_ = keyField;
    lookupDataSet_ = lookupDataSet;
    lookupKeyField_ = lookupKeyField;
    lookupResultField_ = lookupResultField;
}

QVariant Field::value() const
{
    // The owning DataSet decides which row, or edit buffer, this value comes from.
    return owner_->currentValue(*this);
}

QString Field::textOf(const QVariant& v, bool display) const
{
    // Null renders as empty text for every type.
    if (!v.isValid())
        return {};
    switch (type_) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        // With display and a format, floats go through FormatFloat; otherwise they go through
        // FloatToStr, both with comma decimals.
        return display && !displayFormat_.isEmpty() ? FormatFloat(displayFormat_, v.toDouble())
                                                    : FloatToStr(v.toDouble());
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        // Integers also format as doubles, so "#,##0" shows 1234 as "1.234"; without a format they
        // are plain digits.
        return display && !displayFormat_.isEmpty() ? FormatFloat(displayFormat_, v.toDouble())
                                                    : QString::number(v.toLongLong());
    case FieldType::Date:
        // Without display the empty format gives dd/MM/yyyy, and because the time is midnight no
        // time is appended.
        return FormatDateTime(display ? displayFormat_ : QString(), wallClock(v.toDate(), QTime(0, 0)));
    case FieldType::Time:
        return display && !displayFormat_.isEmpty()
            ? FormatDateTime(displayFormat_, wallClock(QDate(1899, 12, 30), v.toTime()))
            : v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case FieldType::DateTime:
        return FormatDateTime(display ? displayFormat_ : QString(), v.toDateTime());
    case FieldType::Boolean:
        // Booleans ignore the display format.
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        // When displayed, blobs show a placeholder; otherwise they give their bytes as Latin-1
        // text, the inverse of coerce.
        return display ? QStringLiteral("(BLOB)") : QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::asString() const
{
    return textOf(value(), false);
}
QString Field::displayText() const
{
    return textOf(value(), true);
}

int Field::asInteger() const
{
    const QVariant v = value();
    // Goes through LargeInt coercion, so a double rounds half away from zero and text must be
    // integer digits; the 64-bit result is then narrowed to int.
    return v.isValid() ? int(coerce(v, FieldType::LargeInt, name_).toLongLong()) : 0;
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    return v.isValid() ? coerce(v, FieldType::LargeInt, name_).toLongLong() : 0;
}

double Field::asFloat() const
{
    const QVariant v = value();
    return v.isValid() ? coerce(v, FieldType::Float, name_).toDouble() : 0.0;
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    // Null is false, and text that is not recognised throws DataError.
    return v.isValid() && coerce(v, FieldType::Boolean, name_).toBool();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    return v.isValid() ? coerce(v, FieldType::DateTime, name_).toDateTime() : QDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    return v.isValid() ? coerce(v, FieldType::Blob, name_).toByteArray() : QByteArray();
}

void Field::setValue(const QVariant& v)
{
    // Conversion, state checks and storage are left to the owning DataSet.
    owner_->setCurrentValue(*this, v);
}

} // namespace data

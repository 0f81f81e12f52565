/*
 * Renders numbers and date-times as text with comma decimals and point thousands, whatever the
 * locale. FormatFloat splits a format into ';' sections and picks the positive, negative or zero
 * section. formatSection then parses that section into a literal prefix, a digit pattern and a
 * suffix, and builds the digits from QString::number. FormatDateTime reads its format as runs of
 * one repeated letter, writing each run as a padded number or a fixed day or month name. Both fall
 * back to plain forms when the format is empty.
 */
#include "platform/data/Formato.h"
#include <QStringList>
#include <cmath>

namespace data {

namespace {

// Splits a format into its ';' sections, quotes kept as they are.
QStringList sections(const QString& format)
{
    // A ';' inside quotes does not split: "0.00;'a;b'" yields two sections. Quotes stay in each
    // section for formatSection to read.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#';
}

QString formatSection(const QString& section, double value, bool minus)
{
    // Literal text before and after the number, and the number's own pattern.
    QString prefix, suffix, pattern;
    int stage = 0; // 0 prefix, 1 pattern, 2 suffix
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (stage == 0 ? prefix : suffix) += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            // A quote ends the pattern; quoted text goes to the prefix before the pattern and to
            // the suffix after it.
            if (stage == 1)
                stage = 2;
            continue;
        }
        // Stage 0 lasts until the first '0' or '#', so a ',' or '.' before it is literal prefix;
        // stage 1 keeps taking '0', '#', ',' and '.', and the first other character moves to the
        // suffix.
        const bool numeric = isPlaceholder(c) || c == u',' || c == u'.';
        if (stage == 0 && isPlaceholder(c))
            stage = 1;
        if (stage == 1 && !numeric)
            stage = 2;
        if (stage == 2 && isPlaceholder(c)) { // digits after literal text: keep it simple
            pattern += c;
            continue;
        }
        (stage == 0 ? prefix : stage == 1 ? pattern : suffix) += c;
    }
    // A section without placeholders is pure literal text, as in an empty quoted zero section.
    if (pattern.isEmpty())
        return prefix + suffix;

    const int point = pattern.indexOf(u'.');
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString decPart = point < 0 ? QString() : pattern.mid(point + 1);
    const bool grouping = intPart.contains(u',');
    int minInt = 0;
    // Digits from the first '0' onward are mandatory: "#,##0" gives minInt 1, and "00" gives 2.
    const int firstZero = intPart.indexOf(u'0');
    if (firstZero >= 0)
        for (int i = firstZero; i < intPart.size(); ++i)
            if (isPlaceholder(intPart[i]))
                ++minInt;
    int maxDec = 0, minDec = 0;
    bool inZeros = true;
    // Leading decimal '0's are mandatory and every placeholder counts toward the maximum: "0.0#"
    // gives minDec 1 and maxDec 2, so 2.5 shows "2,5" and 2.567 shows "2,57".
    for (QChar c : decPart) {
        if (!isPlaceholder(c))
            continue;
        ++maxDec;
        if (c == u'0' && inZeros)
            ++minDec;
        else
            inZeros = false;
    }

    // Rounds to maxDec digits, then drops trailing zeros beyond minDec. With "#,##0.00", 1234.5
    // gives "1234.50", keeps both decimals and groups into "1.234,50".
    QString text = QString::number(std::fabs(value), 'f', maxDec);
    QString ints = text, decs;
    if (maxDec > 0) {
        const int p = text.indexOf(u'.');
        ints = text.left(p);
        decs = text.mid(p + 1);
        while (decs.size() > minDec && decs.endsWith(u'0'))
            decs.chop(1);
    }
    // With no mandatory integer digit, a zero integer part is dropped: "#.00" shows 0.5 as ",50".
    if (ints == u"0" && minInt == 0)
        ints.clear();
    while (ints.size() < minInt)
        ints.prepend(u'0');
    if (grouping)
        for (int i = ints.size() - 3; i > 0; i -= 3)
            ints.insert(i, u'.');
    QString number = ints;
    if (!decs.isEmpty())
        number += u',' + decs;
    // The check strips points and zeros from the digits after number was built, so a negative that
    // rounds to zero, such as -0.001 under "0.00", prints "0,00" without a sign.
    const bool isZero = ints.remove(u'.').remove(u'0').isEmpty() && QString(decs).remove(u'0').isEmpty();
    if (minus && !isZero)
        number.prepend(u'-');
    return prefix + number + suffix;
}

const char* const kDiasCortos[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
const char* const kDias[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};
const char* const kMesesCortos[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                    "jul", "ago", "sep", "oct", "nov", "dic"};
const char* const kMeses[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                              "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};

// Left-pads with zeros; a longer number is not cut.
QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, u'0');
}

} // namespace

QString FloatToStr(double value)
{
    // Up to 15 significant digits; the 'g' form switches to exponent notation for very large or
    // very small values.
    QString s = QString::number(value, 'g', 15);
    s.replace(u'.', u',');
    return s;
}

QString FormatFloat(const QString& format, double value)
{
    if (format.isEmpty())
        return FloatToStr(value);
    const QStringList s = sections(format);
    // A non-empty negative section is formatted from the absolute value with no sign, so its own
    // literals supply any '-'. An empty or missing second section falls back to the first, which
    // then prefixes '-'.
    if (value < 0 && s.size() >= 2 && !s[1].isEmpty())
        return formatSection(s[1], value, false);
    // The zero section is used only when the value is exactly 0.
    if (value == 0 && s.size() >= 3 && !s[2].isEmpty())
        return formatSection(s[2], value, false);
    return formatSection(s[0], value, value < 0);
}

QString FormatDateTime(const QString& format, const QDateTime& value)
{
    if (!value.isValid())
        return {};
    const QDate d = value.date();
    const QTime t = value.time();
    if (format.isEmpty()) {
        QString s = d.toString(QStringLiteral("dd/MM/yyyy"));
        if (t != QTime(0, 0))
            s += u' ' + t.toString(QStringLiteral("HH:mm:ss"));
        return s;
    }
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'"' || c == u'\'') {
            // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
            // format.
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const QChar l = c.toLower();
        // Letters group into runs regardless of case, so "dd" and "DD" are both one token of
        // length 2.
        int n = 1;
        while (i + n < format.size() && format[i + n].toLower() == l)
            ++n;
        switch (l.unicode()) {
        case 'd':
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += pad(d.day(), 2);
            else if (n == 3)
                out += QString::fromUtf8(kDiasCortos[d.dayOfWeek() - 1]);
            else
                out += QString::fromUtf8(kDias[d.dayOfWeek() - 1]);
            break;
        case 'm':
            // An m run of one or two letters means minutes only right after an h token: "hh:mm"
            // gives minutes, while "dd/mm" gives the month.
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += pad(d.month(), 2);
            else if (n == 3)
                out += QString::fromUtf8(kMesesCortos[d.month() - 1]);
            else
                out += QString::fromUtf8(kMeses[d.month() - 1]);
            break;
        case 'y':
            // One or two y's give the last two digits of the year; three or more give four.
            out += n <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            break;
        case 'h':
            out += n == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            break;
        case 'n':
            out += n == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            break;
        case 's':
            out += n == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            break;
        case 'z':
            out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            break;
        case 'c':
            // c inserts the default date-time text of the empty format.
            out += FormatDateTime({}, value);
            break;
        default:
            // Any other run, separators included, is copied as written.
            out += QString(n, c);
        }
        // afterHour survives only ':' or ' ' tokens that follow an h, so "hh:mm" and "hh mm" read
        // minutes, while any other token in between resets it.
        afterHour = (l == u'h') || (afterHour && (l == u':' || l == u' '));
        i += n;
    }
    return out;
}

} // namespace data

/*
 * Writes and reads table files: XML DATAPACKET documents holding a field list and one ROW element
 * per row, whose attributes carry the non-null values. writePacket refuses anything the reader
 * would reject, then emits ISO-8859-1 text with character references for the rest, and
 * writePacketFile stores it through QSaveFile. Reading finds the encoding and parses with pugixml,
 * leaving entities to decodeText except in UTF-16. RowReader checks the head and hands each
 * converted row to a PacketSink. Large inputs are parsed in pieces of whole rows, first from the
 * disk and then from memory, and any doubt falls back to a single whole-document parse.
 */
#include "platform/data/DataPacket.h"
#include "platform/file/GuardadoComprobado.h"
#include "platform/fb/FbStatement.h"
#include "platform/data/ZonaHoraria.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <unordered_map>

namespace data {

namespace {

// --- names -------------------------------------------------------------------------------

bool nameStart(char16_t c)
{
    // The XML name-start characters below U+D800: ASCII letters, '_' and the letters from U+00C0
    // on, leaving out U+00D7 and U+00F7.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || (c >= 0xC0 && c <= 0xD6) ||
        (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c < 0xD800);
}

bool nameChar(char16_t c)
{
    // Characters after the first may also be digits, '.', '-' or U+00B7.
    return nameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == 0xB7;
}

// --- writing -----------------------------------------------------------------------------

// Latin-1 bytes of an attribute value; what Latin-1 cannot hold goes as a reference.
void appendEscaped(std::string& out, const QString& s)
{
    // Works on UTF-16 units. Markup characters and both line breaks become entities, because XML
    // attribute-value normalisation would turn a raw line break into a space.
    const char16_t* p = reinterpret_cast<const char16_t*>(s.utf16());
    const char16_t* end = p + s.size();
    for (; p < end; ++p) {
        char32_t c = *p;
        switch (c) {
        case u'&':
            out += "&amp;";
            continue;
        case u'<':
            out += "&lt;";
            continue;
        case u'>':
            out += "&gt;";
            continue;
        case u'"':
            out += "&quot;";
            continue;
        case u'\'':
            out += "&apos;";
            continue;
        case u'\r':
            out += "&#013;";
            continue;
        case u'\n':
            out += "&#010;";
            continue;
        default:
            break;
        }
        // Printable code points below 0x100 go out as their single Latin-1 byte, matching the
        // ISO-8859-1 prologue; tab and other controls fall through to a reference, so a tab
        // becomes "&#9;".
        if (c >= 0x20 && c < 0x100) {
            out += char(c);
            continue;
        }
        // A high surrogate followed by a low one becomes one code point, so U+1F600 is written as
        // "&#128512;" and not as two references the reader would refuse; writePacket has already
        // refused lone surrogates in text.
        if (c >= 0xD800 && c < 0xDC00 && p + 1 < end && p[1] >= 0xDC00 && p[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        char buf[16];
        // The decimal digits of the code point; 16 bytes hold the largest, 1114111.
        const auto r = std::to_chars(buf, buf + sizeof buf, unsigned(c));
        out += "&#";
        out.append(buf, r.ptr);
        out += ';';
    }
}

void appendInt(std::string& out, qint64 v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Shortest decimal form that reads back to the same double, never with an exponent.
void appendDouble(std::string& out, double v)
{
    char buf[400];
    // Fixed format with no precision gives the shortest digits that read back exactly, with no
    // exponent, so 1e20 is written as "100000000000000000000"; 400 bytes hold the longest finite
    // double, which has 309 integer digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    out.append(buf, r.ptr);
}

// Writes exactly `width` digits, zero-padded on the left, so month 3 at width 2 gives "03"; digits
// beyond the width are dropped, and unstorable keeps years to four digits.
void appendDigits(std::string& out, int v, int width)
{
    char buf[12];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = char('0' + v % 10);
        v /= 10;
    }
    out.append(buf, size_t(width));
}

void appendDate(std::string& out, const QDate& d)
{
    appendDigits(out, d.year(), 4);
    appendDigits(out, d.month(), 2);
    appendDigits(out, d.day(), 2);
}

void appendTime(std::string& out, const QTime& t)
{
    // hh:mm:ss followed by three millisecond digits with no separator; parseTime reads this form
    // as well as the one with a '.'.
    appendDigits(out, t.hour(), 2);
    out += ':';
    appendDigits(out, t.minute(), 2);
    out += ':';
    appendDigits(out, t.second(), 2);
    appendDigits(out, t.msec(), 3);
}

const char* typeAttributes(const PacketField& f, std::string& extra)
{
    switch (f.type) {
    case FieldType::String:
        // The reader refuses a string field without a positive width, so an unsized one is
        // declared as 1.
        extra = " WIDTH=\"" + std::to_string(f.size > 0 ? f.size : 1) + '"';
        return "string";
    case FieldType::SmallInt:
        return "i2";
    case FieldType::Integer:
        return "i4";
    case FieldType::LargeInt:
        return "i8";
    case FieldType::Float:
        return "r8";
    case FieldType::Currency:
        extra = " SUBTYPE=\"Money\"";
        return "r8";
    case FieldType::Bcd:
        // A Bcd field without a size is declared 18 digits wide; its decimals, checked by
        // writePacket to be 0 to 64, are written as stored.
        extra = " WIDTH=\"" + std::to_string(f.size > 0 ? f.size : 18) + "\" DECIMALS=\"" +
            std::to_string(f.decimals) + '"';
        return "fixed";
    case FieldType::Date:
        return "date";
    case FieldType::Time:
        return "time";
    case FieldType::DateTime:
        return "dateTime";
    case FieldType::Boolean:
        return "boolean";
    case FieldType::Memo:
        // Memo and Blob share the bin.hex type, and typeFromPacket tells them apart by the
        // subtype.
        extra = " SUBTYPE=\"Text\"";
        return "bin.hex";
    case FieldType::Blob:
        extra = " SUBTYPE=\"Binary\"";
        return "bin.hex";
    }
    return "string";
}

void appendValue(std::string& out, const PacketField& f, const QVariant& v)
{
    // Memo falls to the default and is written as escaped text, while Blob bytes go out as base64;
    // a date-time is yyyymmdd, 'T', then the time.
    switch (f.type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        appendInt(out, v.toLongLong());
        break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
        appendDouble(out, v.toDouble());
        break;
    case FieldType::Date:
        appendDate(out, v.toDate());
        break;
    case FieldType::Time:
        appendTime(out, v.toTime());
        break;
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        appendDate(out, dt.date());
        out += 'T';
        appendTime(out, dt.time());
        break;
    }
    case FieldType::Boolean:
        out += v.toBool() ? "TRUE" : "FALSE";
        break;
    case FieldType::Blob: {
        const QByteArray b64 = v.toByteArray().toBase64();
        out.append(b64.constData(), size_t(b64.size()));
        break;
    }
    default:
        appendEscaped(out, v.toString());
    }
}

// Why a value cannot travel in a table file (the reader would refuse the whole file), or
// empty when it can.
QString unstorable(const PacketField& f, const QVariant& v)
{
    // A year below 1 or above 9999 would not fit the four digits appendDate writes.
    auto badDate = [](const QDate& d) { return !d.isValid() || d.year() < 1 || d.year() > 9999; };
    switch (f.type) {
    case FieldType::String:
    case FieldType::Memo: {
        const QString s = v.toString();
        // Scans UTF-16 units. NUL cannot be written even as a reference, a proper surrogate pair
        // is skipped as one character, and any other surrogate is reported with its upper-case hex
        // code, such as "U+D83D".
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (c == 0)
                return QStringLiteral("el carácter nulo (U+0000)");
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            if (c >= 0xD800 && c < 0xE000)
                return QStringLiteral("un carácter UTF-16 suelto (U+%1)")
                    .arg(unsigned(c), 4, 16, QLatin1Char('0'))
                    .toUpper();
        }
        return {};
    }
    case FieldType::SmallInt:
    case FieldType::Integer: {
        const qint64 i = v.toLongLong();
        // SmallInt and Integer must fit 16 and 32 bits, the ranges convert accepts on reading;
        // LargeInt and the remaining types have no check.
        const qint64 lo = f.type == FieldType::SmallInt ? -32768 : INT32_MIN;
        const qint64 hi = f.type == FieldType::SmallInt ? 32767 : INT32_MAX;
        if (i < lo || i > hi)
            return QStringLiteral("el número %1, fuera del tipo %2").arg(i).arg(fieldTypeName(f.type));
        return {};
    }
    case FieldType::Date:
        if (badDate(v.toDate()))
            return QStringLiteral("una fecha fuera de los años 1 a 9999");
        return {};
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid() || badDate(dt.date()))
            return QStringLiteral("una fecha fuera de los años 1 a 9999");
        return {};
    }
    case FieldType::Time:
        if (!v.toTime().isValid())
            return QStringLiteral("una hora no válida");
        return {};
    default:
        return {};
    }
}

// --- reading -----------------------------------------------------------------------------

[[noreturn]] void fail(const QString& source, const QString& what)
{
    // Every read error ends here, and the message names the source and what is wrong.
    throw DataError(QStringLiteral("El fichero de tabla \"%1\" no es válido: %2.").arg(source, what));
}

QString parseStatusText(pugi::xml_parse_status s)
{
    switch (s) {
    case pugi::status_out_of_memory:
        return QStringLiteral("no hay memoria suficiente para leerlo");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("tiene una etiqueta no reconocible");
    case pugi::status_bad_pi:
        return QStringLiteral("tiene una declaración o instrucción dañada");
    case pugi::status_bad_comment:
        return QStringLiteral("tiene un comentario dañado");
    case pugi::status_bad_cdata:
        return QStringLiteral("tiene una sección CDATA dañada");
    case pugi::status_bad_doctype:
        return QStringLiteral("tiene una declaración de tipo dañada");
    case pugi::status_bad_pcdata:
        return QStringLiteral("tiene texto dañado");
    case pugi::status_bad_start_element:
        return QStringLiteral("tiene una etiqueta de apertura dañada");
    case pugi::status_bad_attribute:
        return QStringLiteral("tiene un atributo dañado");
    case pugi::status_bad_end_element:
        return QStringLiteral("tiene una etiqueta de cierre dañada");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("tiene etiquetas que no cierran o está cortado");
    case pugi::status_no_document_element:
        return QStringLiteral("está vacío o no contiene ningún elemento");
    default:
        return QStringLiteral("no es un documento XML");
    }
}

// The length of the well-formed UTF-8 sequence at p (1 for ASCII), or 0: no overlong forms,
// no surrogates, nothing above U+10FFFF, which fromUtf8 would turn into U+FFFD without a word.
size_t utf8Sequence(const unsigned char* p, size_t n)
{
    // Lead bytes C2 to DF start two-byte sequences, since C0 and C1 would be overlong. E0 and F0
    // raise the second byte's floor against overlong forms, ED lowers its ceiling to exclude
    // surrogates, and F4 lowers it to stay within U+10FFFF; F5 and above are refused.
    const unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // The second byte has its own limits, and the rest need only be continuation bytes 80 to BF; a
    // sequence cut off by the end of the buffer fails.
    if (len > n || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t k = 2; k < len; ++k)
        if ((p[k] & 0xC0) != 0x80)
            return 0;
    return len;
}

bool validUtf8(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t len = utf8Sequence(p + i, n - i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

// Whether a file that names no encoding and is not UTF-8 is plainly Latin-1: no byte from 0x80
// to 0x9F (controls in Latin-1, but the second byte of most accented capitals in UTF-8 and the
// euro sign and quotes of windows-1252), and more bytes above 0x7F outside UTF-8 sequences
// than such sequences (else it is UTF-8 with stray bytes, whose every accent would change).
bool plainlyLatin1(const unsigned char* p, size_t n)
{
    size_t sequences = 0, stray = 0;
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        // A lead byte 80 to 9F decides against Latin-1 at once; continuation bytes inside a valid
        // sequence are consumed with it and never reach this test.
        if (p[i] < 0xA0)
            return false;
        const size_t len = utf8Sequence(p + i, n - i);
        if (len == 0) {
            ++stray;
            ++i;
        } else {
            ++sequences;
            i += len;
        }
    }
    // Ties go against Latin-1, so one valid UTF-8 accent and one stray byte leave the file
    // undecided and refused.
    return stray > sequences;
}

// How the parser's bytes are text. The reader leaves entities to decodeText, so that a
// one-byte file needs no conversion to UTF-8 before parsing (UTF-16 files are decoded by
// pugixml, entities included).
enum class Bytes { Utf8, Latin1, Cp1252, Decoded };

// windows-1252 from 0x80 to 0x9F; the five bytes it leaves unassigned keep their Latin-1
// controls, as Windows itself converts them.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString plainText(const char* p, size_t n, Bytes b)
{
    // Latin-1 maps each byte to the code point of the same value; windows-1252 then replaces 80 to
    // 9F from the table.
    if (b == Bytes::Latin1)
        return QString::fromLatin1(p, qsizetype(n));
    if (b == Bytes::Cp1252) {
        QString out = QString::fromLatin1(p, qsizetype(n));
        for (QChar& c : out)
            if (c.unicode() >= 0x80 && c.unicode() < 0xA0)
                c = QChar(kCp1252[c.unicode() - 0x80]);
        return out;
    }
    // fromUtf8 drops a leading byte-order mark, which inside a value is a character like any
    // other (and every piece between two references starts a new call).
    QString out;
    // Each leading EF BB BF triple is added as U+FEFF by hand, because fromUtf8 would drop the
    // first.
    for (; n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0; p += 3, n -= 3)
        out += QChar(QChar::ByteOrderMark);
    if (out.isEmpty())
        return QString::fromUtf8(p, qsizetype(n));
    return out + QString::fromUtf8(p, qsizetype(n));
}

// Text of an attribute value with its entities (&amp; &lt; &gt; &quot; &apos; &#N; &#xH;).
bool decodeText(const char* p, size_t n, Bytes b, QString& out)
{
    // UTF-16 input was already decoded by pugixml, and text without '&' holds no entity, so both
    // skip the entity scan.
    if (b == Bytes::Decoded || !std::memchr(p, '&', n)) {
        out = plainText(p, n, b);
        return true;
    }
    out.clear();
    out.reserve(qsizetype(n));
    const char* end = p + n;
    while (p < end) {
        const char* a = static_cast<const char*>(std::memchr(p, '&', size_t(end - p)));
        if (!a) {
            out += plainText(p, size_t(end - p), b);
            break;
        }
        out += plainText(p, size_t(a - p), b);
        // The ';' is looked for within 12 bytes of the '&', enough for the longest reference,
        // "&#x10FFFF;" or "&#1114111;"; an '&' without a ';' in that span fails the value.
        const char* semi = static_cast<const char*>(
            std::memchr(a, ';', size_t(std::min<ptrdiff_t>(end - a, 12))));
        if (!semi)
            return false;
        const std::string_view e(a + 1, size_t(semi - a - 1));
        if (e == "amp")
            out += u'&';
        else if (e == "lt")
            out += u'<';
        else if (e == "gt")
            out += u'>';
        else if (e == "quot")
            out += u'"';
        else if (e == "apos")
            out += u'\'';
        else if (e.size() >= 2 && e[0] == '#') {
            const bool hex = e[1] == 'x' || e[1] == 'X';
            const char* first = e.data() + (hex ? 2 : 1);
            unsigned code = 0;
            const auto r = std::from_chars(first, e.data() + e.size(), code, hex ? 16 : 10);
            // The number must fill the whole reference with at least one digit and name a code
            // point no higher than U+10FFFF that is neither NUL nor a surrogate: "&#65;" gives
            // 'A', while "&#x;" and "&#0;" fail.
            if (r.ec != std::errc() || r.ptr != e.data() + e.size() || first == r.ptr || code == 0 ||
                code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
                return false;
            // Not fromUcs4, which would drop U+FEFF as a byte-order mark.
            if (QChar::requiresSurrogates(code)) {
                // A code point above U+FFFF is stored as its surrogate pair.
                out += QChar(QChar::highSurrogate(code));
                out += QChar(QChar::lowSurrogate(code));
            } else {
                out += QChar(char16_t(code));
            }
        } else {
            // Any other named entity fails the value.
            return false;
        }
        p = semi + 1;
    }
    return true;
}

QByteArray rawText(const QString& s, Bytes b)
{
    // The reverse of plainText: the bytes a decoded attribute name has in the parser's buffer, so
    // that row attributes can be matched byte for byte.
    if (b == Bytes::Latin1)
        return s.toLatin1();
    if (b != Bytes::Cp1252)
        return s.toUtf8();
    QByteArray out = s.toLatin1();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80 || (c >= 0xA0 && c < 0x100))
            continue;
        // Characters outside Latin-1 are looked up in the windows-1252 table and written as that
        // byte.
        const char16_t* at = std::find(std::begin(kCp1252), std::end(kCp1252), c);
        // A character the file cannot hold names no row attribute.
        out[i] = at == std::end(kCp1252) ? '\0' : char(0x80 + (at - std::begin(kCp1252)));
    }
    return out;
}

// Encoding named by the mark or the prologue, or found from the bytes when neither names one
// (`guessed` then set).
Bytes encodingOf(const char* data, size_t size, const QString& source, bool* guessed = nullptr)
{
    // Precedence: a UTF-16 mark, then a UTF-8 mark, then the prologue's declaration, then a guess
    // from the bytes.
    if (guessed)
        *guessed = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    if (size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return Bytes::Decoded; // UTF-16 with its mark
    // The mark says how the bytes were written, whatever the prologue then declares.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        if (!validUtf8(bytes, size))
            fail(source, QStringLiteral("empieza con la marca de UTF-8 pero sus bytes no lo son"));
        return Bytes::Utf8;
    }
    const std::string_view all(data, size);
    // The declaration is searched only up to "?>", or within the first 200 bytes when that is
    // missing; the name is the text between the first pair of matching quotes after "encoding".
    if (all.substr(0, 5) == "<?xml") {
        const size_t endDecl = all.find("?>");
        const std::string_view decl = all.substr(
            0, endDecl == std::string_view::npos ? std::min<size_t>(size, 200) : endDecl);
        const size_t e = decl.find("encoding");
        if (e != std::string_view::npos) {
            size_t q = decl.find_first_of("\"'", e);
            if (q != std::string_view::npos) {
                const size_t q2 = decl.find(decl[q], q + 1);
                if (q2 != std::string_view::npos) {
                    const QString declared = QString::fromLatin1(decl.substr(q + 1, q2 - q - 1));
                    const QString enc = declared.toLower();
                    // Names compare in lower case. A declared UTF-8 must be valid throughout, and
                    // a name other than the listed UTF-8, windows-1252, Latin-1 and ASCII
                    // spellings refuses the file.
                    if (enc == u"utf-8" || enc == u"utf8") {
                        if (!validUtf8(bytes, size))
                            fail(source, QStringLiteral("declara UTF-8 pero sus bytes no lo son"));
                        return Bytes::Utf8;
                    }
                    if (enc == u"windows-1252" || enc == u"cp1252")
                        return Bytes::Cp1252;
                    if (enc == u"iso-8859-1" || enc == u"iso8859-1" || enc == u"latin1" ||
                        enc == u"latin-1" || enc == u"iso_8859-1" || enc == u"us-ascii" || enc == u"ascii")
                        return Bytes::Latin1;
                    fail(source,
                         QStringLiteral("declara la codificación \"%1\", que no se admite").arg(declared));
                }
            }
        }
    }
    if (guessed)
        *guessed = true;
    // With no declaration, valid UTF-8 wins over Latin-1, since pure ASCII passes both; fail never
    // returns, so no value follows it.
    if (validUtf8(bytes, size))
        return Bytes::Utf8;
    if (plainlyLatin1(bytes, size))
        return Bytes::Latin1;
    fail(source, QStringLiteral("no declara su codificación y sus bytes no son UTF-8 ni claramente Latin-1"));
}

// A field's definition together with its attribute name as raw file bytes.
struct ReadField {
    PacketField def;
    std::string attr;
};

FieldType typeFromPacket(const QString& source, const char* type, const char* subtype, const QString& name,
                         int& width, int& decimals)
{
    const std::string_view t(type);
    const std::string_view st(subtype);
    // string.uni widths count the bytes of two-byte characters and are halved, rounding up, so 7
    // gives 4.
    if (t == "string" || t == "string.uni") {
        if (width <= 0)
            fail(source, QStringLiteral("el campo %1 de tipo texto no tiene anchura").arg(name));
        if (t == "string.uni")
            width = width / 2 + width % 2; // bytes to characters, without overflowing at INT_MAX
        return FieldType::String;
    }
    // Each integer type maps to the smallest type that holds it, so ui2 becomes Integer and ui4
    // LargeInt; a ui8 value beyond the signed 64-bit range fails in convert.
    if (t == "i1" || t == "ui1" || t == "i2")
        return FieldType::SmallInt;
    if (t == "ui2" || t == "i4")
        return FieldType::Integer;
    if (t == "ui4" || t == "i8" || t == "ui8")
        return FieldType::LargeInt;
    // r4 and r8 are both read as double, and the Money subtype marks Currency.
    if (t == "r8" || t == "r4")
        return st == "Money" ? FieldType::Currency : FieldType::Float;
    if (t == "fixed" || t == "fixedFMT")
        return FieldType::Bcd;
    if (t == "date")
        return FieldType::Date;
    if (t == "time")
        return FieldType::Time;
    if (t == "dateTime" || t == "SQLdateTime")
        return FieldType::DateTime;
    if (t == "boolean")
        return FieldType::Boolean;
    if (t == "bin.hex")
        return st == "Text" || st == "WideText" || st == "HMemo" ? FieldType::Memo : FieldType::Blob;
    if (t == "nested")
        fail(source, QStringLiteral("el campo %1 es una tabla anidada, que no se admite").arg(name));
    fail(source,
         QStringLiteral("el campo %1 tiene el tipo desconocido \"%2\"").arg(name, QString::fromUtf8(type)));
}

bool digits(const char* p, int n, int& out)
{
    // Exactly n digits with no sign; callers ensure n characters are there.
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v = v * 10 + (p[i] - '0');
    }
    out = v;
    return true;
}

bool parseDate(const char* p, size_t n, QDate& d)
{
    int y, m, dd;
    // The first eight characters are yyyymmdd, and QDate rejects impossible values such as month
    // 13.
    if (n < 8 || !digits(p, 4, y) || !digits(p + 4, 2, m) || !digits(p + 6, 2, dd))
        return false;
    d = QDate(y, m, dd);
    return d.isValid();
}

// hh:nn:ss, then the milliseconds as three digits, with or without a '.'.
bool parseTime(const char* p, size_t n, QTime& t)
{
    int h, mi, s, ms = 0;
    if (n < 8 || !digits(p, 2, h) || p[2] != ':' || !digits(p + 3, 2, mi) || p[5] != ':' ||
        !digits(p + 6, 2, s))
        return false;
    const char* rest = p + 8;
    size_t left = n - 8;
    // An optional '.' may precede the milliseconds, so "09:05:07", "09:05:07.123" and
    // "09:05:07123" are read, and any other text after the seconds fails.
    if (left > 0 && *rest == '.') {
        ++rest;
        --left;
    }
    if (left == 3) {
        if (!digits(rest, 3, ms))
            return false;
    } else if (left != 0) {
        return false;
    }
    t = QTime(h, mi, s, ms);
    return t.isValid();
}

bool convert(FieldType type, const char* v, Bytes bytes, QVariant& out)
{
    // v is the NUL-terminated value the parser left in its buffer.
    const size_t n = std::strlen(v);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        QString s;
        if (!decodeText(v, n, bytes, s))
            return false;
        out = std::move(s);
        return true;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        long long i = 0;
        const auto r = std::from_chars(v, v + n, i);
        // from_chars must consume every character, so "12 ", "+12" and "" fail, and so does a
        // value outside the field's width.
        if (r.ec != std::errc() || r.ptr != v + n || n == 0)
            return false;
        if (type == FieldType::SmallInt && (i < -32768 || i > 32767))
            return false;
        if (type == FieldType::Integer && (i < INT32_MIN || i > INT32_MAX))
            return false;
        // The narrower types are stored as int and LargeInt as qlonglong.
        out = type == FieldType::LargeInt ? QVariant(qlonglong(i)) : QVariant(int(i));
        return true;
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: {
        double d = 0;
        const auto r = std::from_chars(v, v + n, d);
        if (r.ec != std::errc() || r.ptr != v + n || n == 0)
            return false;
        out = d;
        return true;
    }
    case FieldType::Date: {
        QDate d;
        // A date field takes exactly yyyymmdd, or a date-time with 'T' after the date, whose time
        // part is then not read.
        if (!parseDate(v, n, d) || (n != 8 && v[8] != 'T'))
            return false;
        out = d;
        return true;
    }
    case FieldType::Time: {
        QTime t;
        if (!parseTime(v, n, t))
            return false;
        out = t;
        return true;
    }
    case FieldType::DateTime: {
        QDate d;
        if (!parseDate(v, n, d))
            return false;
        QTime t(0, 0);
        // A date-time may be written without its time, which then reads as midnight.
        if (n > 8 && (v[8] != 'T' || !parseTime(v + 9, n - 9, t)))
            return false;
        // A wall-clock time without a zone: kept as written, even inside a summer-time gap.
        out = fb::wallClock(d, t);
        return true;
    }
    case FieldType::Boolean:
        // Only these three spellings of each word are accepted.
        if (!std::strcmp(v, "TRUE") || !std::strcmp(v, "true") || !std::strcmp(v, "True")) {
            out = true;
            return true;
        }
        if (!std::strcmp(v, "FALSE") || !std::strcmp(v, "false") || !std::strcmp(v, "False")) {
            out = false;
            return true;
        }
        return false;
    case FieldType::Blob: {
        // fromRawData does not copy, and any character outside base64 aborts the decoding.
        auto r = QByteArray::fromBase64Encoding(QByteArray::fromRawData(v, qsizetype(n)),
                                                QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return false;
        out = QByteArray(*r); // detached from the parser's buffer
        return true;
    }
    }
    return false;
}

} // namespace

QString xmlAttributeName(const QString& name)
{
    // Replaces each character not allowed at its place with '_': "Precio unitario" gives
    // "Precio_unitario", "1A" gives "_A", and an empty name gives "_".
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        // The file is Latin-1, and a name cannot hold a character reference.
        if (c > 0xFF || !(i == 0 ? nameStart(c) : nameChar(c)))
            out[i] = u'_';
    }
    if (out.isEmpty())
        out = QStringLiteral("_");
    return out;
}

QByteArray writePacket(const std::vector<PacketField>& fields, const std::vector<const Row*>& rows,
                       const QString& table)
{
    // Refused here, with the place named, rather than written and refused later at the store.
    const QString shownTable = table.isEmpty() ? QStringLiteral("(sin nombre)") : table;
    // Every check on names and values finishes before a byte is written, so a refused table
    // produces no output.
    for (const PacketField& f : fields) {
        PacketField asText = f;
        asText.type = FieldType::String;
        // The name is passed as the value, so unstorable reads it as text and checks its
        // characters.
        const QString why = unstorable(asText, f.name);
        if (!why.isEmpty())
            throw DataError(QStringLiteral("No se puede guardar la tabla \"%1\": el nombre de la columna %2 "
                                           "tiene %3, que un fichero de tabla no admite.")
                                .arg(shownTable, QString(f.name).replace(QChar(0), u' '), why));
        // The reader wants a name, once, and 0 to 64 decimals.
        if (f.name.isEmpty())
            throw DataError(
                QStringLiteral("No se puede guardar la tabla \"%1\": una columna no tiene nombre.")
                    .arg(shownTable));
        if (std::count_if(fields.begin(), fields.end(), [&](const PacketField& g) {
                return g.name.compare(f.name, Qt::CaseInsensitive) == 0;
            }) > 1)
            throw DataError(
                QStringLiteral("No se puede guardar la tabla \"%1\": la columna %2 está repetida.")
                    .arg(shownTable, f.name));
        if (f.type == FieldType::Bcd && (f.decimals < 0 || f.decimals > 64))
            throw DataError(QStringLiteral("No se puede guardar la tabla \"%1\": la columna %2 tiene %3 "
                                           "decimales, y un fichero de tabla admite de 0 a 64.")
                                .arg(shownTable, f.name)
                                .arg(f.decimals));
    }
    // Null values are skipped here and in the output; a row shorter than the field list is checked
    // as far as it goes, and its missing values are written as nulls.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < fields.size() && i < rows[r]->size(); ++i) {
            const QVariant& v = (*rows[r])[i];
            if (!v.isValid())
                continue;
            const QString why = unstorable(fields[i], v);
            if (!why.isEmpty())
                throw DataError(QStringLiteral("No se puede guardar la tabla \"%1\": la fila %2 tiene en la "
                                               "columna %3 %4, que un fichero de tabla no admite.")
                                    .arg(shownTable)
                                    .arg(r + 1)
                                    .arg(fields[i].name, why));
        }
    std::string out;
    // A rough reserve of about 12 bytes per value plus 12 per row, to limit reallocation.
    out.reserve(256 + rows.size() * (fields.size() * 12 + 12));
    out += "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>"
           "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    std::vector<std::string> attrs;
    std::vector<QString> used;
    for (const PacketField& f : fields) {
        // Attribute names compare ignoring case, and a clash gets _1, _2 and so on, so columns "A
        // B" and "A_B" become attributes "A_B" and "A_B_1".
        QString a = xmlAttributeName(f.name);
        // Two names that map to one attribute name would mix their values.
        for (int k = 1; std::find_if(used.begin(), used.end(),
                                     [&](const QString& u) {
                                         return u.compare(a, Qt::CaseInsensitive) == 0;
                                     }) != used.end();
             ++k)
            a = xmlAttributeName(f.name) + u'_' + QString::number(k);
        used.push_back(a);
        std::string attr;
        appendEscaped(attr, a);
        attrs.push_back(attr);
        out += "<FIELD attrname=\"" + attr + '"';
        // fieldname is written only when the attribute differs, and carries the real column name
        // back to the reader.
        if (a != f.name) {
            out += " fieldname=\"";
            appendEscaped(out, f.name);
            out += '"';
        }
        std::string extra;
        out += " fieldtype=\"";
        out += typeAttributes(f, extra);
        out += '"';
        out += extra;
        // Flags are written only when true, since the reader defaults both to false.
        if (f.required)
            out += " required=\"true\"";
        if (f.readOnly)
            out += " readonly=\"true\"";
        out += "/>";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>";
    for (const Row* r : rows) {
        out += "<ROW";
        for (size_t i = 0; i < fields.size(); ++i) {
            // A value past the end of a short row counts as null, and a null has no attribute,
            // which the reader reads back as null.
            const QVariant& v = i < r->size() ? (*r)[i] : QVariant();
            if (!v.isValid())
                continue;
            out += ' ';
            out += attrs[i];
            out += "=\"";
            appendValue(out, fields[i], v);
            out += '"';
        }
        out += "/>";
    }
    out += "</ROWDATA></DATAPACKET>";
    return QByteArray(out.data(), qsizetype(out.size()));
}

void writePacketFile(const QString& path, const std::vector<PacketField>& fields,
                     const std::vector<const Row*>& rows)
{
    // The file's base name names the table in writePacket's messages.
    const QByteArray bytes = writePacket(fields, rows, QFileInfo(path).completeBaseName());
    QSaveFile f(path);
    // The reason is read at the step that failed: by the end of commit() QSaveFile's own text
    // has become "Unknown error".
    QString reason;
    if (!f.open(QIODevice::WriteOnly))
        reason = f.errorString();
    else if (f.write(bytes) != bytes.size() || !f.flush())
        reason = f.errorString();
    else if (const QString fallo = fichero::ConfirmarGuardado(f); !fallo.isEmpty())
        reason = fallo;
    if (reason.isEmpty())
        return;
    // A save that is still open discards its temporary output, so any existing file at path is
    // left as it was.
    if (f.isOpen())
        f.cancelWriting();
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    // A disk with less free space than the packet explains the failure better than the system's
    // text; otherwise an empty or "Unknown error" reason is replaced by a Spanish one.
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < bytes.size())
        reason = QStringLiteral("el disco está lleno (quedan %1 bytes libres en %2)")
                     .arg(disk.bytesAvailable())
                     .arg(QDir::toNativeSeparators(disk.rootPath()));
    else if (reason.isEmpty() || reason == QLatin1String("Unknown error"))
        reason = QStringLiteral("error de escritura del sistema");
    throw DataError(QStringLiteral("No se pudo guardar el fichero de tabla \"%1\": %2.")
                        .arg(QDir::toNativeSeparators(path), reason));
}

std::vector<PacketField> packetFieldsOf(const DataSet& ds)
{
    std::vector<PacketField> out;
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field* f = ds.field(i);
        // Only stored data fields are packed; fields of other kinds are not written.
        if (f->kind() != FieldKind::Data)
            continue;
        out.push_back({f->name(), f->type(), f->size(), f->decimals(), f->required(), f->readOnly()});
    }
    return out;
}

void saveDataSetToFile(const DataSet& ds, const QString& path)
{
    if (!ds.active())
        throw DataError(QStringLiteral("No se puede guardar \"%1\": el conjunto de datos está cerrado.")
                            .arg(QDir::toNativeSeparators(path)));
    std::vector<int> dataFields;
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i)->kind() == FieldKind::Data)
            dataFields.push_back(i);
    const std::vector<const Row*> all = ds.allRows();
    // When every field is a data field, the stored rows already match the field list; otherwise
    // each row is copied down to its data-field values, so positions line up with packetFieldsOf.
    if (int(dataFields.size()) == ds.fieldCount()) {
        writePacketFile(path, packetFieldsOf(ds), all);
        return;
    }
    std::vector<Row> data;
    data.reserve(all.size());
    for (const Row* r : all) {
        Row d;
        for (int s : dataFields)
            d.push_back((*r)[size_t(s)]);
        data.push_back(std::move(d));
    }
    std::vector<const Row*> ptrs;
    for (const Row& r : data)
        ptrs.push_back(&r);
    writePacketFile(path, packetFieldsOf(ds), ptrs);
}

namespace {

// One packet with one list of rows: rows anywhere else would be left unread without a word.
void onlyOneListOfRows(const QString& source, Bytes bytes, const pugi::xml_node& root,
                       const pugi::xml_node& rowdata)
{
    // An element after the root is refused; other nodes there, such as comments, are allowed.
    for (pugi::xml_node n = root.next_sibling(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            fail(source, QStringLiteral("sigue un elemento <%1> tras el fin del paquete")
                             .arg(plainText(n.name(), std::strlen(n.name()), bytes)));
    // Every element outside the list of rows, without recursion (nesting may be deep).
    pugi::xml_node n = root.first_child();
    while (n) {
        bool inside = false;
        // ROWDATA itself is not entered, since RowReader checks its rows; anywhere else, a ROWDATA
        // or ROW element fails the file.
        if (n.type() == pugi::node_element && n != rowdata) {
            if (std::strcmp(n.name(), "ROWDATA") == 0)
                fail(source, QStringLiteral("tiene más de una lista de filas (ROWDATA)"));
            if (std::strcmp(n.name(), "ROW") == 0)
                fail(source, QStringLiteral("tiene filas fuera de su lista de filas (ROWDATA)"));
            inside = bool(n.first_child());
        }
        if (inside) {
            n = n.first_child();
            continue;
        }
        // Climbs to the nearest ancestor that has a next sibling; reaching the root ends the walk.
        while (n != root && !n.next_sibling())
            n = n.parent();
        if (n == root)
            break;
        n = n.next_sibling();
    }
}

// The head of a packet (root, version, fields) and the reading of its rows, which may come
// in several pieces: row numbers and the checks go on from one piece to the next.
class RowReader {
public:
    RowReader(const QString& source, Bytes bytes, const pugi::xml_node& root);

    pugi::xml_node rowdata() const { return rowdata_; }
    std::vector<PacketField> packetFields() const;
    // Hands the rows from `first` and its next siblings to the sink.
    void read(pugi::xml_node first, PacketSink& out);

private:
    // Refers to the caller's string, which must outlive the reader.
    const QString& source_;
    const Bytes bytes_;
    pugi::xml_node rowdata_;
    std::vector<ReadField> fields_;
    // Raw attribute bytes to field index, used when attributes come out of field order.
    std::unordered_map<std::string, int> byAttr_;
    std::vector<const char*> attrNames_;
    std::vector<FieldType> types_;
    // For each field, the last row number in which it appeared, so a repeat within one row is
    // found without clearing anything per row.
    std::vector<size_t> seen_;
    // Counts element rows across every piece read.
    size_t rowNo_ = 0;
};

RowReader::RowReader(const QString& source, Bytes bytes, const pugi::xml_node& root)
    : source_(source), bytes_(bytes)
{
    // Checks run in a fixed order: the root name, version "2.0", the field list, ROWDATA, then the
    // single-list rule.
    if (std::strcmp(root.name(), "DATAPACKET") != 0)
        fail(source,
             QStringLiteral("no es un paquete de datos (su elemento es <%1>)")
                 .arg(plainText(root.name(), std::strlen(root.name()), bytes)));
    const char* version = root.attribute("Version").value();
    if (std::strcmp(version, "2.0") != 0)
        fail(source,
             QStringLiteral("la versión del paquete \"%1\" no se admite")
                 .arg(plainText(version, std::strlen(version), bytes)));
    const pugi::xml_node fieldsNode = root.child("METADATA").child("FIELDS");
    if (!fieldsNode)
        fail(source, QStringLiteral("no tiene la lista de campos (METADATA/FIELDS)"));
    rowdata_ = root.child("ROWDATA");
    if (!rowdata_)
        fail(source, QStringLiteral("no tiene filas (ROWDATA)"));
    onlyOneListOfRows(source, bytes, root, rowdata_);

    std::vector<ReadField>& fields = fields_;
    for (pugi::xml_node f = fieldsNode.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element)
            continue;
        if (std::strcmp(f.name(), "FIELD") != 0)
            fail(source,
                 QStringLiteral("la lista de campos contiene <%1>")
                     .arg(plainText(f.name(), std::strlen(f.name()), bytes)));
        ReadField rf;
        QString attr;
        const char* av = f.attribute("attrname").value();
        // A missing attrname reads as empty and fails, naming the field by its position counted
        // from 1.
        if (!decodeText(av, std::strlen(av), bytes, attr) || attr.isEmpty())
            fail(source, QStringLiteral("el campo %1 no tiene nombre").arg(fields.size() + 1));
        // Row attributes are names, which hold no entities: compare their raw bytes.
        const QByteArray raw = rawText(attr, bytes);
        rf.attr.assign(raw.constData(), size_t(raw.size()));
        const pugi::xml_attribute fieldname = f.attribute("fieldname");
        rf.def.name = attr;
        // fieldname, when present, replaces the attribute name as the column name and must decode.
        if (fieldname && !decodeText(fieldname.value(), std::strlen(fieldname.value()), bytes, rf.def.name))
            fail(source, QStringLiteral("el campo %1 tiene un nombre dañado").arg(attr));
        if (rf.def.name.isEmpty())
            fail(source, QStringLiteral("el campo %1 no tiene nombre").arg(fields.size() + 1));
        int width = f.attribute("WIDTH").as_int(0);
        int decimals = f.attribute("DECIMALS").as_int(0);
        rf.def.type = typeFromPacket(source, f.attribute("fieldtype").value(), f.attribute("SUBTYPE").value(),
                                     rf.def.name, width, decimals);
        // Width and decimals are read for every type, so the range check applies to all, but they
        // are kept only for String and Bcd.
        if (width < 0 || decimals < 0 || decimals > 64)
            fail(source, QStringLiteral("el campo %1 tiene una anchura no válida").arg(rf.def.name));
        rf.def.size = rf.def.type == FieldType::String || rf.def.type == FieldType::Bcd ? width : 0;
        rf.def.decimals = rf.def.type == FieldType::Bcd ? decimals : 0;
        rf.def.required = f.attribute("required").as_bool(false);
        rf.def.readOnly = f.attribute("readonly").as_bool(false);
        // A column repeats either by name, ignoring case, or by identical attribute bytes; either
        // refuses the file.
        for (const ReadField& other : fields)
            if (other.def.name.compare(rf.def.name, Qt::CaseInsensitive) == 0)
                fail(source, QStringLiteral("el campo %1 está repetido").arg(rf.def.name));
        if (!byAttr_.emplace(rf.attr, int(fields.size())).second)
            fail(source, QStringLiteral("el campo %1 está repetido").arg(rf.def.name));
        fields.push_back(std::move(rf));
    }
    if (fields.empty())
        fail(source, QStringLiteral("no tiene campos"));
    // The pointers are taken only once fields_ is complete, because growing the vector could move
    // the strings they point into.
    for (const ReadField& f : fields) {
        attrNames_.push_back(f.attr.c_str());
        types_.push_back(f.def.type);
    }
    seen_.assign(fields.size(), 0);
}

std::vector<PacketField> RowReader::packetFields() const
{
    std::vector<PacketField> out;
    for (const ReadField& f : fields_)
        out.push_back(f.def);
    return out;
}

void RowReader::read(pugi::xml_node first, PacketSink& out)
{
    const QString& source = source_;
    const Bytes bytes = bytes_;
    const int nf = int(fields_.size());
    for (pugi::xml_node row = first; row; row = row.next_sibling()) {
        // Comments and other non-element nodes between rows are skipped, but text or CDATA there
        // is an error.
        if (row.type() != pugi::node_element) {
            if (row.type() == pugi::node_pcdata || row.type() == pugi::node_cdata)
                fail(source, QStringLiteral("hay texto suelto entre las filas"));
            continue;
        }
        const size_t rowNo = ++rowNo_;
        if (std::strcmp(row.name(), "ROW") != 0)
            fail(source,
                 QStringLiteral("la fila %1 es <%2> en vez de <ROW>")
                     .arg(rowNo)
                     .arg(plainText(row.name(), std::strlen(row.name()), bytes)));
        // A child node of any kind inside a ROW fails it.
        if (row.first_child())
            fail(source, QStringLiteral("la fila %1 contiene filas anidadas, que no se admiten").arg(rowNo));
        Row r(static_cast<size_t>(nf));
        int next = 0;
        for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
            const char* an = a.name();
            int fi;
            // Attributes usually come in field order, so the next expected field is tried with one
            // comparison before the hash lookup.
            if (next < nf && std::strcmp(an, attrNames_[size_t(next)]) == 0) {
                fi = next;
            } else {
                const auto it = byAttr_.find(an);
                if (it == byAttr_.end()) {
                    // RowState "0" is accepted and skipped; any other state, or any other unknown
                    // attribute, fails.
                    if (std::strcmp(an, "RowState") == 0) {
                        if (std::strcmp(a.value(), "0") != 0)
                            fail(source,
                                 QStringLiteral("la fila %1 tiene cambios sin consolidar (RowState=%2)")
                                     .arg(rowNo)
                                     .arg(plainText(a.value(), std::strlen(a.value()), bytes)));
                        continue;
                    }
                    fail(source,
                         QStringLiteral("la fila %1 tiene el atributo desconocido %2")
                             .arg(rowNo)
                             .arg(plainText(an, std::strlen(an), bytes)));
                }
                fi = it->second;
            }
            if (seen_[size_t(fi)] == rowNo)
                fail(source,
                     QStringLiteral("la fila %1 repite el campo %2")
                         .arg(rowNo)
                         .arg(fields_[size_t(fi)].def.name));
            seen_[size_t(fi)] = rowNo;
            // Each value converts into its field's slot, and absent attributes leave their slots
            // null; a value that fails is shown cut to 40 characters.
            if (!convert(types_[size_t(fi)], a.value(), bytes, r[size_t(fi)])) {
                QString shown = plainText(a.value(), std::strlen(a.value()), bytes);
                if (shown.size() > 40)
                    shown = shown.left(40) + QStringLiteral("...");
                fail(source,
                     QStringLiteral("la fila %1 tiene en el campo %2 el valor \"%3\", que no es de tipo %4")
                         .arg(rowNo)
                         .arg(fields_[size_t(fi)].def.name, shown, fieldTypeName(types_[size_t(fi)])));
            }
            // The next expected field is the one after the field just matched.
            next = fi + 1;
        }
        out.row(std::move(r));
    }
}

// The rows kept as rows.
class PacketCollector : public PacketSink {
public:
    Packet packet;
    // begin may run twice when a piecewise read gives up; swapping with an empty vector drops the
    // first attempt's rows and frees their memory.
    void begin(const std::vector<PacketField>& fields, size_t expectedRows) override
    {
        packet.fields = fields;
        std::vector<Row>().swap(packet.rows);
        packet.rows.reserve(expectedRows);
    }
    void row(Row&& r) override { packet.rows.push_back(std::move(r)); }
    Packet take()
    {
        // Frees capacity left over when fewer rows came than were reserved.
        packet.rows.shrink_to_fit();
        return std::move(packet);
    }
};

unsigned parseOptions(Bytes bytes)
{
    // Latin-1 goes through the parser as it is (names and markup are ASCII); entities wait.
    return bytes == Bytes::Decoded ? pugi::parse_default : pugi::parse_default & ~pugi::parse_escapes;
}

void parseWhole(char* data, size_t size, const QString& source, Bytes bytes, PacketSink& sink)
{
    pugi::xml_document doc;
    // The parse is in place, so pugixml's names and values point into `data`, which is changed and
    // must outlive the walk.
    const pugi::xml_parse_result res = doc.load_buffer_inplace(
        data, size, parseOptions(bytes), bytes == Bytes::Decoded ? pugi::encoding_auto : pugi::encoding_utf8);
    if (!res)
        fail(source, parseStatusText(res.status) + QStringLiteral(" (posición %1)").arg(res.offset));
    RowReader reader(source, bytes, doc.document_element());
    size_t expected = 0;
    // Every child node is counted, not only ROW elements, so the reserve is never short.
    for (pugi::xml_node row = reader.rowdata().first_child(); row; row = row.next_sibling())
        ++expected;
    sink.begin(reader.packetFields(), expected);
    reader.read(reader.rowdata().first_child(), sink);
}

// Bytes of rows parsed at a time.
constexpr size_t kPieceBytes = 256 * 1024;

// The next piece of the rows into the string, cut before a '<': 1, or 0 when none is left,
// or -1 when the bytes cannot be had.
using NextPiece = std::function<int(std::string& piece)>;

// The rows of a plain packet read piece by piece, each piece a fragment of whole rows. The
// head is parsed with an empty ROWDATA (`skeleton`: the bytes up to and with "<ROWDATA>",
// then those from "</ROWDATA>" on), which must be the one the pieces are cut from (its name
// at `rowdataName`). Any doubt (a piece that does not parse, a fault in a row) gives false,
// and the caller reads the file whole, which begins the sink again and tells the fault as always.
bool parsePieces(std::string skeleton, size_t rowdataName, const NextPiece& next, const QString& source,
                 Bytes bytes, PacketSink& sink)
{
    const unsigned options = parseOptions(bytes);
    try {
        pugi::xml_document doc;
        if (!doc.load_buffer_inplace(skeleton.data(), skeleton.size(), options, pugi::encoding_utf8))
            return false;
        RowReader reader(source, bytes, doc.document_element());
        // In-place parsing leaves the name pointing into the skeleton, so this confirms that the
        // ROWDATA found is the one at the cut offset and that it was left empty.
        if (reader.rowdata().name() != skeleton.data() + rowdataName || reader.rowdata().first_child())
            return false;
        // No row count is known here, so nothing is reserved.
        sink.begin(reader.packetFields(), 0);
        std::string piece;
        pugi::xml_document part;
        for (;;) {
            const int got = next(piece);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            // A fragment ends at a NUL and takes a DOCTYPE, both refused by the whole-file
            // parse: read whole, that piece's rows would be lost without a word.
            if (piece.find('\0') != std::string::npos || piece.find("<!DOCTYPE") != std::string::npos)
                return false;
            // The parser skips a byte-order mark at the start of its buffer: in the whole file
            // those bytes are text between the rows.
            if (piece.compare(0, 3, "\xEF\xBB\xBF") == 0)
                return false;
            // The parser takes the last byte for its end mark: a space, so that no text is lost.
            piece += ' ';
            if (!part.load_buffer_inplace(piece.data(), piece.size(), options | pugi::parse_fragment,
                                          pugi::encoding_utf8))
                return false;
            // Row numbers and repeat checks continue from the previous piece.
            reader.read(part.first_child(), sink);
        }
        return true;
    } catch (const DataError&) {
        return false;
    }
}

bool parseInPieces(const char* data, size_t size, const QString& source, Bytes bytes, size_t pieceBytes,
                   PacketSink& sink)
{
    const std::string_view all(data, size);
    const size_t open = all.find("<ROWDATA>");
    const size_t close = all.rfind("</ROWDATA>");
    // The first "<ROWDATA>" and the last "</ROWDATA>" bound the rows; a close tag within the
    // opening tag's nine bytes gives up.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 9)
        return false;
    std::string skeleton(data, open + 9);
    skeleton.append(data + close, size - close);
    size_t at = open + 9;
    const NextPiece next = [&](std::string& piece) {
        if (at >= close)
            return 0;
        // A piece runs from `at` to the first '<' at least pieceBytes further on and never past
        // the close tag; with pieceBytes 262144 and rows of 100 bytes, each piece holds about 2621
        // whole rows.
        const size_t end = at + pieceBytes < close ? std::min(all.find('<', at + pieceBytes), close) : close;
        piece.assign(data + at, end - at);
        at = end;
        return 1;
    };
    // open + 1 is the offset of the ROWDATA name right after its '<', which is the same in the
    // skeleton as in the data.
    return parsePieces(std::move(skeleton), open + 1, next, source, bytes, sink);
}

// Bytes at each end of a file where its rows' start and end are looked for.
constexpr size_t kEndBytes = 64 * 1024;

// A large file (four pieces at least) read from the disk a piece at a time, so that it is never
// whole in memory beside its rows. The encoding is the head's; when that is UTF-8, every piece
// must be UTF-8 too, or the file is read whole (which refuses it, or finds it Latin-1).
bool readFileInPieces(QFile& f, const QString& source, size_t pieceBytes, size_t endBytes, PacketSink& sink)
{
    const qint64 kEnds = qint64(endBytes), size = f.size();
    // Gives up for sequential devices, a zero piece size, ends too short to hold the tags, files
    // under four pieces and files whose two ends would overlap.
    if (f.isSequential() || pieceBytes == 0 || endBytes < 10 || size < 4 * qint64(pieceBytes) ||
        size < 2 * kEnds)
        return false;
    std::string head(size_t(kEnds), '\0'), tail(size_t(kEnds), '\0');
    if (!f.seek(0) || f.read(head.data(), kEnds) != kEnds || !f.seek(size - kEnds) ||
        f.read(tail.data(), kEnds) != kEnds)
        return false;
    // Both tags must lie within the first and last endBytes, or the file is read whole.
    const size_t open = head.find("<ROWDATA>");
    const size_t close = tail.rfind("</ROWDATA>");
    if (open == std::string::npos || close == std::string::npos)
        return false;
    // head keeps the bytes through "<ROWDATA>" and tail those from "</ROWDATA>" on; together they
    // form the skeleton.
    head.resize(open + 9);
    tail.erase(0, close);
    Bytes bytes;
    try {
        // A head that names no encoding and is not UTF-8 leaves the choice to the whole file.
        bool guessed = false;
        bytes = encodingOf(head.data(), head.size(), source, &guessed);
        // UTF-16 is never cut into pieces, and a guessed Latin-1 might not hold for the rest of
        // the file.
        if (bytes == Bytes::Decoded || (guessed && bytes != Bytes::Utf8))
            return false;
    } catch (const DataError&) {
        return false;
    }
    const bool checkUtf8 = bytes == Bytes::Utf8;
    const auto utf8 = [](const std::string& s) {
        return validUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size());
    };
    if (checkUtf8 && !utf8(tail))
        return false;
    qint64 at = qint64(open) + 9;
    // File offset of "</ROWDATA>", since the tail began at size - kEnds.
    const qint64 end = size - kEnds + qint64(close);
    if (!f.seek(at))
        return false;
    std::string carry;
    const NextPiece next = [&](std::string& piece) {
        // A piece starts with what the previous piece carried after its last '<', followed by the
        // next n bytes.
        piece.swap(carry);
        carry.clear();
        const qint64 n = std::min(qint64(pieceBytes), end - at);
        if (n <= 0 && piece.empty())
            return 0;
        const size_t kept = piece.size();
        piece.resize(kept + size_t(std::max<qint64>(n, 0)));
        if (n > 0 && f.read(piece.data() + kept, n) != n)
            return -1;
        at += std::max<qint64>(n, 0);
        // Before the end, the piece is cut at its last '<' so that it ends between rows, and the
        // partial tag waits in carry; a '<' at 0, or none at all, sends the piece uncut.
        const size_t cut = at < end ? piece.rfind('<') : std::string::npos;
        if (cut != std::string::npos && cut > 0) {
            carry.assign(piece, cut);
            piece.resize(cut);
        }
        // When the head is UTF-8, each piece is checked as UTF-8 on its own; a sequence split at
        // an uncut end fails, and the file is then read whole.
        return checkUtf8 && !utf8(piece) ? -1 : 1;
    };
    std::string skeleton = head + tail;
    return parsePieces(std::move(skeleton), open + 1, next, source, bytes, sink);
}

} // namespace

Packet parsePacket(char* data, size_t size, const QString& source)
{
    // A whole document tree of a large file takes several times the file, and its walk
    // leaves the caches.
    return parsePacket(data, size, source, kPieceBytes);
}

namespace {

void parsePacketInto(char* data, size_t size, const QString& source, size_t pieceBytes, PacketSink& sink)
{
    fijarZonaHorariaLocal();
    // Only non-UTF-16 bytes with a non-zero piece size try the piecewise parse, and the whole
    // parse runs if it declines.
    const Bytes bytes = encodingOf(data, size, source);
    if (bytes != Bytes::Decoded && pieceBytes > 0 &&
        parseInPieces(data, size, source, bytes, pieceBytes, sink))
        return;
    parseWhole(data, size, source, bytes, sink);
}

void readPacketFileInto(const QString& path, size_t pieceBytes, size_t endBytes, PacketSink& sink)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(QStringLiteral("No se puede leer el fichero de tabla \"%1\": %2.")
                            .arg(shown, f.exists() ? f.errorString() : QStringLiteral("no existe")));
    if (readFileInPieces(f, shown, pieceBytes, endBytes, sink))
        return;
    // A piecewise attempt may have moved the file position, so the file is rewound before being
    // read whole.
    if (f.pos() != 0 && !f.seek(0))
        throw DataError(
            QStringLiteral("No se puede leer el fichero de tabla \"%1\": %2.").arg(shown, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw DataError(
            QStringLiteral("No se puede leer el fichero de tabla \"%1\": %2.").arg(shown, f.errorString()));
    // The in-memory parse uses kPieceBytes, whatever piece size the caller passed.
    parsePacketInto(bytes.data(), size_t(bytes.size()), shown, kPieceBytes, sink);
}

} // namespace

Packet parsePacket(char* data, size_t size, const QString& source, size_t pieceBytes)
{
    PacketCollector c;
    // The collector receives the fields and rows through the sink calls and is emptied into the
    // returned packet.
    parsePacketInto(data, size, source, pieceBytes, c);
    return c.take();
}

Packet readPacketFile(const QString& path)
{
    return readPacketFile(path, kPieceBytes, kEndBytes);
}

Packet readPacketFile(const QString& path, size_t pieceBytes, size_t endBytes)
{
    PacketCollector c;
    readPacketFileInto(path, pieceBytes, endBytes, c);
    return c.take();
}

void readPacketFile(const QString& path, PacketSink& sink)
{
    readPacketFileInto(path, kPieceBytes, kEndBytes, sink);
}

} // namespace data

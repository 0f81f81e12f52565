/*
 * Keeps an INI file in memory as an ordered list of sections, each an ordered list of lines, and
 * writes it back whole. Each line is either a key=value entry or text kept verbatim. The
 * constructor decodes the bytes as UTF-8, or as Windows-1252 when that fails, and parse() builds
 * the list. Lookups go through findSection and findLine, which match ignoring case and stop at the
 * first match. Writes change or insert lines in place, and save() rebuilds the text and hands it
 * to fichero::ConfirmarGuardado for the checked replacement.
 */
#include "platform/ini/IniFile.h"
#include "platform/file/GuardadoComprobado.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace ini {

IniError::IniError(const QString& message, const QString& path) : ::Error(message), path_(path) {}

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five unassigned codes map to the
// control character of the same number, as Windows itself converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString IniFile::fromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes 0x80..0x9F are looked up in the table at index b - 0x80. Every other byte becomes
        // the code point of the same number, as in Latin-1.
        out.append(b >= 0x80 && b <= 0x9F ? QChar(kCp1252High[b - 0x80]) : QChar(b));
    }
    return out;
}

QString IniFile::decode(const QByteArray& bytes)
{
    // Stateless: a sequence cut short at the end is an error, not bytes held back.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // An invalid or truncated sequence anywhere sets hasError, and then the whole file is read as
    // Windows-1252 rather than mixing two encodings.
    QString text = utf8(bytes);
    if (!utf8.hasError()) {
        // The decoder drops one byte-order mark; a file with several would keep the others at
        // the start of its first line, which a save and reload would then read differently.
        qsizetype marcas = 0;
        while (marcas < text.size() && text.at(marcas) == QChar(0xFEFF))
            ++marcas;
        // For example, bytes EF BB BF EF BB BF 'a' decode to U+FEFF 'a' once the decoder drops the
        // first mark; marcas stops at 1 and "a" is returned.
        return text.mid(marcas);
    }
    return fromWindows1252(bytes);
}

IniFile::IniFile(const QString& path) : path_(path)
{
    QFile file(path_);
    // A missing file leaves sections_ empty, without the unnamed leading section that parse()
    // adds, so writes can only add sections with headers.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(QStringLiteral("No es posible leer el fichero de configuración %1: %2")
                           .arg(path_, file.errorString()),
                       path_);
    parse(decode(file.readAll()));
}

bool IniFile::exists() const
{
    return QFileInfo::exists(path_);
}

void IniFile::parse(const QString& text)
{
    // This unnamed section without a header holds the lines before the first header. findSection
    // never matches it because it tests header.
    sections_.push_back(Section{QString(), false, {}});
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves an empty last piece. Dropping it keeps each load and save cycle
    // from adding a blank line at the end.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString line : lines) {
        // Only one trailing '\r' is removed, so files with "\r\n" and "\n" line ends parse the
        // same.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // A header without ']' takes the rest of the line as its name, so "[abc" gives "abc".
            // Text after ']' is not kept.
            qsizetype end = trimmed.indexOf(QLatin1Char(']'));
            if (end < 0)
                end = trimmed.size();
            sections_.push_back(Section{trimmed.mid(1, end - 1).trimmed(), true, {}});
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 needs something before '='. A line starting with '=', a line without '=', or a
        // key that trims to nothing is kept raw. There is no comment syntax, so ";a=b" is read as
        // the key ";a".
        const QString key = eq > 0 ? line.left(eq).trimmed() : QString();
        if (key.isEmpty())
            sections_.back().lines.push_back(Line{QString(), QString(), line});
        else
            sections_.back().lines.push_back(Line{key, line.mid(eq + 1).trimmed(), QString()});
    }
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    for (const Section& s : sections_)
        if (s.header && s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // The non-const overload reuses the const search, casting away const only on a Section owned
    // by this non-const object.
    return const_cast<Section*>(std::as_const(*this).findSection(name));
}

const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const
{
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Line& l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

bool IniFile::sectionExists(const QString& section) const
{
    return findSection(section);
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findLine(section, key);
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section& s : sections_)
        if (s.header && !out.contains(s.name, Qt::CaseInsensitive))
            out << s.name;
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    if (const Section* s = findSection(section))
        for (const Line& l : s->lines)
            if (!l.key.isEmpty() && !out.contains(l.key, Qt::CaseInsensitive))
                out << l.key;
    return out;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Line* l = findLine(section, key);
    return l ? l->value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    const Line* l = findLine(section, key);
    if (!l)
        return defaultValue;
    bool ok = false;
    // Base 10 only, so "0x10", an empty value or an out-of-range number gives the default.
    const int v = l->value.toInt(&ok, 10);
    return ok ? v : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    // The default goes through as 1 or 0, so a missing or unreadable value returns defaultValue.
    // Values such as "2" or "-1" read as true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value cannot span lines in this format; a line break would add entries of its own.
    QString clean = value;
    // For example, "a\r\nb" becomes "a  b" with two spaces, which keeps the entry on one line.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString cleanKey = key.trimmed();

    Section* s = findSection(section);
    if (!s) {
        sections_.push_back(Section{section.trimmed(), true, {}});
        s = &sections_.back();
    }
    for (Line& l : s->lines)
        if (!l.key.isEmpty() && l.key.compare(cleanKey, Qt::CaseInsensitive) == 0) {
            // Only the first matching entry changes, which is the one reads find. Later duplicates
            // stay, and the key keeps the spelling it had in the file.
            l.value = clean.trimmed();
            return;
        }
    // New entries go after the section's last entry (or its last non-blank line), so blank
    // lines and comments that end the section stay at its end.
    auto pos = s->lines.begin();
    bool trasEntrada = false;
    for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
        if (!it->key.isEmpty()) {
            pos = it + 1;
            trasEntrada = true;
        } else if (!trasEntrada && !it->raw.trimmed().isEmpty()) {
            pos = it + 1;
        }
    }
    s->lines.insert(pos, Line{cleanKey, clean.trimmed(), QString()});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    Section* s = findSection(section);
    if (!s)
        return;
    // Removes every entry with that key, not just the first, so no later duplicate shows up after
    // the deletion.
    std::erase_if(s->lines, [&](const Line& l) {
        return !l.key.isEmpty() && l.key.compare(key, Qt::CaseInsensitive) == 0;
    });
}

void IniFile::eraseSection(const QString& section)
{
    // Removes every section of that name, along with all its lines, comments included.
    std::erase_if(sections_, [&](const Section& s) {
        return s.header && s.name.compare(section, Qt::CaseInsensitive) == 0;
    });
}

void IniFile::save() const
{
    QString text;
    const QLatin1String eol("\r\n");
    for (const Section& s : sections_) {
        if (s.header)
            text += QLatin1Char('[') + s.name + QLatin1Char(']') + eol;
        for (const Line& l : s.lines)
            text += (l.key.isEmpty() ? l.raw : l.key + QLatin1Char('=') + l.value) + eol;
    }

    QSaveFile file(path_);
    const QByteArray bytes = text.toUtf8();
    // Failures to open or write are not checked here. ConfirmarGuardado finds them through
    // isOpen(), error() and the size check, and builds the message that is thrown.
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    const QString fallo = fichero::ConfirmarGuardado(file);
    if (!fallo.isEmpty())
        throw IniError(QStringLiteral("No es posible grabar el fichero de configuración %1: %2").arg(path_, fallo),
                       path_);
}

} // namespace ini

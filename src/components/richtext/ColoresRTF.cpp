/*
 * Converts between QColor and the colour text of the settings files. Writing uses the table's name
 * when an entry has exactly the colour's red, green and blue, else an eight-digit "$" hexadecimal
 * in blue-green-red order. Reading accepts the names in any case, "$" hexadecimal or decimal.
 */
#include "components/richtext/ColoresRTF.h"

namespace {

struct ColorNombrado {
    const char* nombre;
    unsigned bgr; // 0x00BBGGRR
};

constexpr ColorNombrado kColores[] = {
    {"clBlack", 0x000000},      {"clMaroon", 0x000080},  {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000},       {"clPurple", 0x800080},  {"clTeal", 0x808000},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},     {"clRed", 0x0000FF},     {"clLime", 0x00FF00},  {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},       {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
};

unsigned aBgr(const QColor& c)
{
    // Alpha is dropped. Example: red 0x12, green 0x34, blue 0x56 gives 0x563412, which ColorATexto
    // writes as "$00563412".
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

QColor deBgr(unsigned v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

QString ColorATexto(const QColor& color)
{
    const unsigned v = aBgr(color);
    for (const ColorNombrado& c : kColores)
        if (c.bgr == v)
            return QLatin1String(c.nombre);
    return QStringLiteral("$%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<QColor> TextoAColor(const QString& texto)
{
    const QString t = texto.trimmed();
    for (const ColorNombrado& c : kColores)
        if (t.compare(QLatin1String(c.nombre), Qt::CaseInsensitive) == 0)
            return deBgr(c.bgr);
    bool ok = false;
    // Text that does not parse, such as "$" alone, gives nothing.
    const unsigned v = t.startsWith(QLatin1Char('$')) ? t.mid(1).toUInt(&ok, 16) : t.toUInt(&ok, 10);
    // System colours (high byte set) have no fixed value here.
    if (!ok || (v >> 24) != 0)
        return std::nullopt;
    return deBgr(v);
}

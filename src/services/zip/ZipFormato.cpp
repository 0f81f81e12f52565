/*
 * Implements the helpers declared in ZipFormato.h, plus the EZipError constructor and the storage
 * for AvisoZipSinManejador. The helpers read local headers little-endian, convert between local
 * times and DOS date and time fields, and map names byte for byte between Windows-1252 and
 * QString. Bytes that are holes in the code page keep their own code in both directions, so such a
 * byte read by deAnsi comes back unchanged through ansiDe. Error texts are chosen by errno, and
 * avisarError delivers each one to the component's handler, else the global fallback, else
 * qWarning.
 */
#include "services/zip/ZipFormato.h"
#include "services/zip/Zip.h"
#include <QDebug>
#include <cerrno>

// Empty until the window layer assigns it; avisarError checks it before calling, so an unassigned
// value falls through to qWarning.
std::function<void(const QString& ErrorMsg)> AvisoZipSinManejador;

EZipError::EZipError(int errorCode, const QString& message) : ::Error(message), errorCode_(errorCode) {}

namespace zipformato {

// p must point at 26 readable bytes, and nothing here checks bounds. Each field is read
// little-endian at its fixed offset; for example, the name length is at p+22 and the extra length
// follows it.
CabeceraLocal leerCabeceraLocal(const uint8_t* p)
{
    CabeceraLocal c;
    c.version = leer16(p);
    c.flags = leer16(p + 2);
    c.metodo = leer16(p + 4);
    c.hora = leer16(p + 6);
    c.fecha = leer16(p + 8);
    c.crc = leer32(p + 10);
    c.tamComprimido = leer32(p + 14);
    c.tamOriginal = leer32(p + 18);
    c.largoNombre = leer16(p + 22);
    c.largoExtra = leer16(p + 24);
    return c;
}

void aFechaDos(const QDateTime& local, uint16_t& fecha, uint16_t& hora)
{
    QDate d = local.date();
    QTime t = local.time();
    // An invalid date takes the same fallback as a year before 1980, which packs month 1 and day 1
    // with a year offset of 0.
    if (!d.isValid() || d.year() < 1980) {
        fecha = (1 << 5) | 1;
        hora = 0;
        return;
    }
    // The year offset has 7 bits, so later years are clamped, because 2107 - 1980 = 127 is the
    // largest value that fits.
    int anio = qMin(d.year(), 2107) - 1980;
    fecha = uint16_t((anio << 9) | (d.month() << 5) | d.day());
    // Seconds are kept in 2-second steps: 45 s is stored as 22, and deFechaDos reads it back as
    // 44.
    hora = uint16_t((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

QDateTime deFechaDos(uint16_t fecha, uint16_t hora)
{
    // A zero month or day, an hour field above 23, or a seconds field above 29 (more than 59 s)
    // makes the QDate or QTime invalid, and the result is a null QDateTime.
    QDate d(1980 + (fecha >> 9), (fecha >> 5) & 15, fecha & 31);
    QTime t((hora >> 11), (hora >> 5) & 63, (hora & 31) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t, Qt::LocalTime);
}

// Windows-1252 codes 0x80..0x9F; 0 where the code page leaves a hole.
static const char16_t kAlto[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Codes below 0x80 and from 0xA0 to 0xFF map to themselves. Only 0x80..0x9F need the table, and
// any other character is searched for among its entries.
int ansiDe(QChar c)
{
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    if (u < 0xA0 && kAlto[u - 0x80] == 0)
        return u; // a hole of the code page read back as itself
    for (int i = 0; i < 32; ++i)
        if (kAlto[i] == u && u != 0)
            return 0x80 + i;
    // A character found neither way gives -1, which aAnsi writes as '?'.
    return -1;
}

QByteArray aAnsi(const QString& s)
{
    QByteArray r;
    // Each UTF-16 unit becomes exactly one byte, so the result always has s.size() bytes.
    r.reserve(s.size());
    for (QChar c : s) {
        int b = ansiDe(c);
        r.append(b < 0 ? '?' : char(b));
    }
    return r;
}

// Bytes outside 0x80..0x9F become the character with the same code, as in a Latin-1 reading.
QString deAnsi(const char* p, int n)
{
    QString r;
    r.reserve(n);
    for (int i = 0; i < n; ++i) {
        uint8_t b = uint8_t(p[i]);
        if (b >= 0x80 && b < 0xA0)
            r.append(kAlto[b - 0x80] ? QChar(kAlto[b - 0x80]) : QChar(b)); // holes keep their code
        else
            r.append(QChar(b));
    }
    return r;
}

QString textoErrorES(int e, bool alCrear)
{
    switch (e) {
    case ENOENT:
        return alCrear ? QStringLiteral("Ruta incorrecta") : QStringLiteral("Fichero no encontrado");
    case ENOTDIR:
        return QStringLiteral("Ruta incorrecta");
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return QStringLiteral("Bad name or path or syntax");
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return QStringLiteral("Disco lleno");
    default:
        // Any other errno is reported with its number appended to the text.
        return QStringLiteral("Error de Entrada/Salida %1").arg(e);
    }
}

void avisarError(QObject* origen, const std::function<void(QObject*, const QString&)>& onError,
                 const QString& texto)
{
    // The handler receives the component as its sender, while both fallbacks receive only the
    // text.
    if (onError)
        onError(origen, texto);
    else if (AvisoZipSinManejador)
        AvisoZipSinManejador(texto);
    else
        qWarning().noquote() << texto;
}

} // namespace zipformato

#pragma once
// Pieces of the ZIP layout shared by the writer and the reader: signatures, little-endian
// fields, DOS dates, the ANSI (Windows-1252) spelling of names and the texts of file errors.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;

namespace zipformato {

constexpr uint32_t FirmaLocal = 0x04034B50;
constexpr uint32_t FirmaCentral = 0x02014B50;
constexpr uint32_t FirmaFinal = 0x06054B50;
constexpr int TamCabeceraLocal = 30;
constexpr int TamCabeceraCentral = 46;
constexpr int TamRegistroFinal = 22;

inline uint16_t leer16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t leer32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void poner16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void poner32(QByteArray& b, uint32_t v)
{
    poner16(b, uint16_t(v & 0xFFFF));
    poner16(b, uint16_t(v >> 16));
}

// The fields of a local header after its signature (offsets 4 to 29).
struct CabeceraLocal {
    uint16_t version = 0;
    uint16_t flags = 0;
    uint16_t metodo = 0;
    uint16_t hora = 0;
    uint16_t fecha = 0;
    uint32_t crc = 0;
    uint32_t tamComprimido = 0;
    uint32_t tamOriginal = 0;
    uint16_t largoNombre = 0;
    uint16_t largoExtra = 0;
};
CabeceraLocal leerCabeceraLocal(const uint8_t* p26); // the 26 bytes after the signature (or a
                                                     // central header's, from its offset 6)

// DOS date and time of a local time; years before 1980 become 1 January 1980.
void aFechaDos(const QDateTime& local, uint16_t& fecha, uint16_t& hora);
// The local time of a DOS date and time; invalid when the fields are out of range.
QDateTime deFechaDos(uint16_t fecha, uint16_t hora);

// Names are stored in the ANSI code page (Windows-1252); characters it lacks become "?".
QByteArray aAnsi(const QString& s);
QString deAnsi(const char* p, int n);
int ansiDe(QChar c); // the code of one character, or -1

// The reader's texts for file errors, by system error number.
// When creating a file, a missing folder (ENOENT) reads as a wrong path.
QString textoErrorES(int errnoValue, bool alCrear = false);

// An error of a component: to its OnError, else to AvisoZipSinManejador, else to qWarning.
void avisarError(QObject* origen, const std::function<void(QObject*, const QString&)>& onError,
                 const QString& texto);

} // namespace zipformato

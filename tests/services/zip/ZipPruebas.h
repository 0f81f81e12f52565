/*
 * Supplies the shared pieces of the ZIP tests. guardado and deflactado turn plain bytes into
 * Miembro records, archivo lays those out as a complete archive, and escribir puts it on disk.
 * extraer then runs TUnZip on it and gathers its result, errors and progress events, while leer,
 * ficheros and crc inspect what came out. ejecutar runs outside programs such as Info-ZIP in a
 * chosen folder.
 */
#pragma once
// Helpers of the ZIP tests: files in a temporary folder, archives made by hand, outside
// programs (Info-ZIP, python3) that check what we write, a reader run that keeps its events.
#include "services/zip/UnZip.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include <zlib.h>

namespace zippruebas {

// A test with its own temporary folder; f() names a file in it.
class CarpetaTemporal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString f(const QString& n) const { return dir.filePath(n); }
};

// What one run of the reader reported.
struct Resultado {
    bool ok = false;
    QStringList errores;
    std::vector<int> progreso;
};

// The callbacks capture r by reference. u is local to this call, so they cannot outlive r. An
// empty mask list leaves Files empty.
inline Resultado extraer(const QString& arc, const QString& destino, const QStringList& masks = {})
{
    Resultado r;
    TUnZip u;
    u.setArcName(arc);
    u.setExtrPath(destino);
    u.Files() = masks;
    u.OnError = [&](QObject*, const QString& t) { r.errores << t; };
    u.OnProgress = [&](QObject*, qint16 p) { r.progreso.push_back(p); };
    r.ok = u.Execute();
    return r;
}

inline QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void escribir(const QString& ruta, const QByteArray& datos)
{
    // Parent folders are made first. A failed open writes nothing and reports nothing.
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly))
        f.write(datos);
}

inline uint32_t crc(const QByteArray& d)
{
    // zlib's CRC-32, started from its initial value: the checksum a ZIP header stores for the
    // uncompressed data.
    return uint32_t(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(d.constData()), uInt(d.size())));
}

inline uint16_t u16(const QByteArray& b, qsizetype at)
{
    // Little-endian reads. at and the byte after it must lie inside b, since nothing is checked.
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}
inline uint32_t u32(const QByteArray& b, qsizetype at)
{
    return uint32_t(u16(b, at)) | (uint32_t(u16(b, at + 2)) << 16);
}

// Runs a program; its exit code, with stdout and stderr in salida.
inline int ejecutar(const QString& programa, const QStringList& args, QByteArray* salida = nullptr,
                    const QString& carpeta = QString())
{
    QProcess p;
    if (!carpeta.isEmpty())
        p.setWorkingDirectory(carpeta);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    // After two minutes without finishing, the run counts as failed with -1 and salida is left
    // unread; a crash also gives -1.
    if (!p.waitForFinished(120000))
        return -1;
    if (salida)
        *salida = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// One member of a hand-made archive.
struct Miembro {
    QByteArray nombre;
    // datos is what goes into the archive, stored or compressed, while crc and tamOriginal
    // describe the uncompressed bytes.
    QByteArray datos; // as stored in the archive
    uint16_t metodo = 0;
    uint32_t crc = 0;
    uint32_t tamOriginal = 0;
    uint16_t flags = 0;
    // DOS date and time: 1980 + 45 = 2025, June 15, and 10:20 with 15 × 2 = 30 seconds, which
    // lists as 15/06/2025 10:20:30.
    uint16_t fecha = (45 << 9) | (6 << 5) | 15, hora = (10 << 11) | (20 << 5) | 15;
};

// A stored member: method 0, data kept as given, and crc and size taken from that data.
inline Miembro guardado(const QByteArray& nombre, const QByteArray& datos)
{
    Miembro m;
    m.nombre = nombre;
    m.datos = datos;
    m.crc = crc(datos);
    m.tamOriginal = uint32_t(datos.size());
    return m;
}

inline QByteArray deflateCrudo(const QByteArray& d)
{
    z_stream z{};
    // Window bits of -15 give raw deflate with no zlib header or checksum, the form ZIP method 8
    // holds. The buffer is sized by deflateBound, so one Z_FINISH call writes the whole stream;
    // return codes are not checked.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(d.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(d.constData()));
    z.avail_in = uInt(d.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

inline Miembro deflactado(const QByteArray& nombre, const QByteArray& datos)
{
    Miembro m = guardado(nombre, datos);
    m.datos = deflateCrudo(datos);
    m.metodo = 8;
    return m;
}

// Little-endian writes, the byte order of every ZIP header field.
inline void p16(QByteArray& b, uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void p32(QByteArray& b, uint32_t v)
{
    p16(b, uint16_t(v));
    p16(b, uint16_t(v >> 16));
}

// A whole archive: local headers, data, central directory and end record.
inline QByteArray archivo(const std::vector<Miembro>& miembros)
{
    QByteArray a, central;
    for (const Miembro& m : miembros) {
        // The fields from version needed to extra length are the same in the local header and the
        // central entry, so they are built once and copied into both.
        QByteArray campos;
        p16(campos, 20);
        p16(campos, m.flags);
        p16(campos, m.metodo);
        p16(campos, m.hora);
        p16(campos, m.fecha);
        p32(campos, m.crc);
        p32(campos, uint32_t(m.datos.size()));
        p32(campos, m.tamOriginal);
        p16(campos, uint16_t(m.nombre.size()));
        p16(campos, 0);
        // The local header's offset goes into the central entry, where a reader looks for it.
        uint32_t pos = uint32_t(a.size());
        p32(a, 0x04034B50);
        a += campos;
        a += m.nombre + m.datos;
        p32(central, 0x02014B50);
        p16(central, 20);
        central += campos;
        // Comment length, disk number and internal attributes are zero, followed by the external
        // attributes and the local header offset.
        p16(central, 0);
        p16(central, 0);
        p16(central, 0);
        p32(central, 0x20);
        p32(central, pos);
        central += m.nombre;
    }
    // The end record follows the central directory: disk numbers 0, the member count twice, the
    // directory's size and offset, and an empty comment. Sizes and counts are plain 16- and 32-bit
    // fields, with no ZIP64 records.
    uint32_t inicio = uint32_t(a.size());
    a += central;
    p32(a, 0x06054B50);
    p16(a, 0);
    p16(a, 0);
    p16(a, uint16_t(miembros.size()));
    p16(a, uint16_t(miembros.size()));
    p32(a, uint32_t(central.size()));
    p32(a, inicio);
    p16(a, 0);
    return a;
}

// Every file below a folder, relative names, sorted.
inline QStringList ficheros(const QString& carpeta)
{
    QStringList r;
    QDir d(carpeta);
    const QFileInfoList todos = d.entryInfoList(QDir::Files | QDir::Hidden | QDir::Dirs |
                                                QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : todos) {
        if (fi.isDir()) {
            for (const QString& s : ficheros(fi.filePath()))
                r.append(fi.fileName() + QLatin1Char('/') + s);
        } else {
            r.append(fi.fileName());
        }
    }
    r.sort();
    return r;
}

} // namespace zippruebas

/*
 * Builds a ZIP archive from listed files and wildcard masks. Execute gathers members into a map
 * sorted by stored name bytes, then compresses each one either whole with the LZW encoder (method
 * 1, or stored when it refuses) or as 1 MiB deflate slices from comprimirBloque, made inline or by
 * the Taller worker pool, which hands slices back in archive order. Local headers and data go to a
 * QSaveFile as they come, then the central directory and the end record; the result is read back
 * and only then committed.
 */
#include "services/zip/Zip.h"
#include "services/zip/ZipFormato.h"
#include "services/zip/ZipShrink.h"
#include "platform/file/GuardadoComprobado.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <map>
#include <memory>
#include <zlib.h>

using namespace zipformato;

namespace {

struct Miembro {
    QString carpeta;        // the whole folder: a cut one would name no file
    QString nombre;         // at most 80 characters
    QByteArray nombreBytes; // Windows-1252 when it holds the name, else UTF-8 (flag bit 11)
    bool utf8 = false;
    QByteArray extra; // the Unicode path field of a name that is not plain ASCII
    uint16_t fecha = 0, hora = 0;
    qint64 tam = 0; // as listed
};

struct Escrito {      // what the central directory repeats
    QByteArray local; // the 26 bytes after the signature
    QByteArray nombre;
    QByteArray extra;
    // Offset of the local header from the start of the archive.
    uint32_t desplazamiento;
};

// What a worker made of one member.
struct Comprimido {
    // Each Fallo kind gets its own message in Execute; only NoAbre lets the run go on to other
    // members.
    enum Fallo { Ninguno, NoAbre, Lectura, Grande, Deflate, Cambiado } fallo = Ninguno;
    int codigo = 0; // errno of a failed read
    uint32_t crc = 0;
    uint64_t tam = 0;
    QByteArray datos;
    // Set under the Taller mutex once a worker has stored the result; tomar waits on it.
    bool listo = false;
};

// Stores the name in Windows-1252 when every character has an ansiDe code, else in UTF-8 with flag
// bit 11. Any non-ASCII name also gets a Unicode path extra field (tag 0x7075): version 1, the
// CRC-32 of the stored name bytes, then the UTF-8 name, so "é.txt" (6 UTF-8 bytes) has a data size
// of 11.
void nombreDe(Miembro& m)
{
    bool ansi = true, ascii = true;
    for (QChar c : std::as_const(m.nombre)) {
        ascii = ascii && c.unicode() < 0x80;
        ansi = ansi && ansiDe(c) >= 0;
    }
    m.utf8 = !ansi;
    m.nombreBytes = ansi ? aAnsi(m.nombre) : m.nombre.toUtf8();
    if (!ascii) {
        const QByteArray u = m.nombre.toUtf8();
        poner16(m.extra, 0x7075);
        poner16(m.extra, uint16_t(5 + u.size()));
        m.extra.append(char(1));
        poner32(
            m.extra,
            uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(m.nombreBytes.constData()),
                           uInt(m.nombreBytes.size()))));
        m.extra += u;
    }
}

QString absoluto(const QString& nombre)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(nombre));
}

bool tieneComodines(const QString& s)
{
    // Only the part after the last '/' is checked for wildcards.
    QString nombre = s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
    return nombre.contains(QLatin1Char('*')) || nombre.contains(QLatin1Char('?'));
}

// The files a line of Files stands for: itself, or the files of its folder fitting the mask.
QFileInfoList ficherosDe(const QString& linea)
{
    QFileInfoList r;
    if (!tieneComodines(linea)) {
        QFileInfo fi(linea);
        if (fi.isFile())
            r.append(fi);
        return r;
    }
    QFileInfo mascara(linea);
    QString absMascara = absoluto(linea);
    // Lists every file of the mask's folder, hidden ones included, in name order; a file is kept
    // where MismoFichero matches its absolute path against the absolute mask.
    const QFileInfoList todos =
        QDir(mascara.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : todos)
        if (fi.isFile() && MismoFichero(absMascara, absoluto(fi.filePath())))
            r.append(fi);
    return r;
}

// Members are deflated in slices of this size, each primed with the 32 KB before it and ended
// on a byte boundary, so the slices can be made side by side and the archive is the same bytes
// whatever the number of workers.
constexpr qint64 TamBloque = qint64(1) << 20;
constexpr qint64 Diccionario = 32768;

// Number of slices, at least one so an empty file still yields a member: 2.5 MiB gives 3, and 0
// bytes gives 1.
qint64 bloquesDe(const Miembro& m)
{
    return std::max<qint64>(1, (m.tam + TamBloque - 1) / TamBloque);
}

} // namespace

TZip::TZip(QObject* owner) : QObject(owner) {}

TZip::~TZip() = default;

void TZip::error(const QString& text)
{
    zipformato::avisarError(this, OnError, text);
}

// Slice k of a member read and deflated, off the calling thread: only plain data, no events.
static void comprimirBloque(const Miembro& m, qint64 k, Comprimido& r)
{
    QFile fuente(m.carpeta + QLatin1Char('/') + m.nombre);
    if (!fuente.open(QIODevice::ReadOnly)) {
        r.fallo = Comprimido::NoAbre;
        return;
    }
    // Slice 2 starts at 2 MiB and reads from 2 MiB - 32 KiB, and those preceding 32 KB become the
    // deflate dictionary; slice 0 has no dictionary.
    const qint64 inicio = k * TamBloque, previo = std::min(inicio, Diccionario);
    // For an empty file, slice 0 is also the last, with largo 0.
    const bool ultimo = (k + 1) * TamBloque >= m.tam;
    const qint64 largo = ultimo ? m.tam - inicio : TamBloque;
    // errno is cleared so a failed read reports its own code, or EIO when none was set.
    errno = 0;
    QByteArray datos;
    if (fuente.seek(inicio - previo))
        datos = fuente.read(previo + largo);
    if (fuente.error() != QFileDevice::NoError) {
        r.fallo = Comprimido::Lectura;
        r.codigo = errno ? errno : EIO;
        return;
    }
    // A table file must not change while it is packed: a slice of another size, or a file that
    // grew, would make a member that is neither the old file nor the new one.
    if (datos.size() != previo + largo || (ultimo && fuente.size() != m.tam)) {
        r.fallo = Comprimido::Cambiado;
        return;
    }
    const Bytef* propio = reinterpret_cast<const Bytef*>(datos.constData()) + previo;
    r.tam = uint64_t(largo);
    r.crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), propio, uInt(largo)));
    z_stream z{};
    // Raw deflate without a zlib header, since the ZIP entry holds the bare stream.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        r.fallo = Comprimido::Deflate;
        return;
    }
    int ok = Z_OK;
    if (previo > 0)
        ok = deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(datos.constData()), uInt(previo));
    // deflateBound plus a margin, so one deflate call can take the whole slice and its flush.
    r.datos.resize(qsizetype(deflateBound(&z, uLong(largo)) + 64));
    z.next_in = const_cast<Bytef*>(propio);
    z.avail_in = uInt(largo);
    z.next_out = reinterpret_cast<Bytef*>(r.datos.data());
    z.avail_out = uInt(r.datos.size());
    if (ok == Z_OK)
        ok = deflate(&z, ultimo ? Z_FINISH : Z_SYNC_FLUSH);
    r.datos.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    // Success needs all input consumed, with Z_STREAM_END after Z_FINISH or Z_OK after a sync
    // flush.
    if (ok != (ultimo ? Z_STREAM_END : Z_OK) || z.avail_in != 0)
        r.fallo = Comprimido::Deflate;
}

namespace {

struct Trozo {
    const Miembro* miembro;
    qint64 bloque;
};

// Slices compressed side by side, at most a few per worker ahead of the writer, handed
// over in archive order.
class Taller {
public:
    // ventana_ is four slices per worker: no worker starts slice i until i < entregados_ +
    // ventana_, which bounds the results held in memory. trozos is kept by reference and must
    // outlive the Taller.
    Taller(const std::vector<Trozo>& trozos, int hilos)
        : trozos_(trozos), hechos_(trozos.size()), ventana_(size_t(hilos) * 4)
    {
        for (int i = 0; i < hilos; ++i)
            hilos_.emplace_back([this] { trabajar(); });
    }
    // Raises parar_ and joins every worker; a worker inside comprimirBloque finishes its slice
    // first.
    ~Taller()
    {
        {
            std::lock_guard<std::mutex> l(mx_);
            parar_ = true;
        }
        cv_.notify_all();
        for (std::thread& t : hilos_)
            t.join();
    }
    // Waits for slice i, the next one in order, and hands it over.
    Comprimido tomar(size_t i)
    {
        std::unique_lock<std::mutex> l(mx_);
        cv_.wait(l, [&] { return hechos_[i].listo; });
        Comprimido r = std::move(hechos_[i]);
        entregados_ = i + 1;
        l.unlock();
        cv_.notify_all();
        return r;
    }

private:
    void trabajar()
    {
        for (;;) {
            size_t i;
            {
                std::unique_lock<std::mutex> l(mx_);
                // Wakes to stop, when no slices remain, or when the next slice falls inside the
                // window.
                cv_.wait(l, [&] {
                    return parar_ || siguiente_ >= trozos_.size() || siguiente_ < entregados_ + ventana_;
                });
                if (parar_ || siguiente_ >= trozos_.size())
                    return;
                i = siguiente_++;
            }
            Comprimido r;
            try {
                comprimirBloque(*trozos_[i].miembro, trozos_[i].bloque, r);
            } catch (const std::bad_alloc&) {
                r = Comprimido();
                r.fallo = Comprimido::Lectura;
                r.codigo = ENOMEM;
            }
            {
                std::lock_guard<std::mutex> l(mx_);
                hechos_[i] = std::move(r);
                hechos_[i].listo = true;
            }
            cv_.notify_all();
        }
    }
    const std::vector<Trozo>& trozos_;
    std::vector<Comprimido> hechos_;
    size_t ventana_;
    size_t siguiente_ = 0, entregados_ = 0;
    bool parar_ = false;
    std::mutex mx_;
    std::condition_variable cv_;
    std::vector<std::thread> hilos_;
};

} // namespace

bool TZip::Execute()
{
    try {
        // An existing archive is replaced only when overwrite_ is set.
        if (QFileInfo::exists(arcName_) && !overwrite_) {
            error(QStringLiteral("¡No hay permisos de escritura para el fichero %1!").arg(arcName_));
            return false;
        }
        const QString nada = QStringLiteral("¡No se seleccionaron ficheros para comprimir!");
        if (files_.isEmpty()) {
            error(nada);
            return false;
        }
        // Member list, sorted byte-wise by stored name; a later file of the same name
        // replaces it. Distinct names keep distinct members.
        std::map<std::pair<QByteArray, bool>, Miembro> miembros;
        const QString archivo = absoluto(arcName_);
        // canonicalFilePath is empty while the archive does not exist, so then only the cleaned
        // absolute path is compared.
        const QString archivoReal = QFileInfo(arcName_).canonicalFilePath();
        bool algunFichero = false, falta = false;
        for (const QString& linea : std::as_const(files_)) {
            const QFileInfoList encontrados = ficherosDe(linea);
            // A missing plain name is an error; a mask that matches nothing is not, as long as
            // some line found a file.
            if (encontrados.isEmpty() && !tieneComodines(linea)) {
                error(QStringLiteral("No se encuentra el fichero %1").arg(linea));
                falta = true;
            }
            algunFichero = algunFichero || !encontrados.isEmpty();
            for (const QFileInfo& fi : encontrados) {
                QString ruta = absoluto(fi.filePath());
                if (ruta == archivo || (!archivoReal.isEmpty() && fi.canonicalFilePath() == archivoReal))
                    continue; // never the archive into itself
                Miembro m;
                m.carpeta = QFileInfo(ruta).path();
                m.nombre = fi.fileName();
                if (m.nombre.size() > 80)
                    m.nombre.truncate(m.nombre.at(79).isHighSurrogate() ? 79 : 80);
                nombreDe(m);
                aFechaDos(fi.lastModified(), m.fecha, m.hora);
                m.tam = fi.size();
                // Keyed by stored bytes and encoding flag, so a later file whose name yields the
                // same key replaces the earlier one.
                miembros[{m.nombreBytes, m.utf8}] = m;
            }
        }
        if (!algunFichero || falta)
            return false; // an incomplete package is never written
        if (miembros.empty()) {
            error(nada);
            return false;
        }
        // The end record holds the member counts in 16 bits.
        if (miembros.size() > 65535) {
            error(QStringLiteral("¡Demasiados ficheros para un fichero ZIP (máximo 65535)!"));
            return false;
        }
        std::unique_ptr<zipshrink::Codificador> shrink;
        try {
            shrink.reset(new zipshrink::Codificador);
        } catch (const std::bad_alloc&) {
            error(QStringLiteral("¡No hay memoria suficiente para almacenar las estructuras LZW!"));
            return false;
        }

        // Written to a temporary file and put in place whole, so a failed run never leaves
        // a partial archive under the package's name: the old one stays.
        QSaveFile salida(arcName_);
        errno = 0;
        if (!salida.open(QIODevice::WriteOnly)) {
            error(QStringLiteral("Open output file error: %1 fichero: %2").arg(errno).arg(arcName_));
            return false;
        }
        auto fallaEscritura = [&]() {
            const int e = errno;
            salida.cancelWriting();
            error(fichero::TextoFalloEscritura(arcName_, e));
            return false;
        };
        std::vector<const Miembro*> orden;
        for (const auto& [clave, m] : miembros)
            orden.push_back(&m);
        std::vector<Trozo> trozos;
        // Members above 4 GiB get no slices, so slice indices stay aligned with the writer loop,
        // which reports those members as too large before taking any slice.
        for (const Miembro* m : orden)
            if (m->tam <= qint64(0xFFFFFFFFu))
                for (qint64 k = 0; k < bloquesDe(*m); ++k)
                    trozos.push_back({m, k});
        // hardware_concurrency may return 0; the clamp turns that into 1 and caps the threads at
        // the number of slices.
        int hilos = hilos_ > 0 ? hilos_ : int(std::thread::hardware_concurrency());
        hilos = std::clamp(hilos, 1, int(std::max<size_t>(1, trozos.size())));
        std::unique_ptr<Taller> taller;
        // The pool is used only for deflate and only with more than one thread; otherwise slices
        // are compressed inline in order.
        if (!shrink_ && hilos > 1)
            taller = std::make_unique<Taller>(trozos, hilos);
        size_t trozo = 0;
        bool completo = true;
        uint64_t posicion = 0;
        std::vector<Escrito> escritos;
        for (size_t i = 0; i < orden.size(); ++i) {
            const Miembro& m = *orden[i];
            Comprimido c;
            uint16_t metodo = 8;
            if (!shrink_ && m.tam > qint64(0xFFFFFFFFu)) {
                c.fallo = Comprimido::Grande;
            } else if (!shrink_) {
                for (qint64 k = 0; k < bloquesDe(m); ++k) {
                    Comprimido b;
                    if (taller)
                        b = taller->tomar(trozo++);
                    else
                        comprimirBloque(m, k, b);
                    // After a failure the member's remaining slices are still taken, keeping trozo
                    // in step with the pool.
                    if (c.fallo != Comprimido::Ninguno)
                        continue;
                    if (b.fallo != Comprimido::Ninguno) {
                        c.fallo = b.fallo;
                        c.codigo = b.codigo;
                        continue;
                    }
                    // crc32_combine joins the running CRC with the slice's CRC, given the slice
                    // length, so the member CRC equals one taken over the whole file.
                    c.crc = k == 0 ? b.crc : uint32_t(crc32_combine(c.crc, b.crc, z_off_t(b.tam)));
                    c.tam += b.tam;
                    c.datos += b.datos;
                }
            } else {
                QFile fuente(m.carpeta + QLatin1Char('/') + m.nombre);
                c.fallo = Comprimido::NoAbre;
                if (fuente.open(QIODevice::ReadOnly)) {
                    const QByteArray datos = fuente.readAll();
                    c.fallo = Comprimido::Ninguno;
                    c.tam = uint64_t(datos.size());
                    c.crc = uint32_t(crc32(crc32(0L, Z_NULL, 0),
                                           reinterpret_cast<const Bytef*>(datos.constData()),
                                           uInt(datos.size())));
                    // Method 1 when the LZW encoder succeeds; otherwise the bytes are stored as
                    // method 0.
                    metodo = shrink->Comprimir(datos, c.datos) ? 1 : 0;
                    if (metodo == 0)
                        c.datos = datos;
                }
            }
            switch (c.fallo) {
            case Comprimido::Ninguno:
                break;
            // An unopenable file is reported and the run goes on, so later failures are reported
            // too, but completo = false means no archive is kept.
            case Comprimido::NoAbre:
                error(QStringLiteral("No se pudo abrir %1, pasando al siguiente...").arg(m.nombre));
                completo = false;
                continue;
            case Comprimido::Lectura:
                salida.cancelWriting();
                error(QStringLiteral("%1 (%2)").arg(textoErrorES(c.codigo),
                                                    m.carpeta + QLatin1Char('/') + m.nombre));
                return false;
            case Comprimido::Grande:
                salida.cancelWriting();
                error(QStringLiteral("El fichero %1 es demasiado grande para un fichero ZIP").arg(m.nombre));
                return false;
            case Comprimido::Deflate:
                salida.cancelWriting();
                error(QStringLiteral("No se pudo comprimir %1").arg(m.nombre));
                return false;
            case Comprimido::Cambiado:
                salida.cancelWriting();
                error(QStringLiteral("El fichero %1 cambió mientras se comprimía").arg(m.nombre));
                return false;
            }
            if (OnProgress)
                OnProgress(this, 100);
            if (!completo)
                continue; // the archive will not be kept: only the failures still matter

            Escrito e;
            // The 26 local-header bytes after the signature: version 20, flags (bit 11 for UTF-8
            // names), method, DOS time and date, CRC, compressed and uncompressed sizes, then name
            // and extra lengths.
            poner16(e.local, 20);
            poner16(e.local, m.utf8 ? 0x0800 : 0);
            poner16(e.local, metodo);
            poner16(e.local, m.hora);
            poner16(e.local, m.fecha);
            poner32(e.local, c.crc);
            poner32(e.local, uint32_t(c.datos.size()));
            poner32(e.local, uint32_t(c.tam));
            poner16(e.local, uint16_t(m.nombreBytes.size()));
            poner16(e.local, uint16_t(m.extra.size()));
            e.nombre = m.nombreBytes;
            e.extra = m.extra;
            e.desplazamiento = uint32_t(posicion);
            QByteArray cabecera;
            poner32(cabecera, FirmaLocal);
            cabecera += e.local + e.nombre + e.extra;
            posicion += uint64_t(cabecera.size()) + uint64_t(c.datos.size());
            // Offsets are 32-bit, so the archive stops once a member would end past 4 GiB.
            if (posicion > 0xFFFFFFFFu) {
                salida.cancelWriting();
                error(QStringLiteral("¡El fichero ZIP %1 superaría los 4 GB!").arg(arcName_));
                return false;
            }
            if (salida.write(cabecera) != cabecera.size() || salida.write(c.datos) != c.datos.size())
                return fallaEscritura();
            escritos.push_back(std::move(e));
        }
        taller.reset();
        if (!completo || escritos.empty()) {
            salida.cancelWriting(); // the old archive, if any, stays
            return false;
        }

        QByteArray central;
        for (const Escrito& e : escritos) {
            // Central entry: version made by 20, the same 26 bytes as the local header, zero
            // comment length, disk and internal attributes, external attributes 0x20, then the
            // header offset, name and extra.
            poner32(central, FirmaCentral);
            poner16(central, 20);
            central += e.local;
            poner16(central, 0); // comment
            poner16(central, 0); // disk
            poner16(central, 0); // internal attributes
            poner32(central, 0x20);
            poner32(central, e.desplazamiento);
            central += e.nombre + e.extra;
        }
        // The end record's size and offset fields are 32-bit as well.
        if (posicion + uint64_t(central.size()) > 0xFFFFFFFFu) {
            salida.cancelWriting();
            error(QStringLiteral("¡El fichero ZIP %1 superaría los 4 GB!").arg(arcName_));
            return false;
        }
        const uint32_t tamCentral = uint32_t(central.size());
        // End record: disk numbers 0 and 0, member counts on this disk and in all, the directory
        // size and its offset (posicion, where the first entry starts), then comment length 0.
        poner32(central, FirmaFinal);
        poner16(central, 0);
        poner16(central, 0);
        poner16(central, uint16_t(escritos.size()));
        poner16(central, uint16_t(escritos.size()));
        poner32(central, tamCentral);
        poner32(central, uint32_t(posicion));
        poner16(central, 0);
        if (salida.write(central) != central.size())
            return fallaEscritura();
        // The archive is read back before it takes the package's name: what a reader finds
        // first (the central directory, then each local header) must be what was written.
        const uint64_t total = posicion + uint64_t(central.size());
        // Compares the file size, the central directory at posicion and each local header at its
        // offset with what was written; a non-empty text marks a mismatch.
        const auto leerDeVuelta = [&](QIODevice& escrito) -> QString {
            const QString danado =
                QStringLiteral("El fichero ZIP %1 no ha quedado bien escrito en el disco.").arg(arcName_);
            if (uint64_t(escrito.size()) != total || !escrito.seek(qint64(posicion)) ||
                escrito.read(central.size()) != central)
                return danado;
            for (const Escrito& e : escritos) {
                QByteArray cabecera;
                poner32(cabecera, FirmaLocal);
                cabecera += e.local + e.nombre + e.extra;
                if (!escrito.seek(e.desplazamiento) || escrito.read(cabecera.size()) != cabecera)
                    return danado;
            }
            return {};
        };
        // A non-empty text from ConfirmarGuardado is reported as the run's failure.
        const QString fallo = fichero::ConfirmarGuardado(salida, leerDeVuelta);
        if (!fallo.isEmpty()) {
            error(fallo);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Any bad_alloc not caught nearer ends the run with a memory error.
        error(QStringLiteral("¡No hay memoria suficiente para procesar todos los ficheros!"));
        return false;
    } catch (const std::exception& e) {
        error(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

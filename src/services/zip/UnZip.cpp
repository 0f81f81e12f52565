#include "services/zip/UnZip.h"
#include "services/zip/UnZipFlujo.h"
#include "services/zip/ZipFormato.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace zipformato;

namespace {

// The reader's input-output texts: a refused access reads as such.
QString textoErrorLectura(int e, bool alCrear = false)
{
    switch (e) {
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return QStringLiteral("Acceso denegado");
    default:
        return textoErrorES(e, alCrear);
    }
}

constexpr size_t kBuffer = 65536;

// Joined by hand: QDir takes a name starting with ':' for a resource path, already absolute.
QString absoluto(const QString& nombre)
{
    return QDir::cleanPath(
        nombre.startsWith(QLatin1Char('/')) ? nombre : QDir::currentPath() + QLatin1Char('/') + nombre);
}

// The archive, read through one buffer.
class Archivo {
public:
    ~Archivo() { cerrar(); }
    bool abrir(const QString& ruta)
    {
        fd_ = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return false;
        }
        struct stat st;
        if (::fstat(fd_, &st) == 0)
            tam_ = uint64_t(st.st_size);
        return true;
    }
    void cerrar()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    // Bytes copied; fewer than n at the end of the file or on an error (error() tells).
    size_t leer(uint8_t* destino, size_t n)
    {
        size_t hecho = 0;
        while (hecho < n) {
            if (pos_ == fin_ && !rellenar())
                break;
            size_t k = std::min(n - hecho, fin_ - pos_);
            std::copy(buf_.data() + pos_, buf_.data() + pos_ + k, destino + hecho);
            pos_ += k;
            hecho += k;
        }
        return hecho;
    }
    // Hands out up to n buffered bytes without copying.
    size_t trozo(const uint8_t*& p, size_t n)
    {
        if (pos_ == fin_ && !rellenar())
            return 0;
        size_t k = std::min(n, fin_ - pos_);
        p = buf_.data() + pos_;
        pos_ += k;
        return k;
    }
    bool saltar(uint64_t n)
    {
        if (n <= fin_ - pos_) {
            pos_ += size_t(n);
            return true;
        }
        n -= fin_ - pos_;
        pos_ = fin_ = 0;
        if (n > restante())
            return false;
        desplazamiento_ += n;
        return ::lseek(fd_, off_t(desplazamiento_), SEEK_SET) >= 0 || (error_ = errno, false);
    }
    // Moves the read position to an absolute offset of the archive.
    bool irA(uint64_t destino)
    {
        pos_ = fin_ = 0;
        desplazamiento_ = destino;
        return ::lseek(fd_, off_t(destino), SEEK_SET) >= 0 || (error_ = errno, false);
    }
    uint64_t tam() const { return tam_; }
    uint64_t restante() const
    {
        return (tam_ > desplazamiento_ ? tam_ - desplazamiento_ : 0) + (fin_ - pos_);
    }
    int error() const { return error_; }

private:
    bool rellenar()
    {
        if (fd_ < 0)
            return false;
        ssize_t n;
        do
            n = ::read(fd_, buf_.data(), buf_.size());
        while (n < 0 && errno == EINTR);
        if (n < 0)
            error_ = errno;
        if (n <= 0)
            return false;
        pos_ = 0;
        fin_ = size_t(n);
        desplazamiento_ += uint64_t(n);
        return true;
    }
    int fd_ = -1;
    int error_ = 0;
    std::vector<uint8_t> buf_ = std::vector<uint8_t>(kBuffer);
    size_t pos_ = 0, fin_ = 0;
    uint64_t desplazamiento_ = 0; // file position after the buffered bytes
    uint64_t tam_ = 0;
};

// The member's compressed bytes. Progress: with R bytes still to read and P(R) the rounded
// percentage 100 R / C (halves to even), a byte taken where P(R) differs from P(R + 1)
// raises 100 - P(R) first.
class FuenteMiembro : public unzip::Origen {
public:
    FuenteMiembro(Archivo& a, uint64_t c, std::function<void(qint16)> aviso)
        : a_(a), c_(c), r_(c), aviso_(std::move(aviso))
    {
        evento_ = c_ == 0 ? -1 : siguienteEvento(int64_t(r_));
    }
    uint64_t restante() const { return r_; }

protected:
    bool rellenar() override
    {
        if (r_ == 0)
            return false;
        if (int64_t(r_) == evento_) {
            if (aviso_)
                aviso_(qint16(100 - p(r_)));
            evento_ = siguienteEvento(int64_t(r_) - 1);
        }
        const uint8_t* q = nullptr;
        const uint64_t sinEvento = evento_ > 0 ? r_ - uint64_t(evento_) : r_;
        size_t k = a_.trozo(q, size_t(std::min<uint64_t>(kBuffer, sinEvento)));
        if (k == 0)
            return false;
        r_ -= k;
        pos_ = q;
        fin_ = q + k;
        return true;
    }

private:
    int64_t p(uint64_t r) const
    {
        uint64_t q = 100 * r / c_, resto = 100 * r % c_;
        if (2 * resto > c_ || (2 * resto == c_ && (q & 1)))
            ++q;
        return int64_t(q);
    }
    // The largest r <= x where the percentage changes, or -1.
    int64_t siguienteEvento(int64_t x) const
    {
        if (x < 0)
            return -1;
        int64_t v = p(uint64_t(x) + 1);
        if (p(uint64_t(x)) < v)
            return x;
        if (v == 0)
            return -1;
        int64_t lo = 0, hi = x - 1; // p(lo) = 0 < v
        while (lo < hi) {
            int64_t mid = lo + (hi - lo + 1) / 2;
            if (p(uint64_t(mid)) < v)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }
    Archivo& a_;
    uint64_t c_, r_;
    int64_t evento_;
    std::function<void(qint16)> aviso_;
};

class SalidaFichero : public unzip::Salida {
public:
    SalidaFichero(int fd, uint64_t limite) : Salida(limite), fd_(fd) {}

protected:
    bool guardar(const uint8_t* p, size_t n) override
    {
        while (n > 0) {
            ssize_t k = ::write(fd_, p, n);
            if (k < 0 && errno == EINTR)
                continue;
            if (k <= 0) {
                fallo_ = k < 0 ? errno : ENOSPC;
                return false;
            }
            p += k;
            n -= size_t(k);
        }
        return true;
    }

private:
    int fd_;
};

bool inflar(unzip::Origen& o, unzip::Salida& s, uint64_t tam)
{
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    std::vector<uint8_t> out(kBuffer);
    uint64_t falta = tam;
    while (falta > 0 && s.fallo() == 0) {
        if (z.avail_in == 0) {
            const uint8_t* p;
            size_t n;
            if (!o.bloque(p, n))
                break;
            z.next_in = const_cast<Bytef*>(p);
            z.avail_in = uInt(n);
        }
        z.next_out = out.data();
        z.avail_out = uInt(std::min<uint64_t>(out.size(), falta));
        uInt antesIn = z.avail_in, antesOut = z.avail_out;
        int r = inflate(&z, Z_NO_FLUSH);
        size_t hecho = antesOut - z.avail_out;
        s.escribir(out.data(), hecho);
        falta -= hecho;
        if (r == Z_STREAM_END || (r != Z_OK && r != Z_BUF_ERROR))
            break;
        if (hecho == 0 && antesIn == z.avail_in && z.avail_in > 0)
            break;
    }
    inflateEnd(&z);
    return falta == 0;
}

// A member name that would land outside the target folder: absolute, with a drive, with a
// ".." step, or holding a NUL.
bool nombreInseguro(const QString& nombre)
{
    if (nombre.startsWith(QLatin1Char('/')) || nombre.contains(QChar(0)))
        return true;
    if (nombre.size() >= 2 && nombre[1] == QLatin1Char(':') && nombre[0].isLetter())
        return true;
    const QStringList partes = nombre.split(QLatin1Char('/'));
    return partes.contains(QStringLiteral(".."));
}

// One member as the archive describes it: from the central directory, or from its local
// header when the archive has no readable central directory.
struct Entrada {
    uint16_t flags = 0, metodo = 0, hora = 0, fecha = 0;
    uint32_t crc = 0;
    uint64_t tamComprimido = 0, tamOriginal = 0;
    uint64_t desplazamiento = 0; // of the local header
    uint16_t largoNombre = 0, largoExtra = 0;
    QString nombre; // whole; only the first 255 characters count
};

Entrada entradaDe(const CabeceraLocal& c)
{
    Entrada e;
    e.flags = c.flags;
    e.metodo = c.metodo;
    e.hora = c.hora;
    e.fecha = c.fecha;
    e.crc = c.crc;
    e.tamComprimido = c.tamComprimido;
    e.tamOriginal = c.tamOriginal;
    e.largoNombre = c.largoNombre;
    e.largoExtra = c.largoExtra;
    return e;
}

constexpr int LargoNombreMaximo = 255;

constexpr uint32_t FirmaLocalizador64 = 0x07064B50;
constexpr uint32_t FirmaFinal64 = 0x06064B50;
constexpr uint16_t ExtraZip64 = 0x0001;
constexpr uint16_t ExtraRutaUnicode = 0x7075;

uint64_t leer64(const uint8_t* p)
{
    return uint64_t(leer32(p)) | (uint64_t(leer32(p + 4)) << 32);
}

uint32_t crcDe(const QByteArray& b)
{
    return uint32_t(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

// The name as other programs mean it: UTF-8 when flag bit 11 says so, else the Unicode path
// field when it still belongs to this name (its CRC), else Windows-1252.
QString decodificarNombre(const QByteArray& bytes, uint16_t flags, const uint8_t* extra, size_t largoExtra)
{
    QString nombre;
    if (flags & 0x0800) {
        nombre = QString::fromUtf8(bytes);
    } else {
        for (size_t i = 0; i + 4 <= largoExtra;) {
            const uint16_t id = leer16(extra + i), n = leer16(extra + i + 2);
            if (i + 4 + n > largoExtra)
                break;
            if (id == ExtraRutaUnicode && n >= 5 && extra[i + 4] == 1 &&
                leer32(extra + i + 5) == crcDe(bytes)) {
                nombre = QString::fromUtf8(reinterpret_cast<const char*>(extra + i + 9), int(n - 5));
                break;
            }
            i += 4 + n;
        }
        if (nombre.isNull())
            nombre = deAnsi(bytes.constData(), int(bytes.size()));
    }
    return nombre;
}

// The 64-bit values of the ZIP64 field, for the 32-bit fields that hold all ones.
void leerZip64(Entrada& e, bool original, bool comprimido, bool desplazamiento, const uint8_t* extra,
               size_t largoExtra)
{
    for (size_t i = 0; i + 4 <= largoExtra;) {
        const uint16_t id = leer16(extra + i), n = leer16(extra + i + 2);
        if (i + 4 + n > largoExtra)
            return;
        if (id == ExtraZip64) {
            const uint8_t* p = extra + i + 4;
            size_t k = 0;
            auto tomar = [&](uint64_t& v) {
                if (k + 8 <= n) {
                    v = leer64(p + k);
                    k += 8;
                }
            };
            if (original)
                tomar(e.tamOriginal);
            if (comprimido)
                tomar(e.tamComprimido);
            if (desplazamiento)
                tomar(e.desplazamiento);
            return;
        }
        i += 4 + n;
    }
}

// How the central directory read went.
enum class Directorio { Leido, Ausente, Danado, VariosDiscos };

// Reads the central directory, as other readers do: the end record from the back of the
// archive, its ZIP64 form when present, then every header. Danado keeps the entries read
// before the damage.
Directorio leerDirectorio(Archivo& a, std::vector<Entrada>& entradas)
{
    const uint64_t tam = a.tam();
    if (tam < TamRegistroFinal)
        return Directorio::Ausente;
    const uint64_t cola = std::min<uint64_t>(tam, TamRegistroFinal + 65535 + 20);
    std::vector<uint8_t> c(cola);
    if (!a.irA(tam - cola) || a.leer(c.data(), cola) != cola)
        return Directorio::Ausente;
    int64_t fin = -1;
    for (int64_t i = int64_t(cola) - TamRegistroFinal; i >= 0; --i)
        if (leer32(&c[size_t(i)]) == FirmaFinal &&
            uint64_t(i) + TamRegistroFinal + leer16(&c[size_t(i) + 20]) <= cola) {
            fin = i;
            break;
        }
    if (fin < 0)
        return Directorio::Ausente;
    const uint8_t* r = &c[size_t(fin)];
    if (leer16(r + 4) != 0 || leer16(r + 6) != 0)
        return Directorio::VariosDiscos;
    uint64_t cuenta = leer16(r + 10), tamCentral = leer32(r + 12), inicio = leer32(r + 16);
    // Where the central directory ends: at the record that follows it.
    uint64_t tras = tam - cola + uint64_t(fin);
    if (fin >= 20 && leer32(&c[size_t(fin) - 20]) == FirmaLocalizador64) {
        uint64_t donde = leer64(&c[size_t(fin) - 20 + 8]);
        uint8_t z[56];
        auto final64 = [&](uint64_t w) {
            return tam >= 56 && w <= tam - 56 && a.irA(w) && a.leer(z, 56) == 56 && leer32(z) == FirmaFinal64;
        };
        // Bytes put before the archive move the ZIP64 end record too; it lies just before
        // its locator.
        if (!final64(donde)) {
            const uint64_t junto = tras - 20 - 56;
            if (tras < 20 + 56 || junto <= donde || !final64(junto))
                return Directorio::Danado;
            donde = junto;
        }
        if (leer32(z + 16) != 0 || leer32(z + 20) != 0)
            return Directorio::VariosDiscos;
        cuenta = leer64(z + 32);
        tamCentral = leer64(z + 40);
        inicio = leer64(z + 48);
        tras = donde;
    }
    // A self-extracting stub or other bytes before the archive: the directory is not where
    // the end record says but that many bytes further on, and so is every member. Read on
    // shifted, as unzip does.
    uint64_t prefijo = 0;
    auto directorioEn = [&](uint64_t w) {
        uint8_t s[4];
        return w <= tam - 4 && a.irA(w) && a.leer(s, 4) == 4 && leer32(s) == FirmaCentral;
    };
    if (cuenta > 0 && tamCentral <= tras && !directorioEn(inicio)) {
        const uint64_t real = tras - tamCentral;
        if (real > inicio && directorioEn(real)) {
            prefijo = real - inicio;
            inicio = real;
        }
    }
    if (inicio > tam || tamCentral > tam - inicio || cuenta > tamCentral / TamCabeceraCentral + 1)
        return Directorio::Ausente;
    std::vector<uint8_t> d(size_t(tamCentral) + 1);
    if (!a.irA(inicio) || a.leer(d.data(), size_t(tamCentral)) != tamCentral)
        return Directorio::Ausente;
    size_t p = 0;
    for (uint64_t k = 0; k < cuenta; ++k) {
        if (p + TamCabeceraCentral > tamCentral || leer32(&d[p]) != FirmaCentral)
            return k == 0 ? Directorio::Ausente : Directorio::Danado;
        const uint8_t* h = &d[p];
        // From its offset 6 a central header repeats the local header's fields.
        const CabeceraLocal cab = leerCabeceraLocal(h + 6);
        Entrada e = entradaDe(cab);
        const uint16_t largoComentario = leer16(h + 32);
        e.desplazamiento = leer32(h + 42);
        const size_t largo = size_t(TamCabeceraCentral) + e.largoNombre + e.largoExtra + largoComentario;
        if (p + largo > tamCentral)
            return k == 0 ? Directorio::Ausente : Directorio::Danado;
        const QByteArray bytes(reinterpret_cast<const char*>(h + TamCabeceraCentral), e.largoNombre);
        const uint8_t* extra = h + TamCabeceraCentral + e.largoNombre;
        leerZip64(e, cab.tamOriginal == 0xFFFFFFFFu, cab.tamComprimido == 0xFFFFFFFFu,
                  e.desplazamiento == 0xFFFFFFFFu, extra, e.largoExtra);
        e.desplazamiento += prefijo;
        e.nombre = decodificarNombre(bytes, e.flags, extra, e.largoExtra);
        entradas.push_back(std::move(e));
        p += largo;
    }
    return Directorio::Leido;
}

// Without a central directory (a cut archive) the local headers are walked from the start.
// Returns the text that stopped the walk, empty at a clean end.
QString recorrerLocales(Archivo& a, const QString& arcName, std::vector<Entrada>& entradas)
{
    const QString danado = QStringLiteral("Falta la cabecera o está dañada en %1").arg(arcName);
    if (!a.irA(0))
        return textoErrorLectura(a.error());
    uint64_t pos = 0;
    for (;;) {
        uint8_t cab[TamCabeceraLocal];
        size_t n = a.leer(cab, TamCabeceraLocal);
        if (n == 0 && a.error() == 0)
            return {};
        const uint32_t f = n >= 4 ? leer32(cab) : 0;
        if (f == FirmaCentral || f == FirmaFinal)
            return {};
        if (f != FirmaLocal || n != TamCabeceraLocal)
            return a.error() ? textoErrorLectura(a.error()) : danado;
        const CabeceraLocal c = leerCabeceraLocal(cab + 4);
        QByteArray bytes(c.largoNombre, '\0');
        std::vector<uint8_t> extra(c.largoExtra);
        if (a.leer(reinterpret_cast<uint8_t*>(bytes.data()), c.largoNombre) != c.largoNombre ||
            a.leer(extra.data(), c.largoExtra) != c.largoExtra)
            return danado;
        Entrada e = entradaDe(c);
        e.desplazamiento = pos;
        leerZip64(e, c.tamOriginal == 0xFFFFFFFFu, c.tamComprimido == 0xFFFFFFFFu, false, extra.data(),
                  extra.size());
        e.nombre = decodificarNombre(bytes, e.flags, extra.data(), extra.size());
        // Sizes that follow the data are only known from the central directory.
        if (e.flags & 0x0008)
            return QStringLiteral("El fichero ZIP %1 está incompleto o dañado").arg(arcName);
        const uint64_t datos = pos + TamCabeceraLocal + c.largoNombre + c.largoExtra;
        entradas.push_back(std::move(e));
        if (entradas.back().tamComprimido > a.tam() - std::min(a.tam(), datos))
            return {}; // the member itself reports the cut
        pos = datos + entradas.back().tamComprimido;
        if (!a.irA(pos))
            return textoErrorLectura(a.error());
    }
}

// Every member of the archive; the text of what stopped the listing short, if anything.
QString entradasDe(Archivo& a, const QString& arcName, std::vector<Entrada>& entradas, bool& conDirectorio)
{
    conDirectorio = false;
    switch (leerDirectorio(a, entradas)) {
    case Directorio::Leido:
        conDirectorio = true;
        return {};
    case Directorio::Danado:
        conDirectorio = true;
        return QStringLiteral("El directorio central del fichero ZIP %1 está dañado").arg(arcName);
    case Directorio::VariosDiscos:
        return QStringLiteral("El fichero ZIP %1 ocupa varios discos: no admitido").arg(arcName);
    case Directorio::Ausente:
        break;
    }
    entradas.clear();
    return recorrerLocales(a, arcName, entradas);
}

} // namespace

class TUnZip::Ejecucion {
public:
    explicit Ejecucion(TUnZip& z) : z_(z) {}
    bool ejecutar();

private:
    void extraer(const Entrada& e);
    // Where the member's data starts, after its local header; 0 when the header is refused.
    uint64_t inicioDatos(const Entrada& e);
    TUnZip& z_;
    Archivo a_;
    bool conDirectorio_ = false;
    bool correcto_ = true;
};

TUnZip::TUnZip(QObject* owner) : QObject(owner) {}

TUnZip::~TUnZip() = default;

void TUnZip::setExtrPath(const QString& value)
{
    extrPath_ = value;
    if (!extrPath_.isEmpty() && !extrPath_.endsWith(QLatin1Char('/')))
        extrPath_ += QLatin1Char('/');
}

void TUnZip::error(const QString& text)
{
    zipformato::avisarError(this, OnError, text);
}

void TUnZip::progreso(qint16 valor)
{
    if (OnProgress)
        OnProgress(this, valor);
}

bool TUnZip::Execute()
{
    try {
        return Ejecucion(*this).ejecutar();
    } catch (const std::bad_alloc&) {
        error(QStringLiteral("¡No hay memoria suficiente para almacenar las estructuras LZW!"));
        return false;
    } catch (const std::exception& e) {
        error(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

bool TUnZip::Ejecucion::ejecutar()
{
    if (!QFileInfo(z_.arcName_).isFile()) {
        z_.error(QStringLiteral("No existe el fichero ZIP %1").arg(z_.arcName_));
        return false;
    }
    if (z_.extrPath_.isEmpty())
        return false;
    if (!QDir(z_.extrPath_).exists() && !QDir().mkpath(z_.extrPath_)) {
        z_.error(QStringLiteral("No se pudo crear la carpeta %1").arg(z_.extrPath_));
        return false;
    }
    const bool sinMascaras = z_.files_.isEmpty();
    QStringList mascaras;
    for (const QString& m : std::as_const(z_.files_))
        mascaras.append(absoluto(m));
    if (mascaras.isEmpty())
        mascaras.append(absoluto(QStringLiteral("*.*")));
    if (!a_.abrir(z_.arcName_)) {
        z_.error(textoErrorLectura(a_.error()));
        return false;
    }
    std::vector<Entrada> entradas;
    const QString parada = entradasDe(a_, z_.arcName_, entradas, conDirectorio_);
    for (const Entrada& e : entradas) {
        QString nombre = e.nombre;
        nombre.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (nombreInseguro(nombre)) {
            z_.error(QStringLiteral(
                         "El fichero %1 quedaría fuera de la carpeta de destino, pasando al siguiente...")
                         .arg(nombre));
            correcto_ = false;
            continue;
        }
        if (nombre.endsWith(QLatin1Char('/')))
            continue; // folder entries hold no data; folders are made for their files
        // "" or "." names the target folder, not a file: left out quietly, a package would be
        // half-read while the run said True.
        const QString limpio = QDir::cleanPath(nombre);
        if (limpio.isEmpty() || limpio == QLatin1String(".")) {
            z_.error(QStringLiteral("¡Nombre de fichero no válido! El miembro \"%1\" nombra la carpeta de "
                                    "destino y no un fichero, pasando al siguiente...")
                         .arg(nombre));
            correcto_ = false;
            continue;
        }
        const QString propio = absoluto(nombre);
        // With no masks every member of the folder itself is taken, whatever its name holds.
        bool elegido = sinMascaras && !nombre.contains(QLatin1Char('/'));
        for (const QString& m : std::as_const(mascaras))
            if (!elegido && MismoFichero(m, propio)) {
                elegido = true;
                break;
            }
        if (!elegido) {
            // Asked for everything, the caller must learn that a member was left out.
            if (sinMascaras && nombre.contains(QLatin1Char('/'))) {
                z_.error(QStringLiteral("El fichero %1 está en una subcarpeta y no se extrae sin una "
                                        "máscara que la nombre, pasando al siguiente...")
                             .arg(nombre));
                correcto_ = false;
            }
            continue;
        }
        // Only the first 255 characters of a name count. Written under the cut name, the
        // member would land where the archive never put it (over another file, or in a folder
        // made of half a name) while the run said True: it is left out and the run fails.
        if (nombre.size() > LargoNombreMaximo) {
            z_.error(QStringLiteral("¡Nombre de fichero no válido! El nombre del miembro %1 tiene %2 "
                                    "caracteres, más de %3: no se extrae como %4, pasando al siguiente...")
                         .arg(nombre)
                         .arg(nombre.size())
                         .arg(LargoNombreMaximo)
                         .arg(z_.extrPath_ + nombre.left(LargoNombreMaximo)));
            correcto_ = false;
            continue;
        }
        Entrada copia = e;
        copia.nombre = nombre;
        extraer(copia);
    }
    if (!parada.isEmpty()) {
        z_.error(parada);
        return false;
    }
    return correcto_;
}

uint64_t TUnZip::Ejecucion::inicioDatos(const Entrada& e)
{
    const QString incompleto = QStringLiteral("El fichero ZIP %1 está incompleto o dañado").arg(z_.arcName_);
    uint8_t cab[TamCabeceraLocal];
    if (!a_.irA(e.desplazamiento) || a_.leer(cab, TamCabeceraLocal) != TamCabeceraLocal) {
        z_.error(incompleto);
        return 0;
    }
    const CabeceraLocal c = leerCabeceraLocal(cab + 4);
    if (conDirectorio_) {
        // The local header must tell the same story as the central directory.
        const bool descriptor = c.flags & 0x0008;
        const bool igual = leer32(cab) == FirmaLocal && c.metodo == e.metodo &&
            (c.flags & 0x0001) == (e.flags & 0x0001) &&
            (descriptor ||
             (c.crc == e.crc && (c.tamComprimido == 0xFFFFFFFFu || c.tamComprimido == e.tamComprimido) &&
              (c.tamOriginal == 0xFFFFFFFFu || c.tamOriginal == e.tamOriginal)));
        if (!igual) {
            z_.error(QStringLiteral("La cabecera local de %1 falta o no coincide con el directorio central "
                                    "de %2, pasando al siguiente...")
                         .arg(e.nombre, z_.arcName_));
            return 0;
        }
    }
    const uint64_t datos = e.desplazamiento + TamCabeceraLocal + c.largoNombre + c.largoExtra;
    if (datos > a_.tam() || e.tamComprimido > a_.tam() - datos || !a_.irA(datos)) {
        z_.error(incompleto);
        return 0;
    }
    return datos;
}

void TUnZip::Ejecucion::extraer(const Entrada& e)
{
    const QString& nombre = e.nombre;
    const int m = e.metodo;
    if (e.flags & 0x0041) {
        z_.error(
            QStringLiteral("El fichero %1 está cifrado: no admitido, pasando al siguiente...").arg(nombre));
        correcto_ = false;
        return;
    }
    if (!(m <= 6 || m == 8)) {
        z_.error(QStringLiteral("Método de compresión desconocido (%1) usado en %2, pasando al siguiente...")
                     .arg(m)
                     .arg(nombre));
        correcto_ = false;
        return;
    }
    if (inicioDatos(e) == 0) {
        correcto_ = false;
        return;
    }
    // Written beside the target under a passing name, and put in place only once its size
    // and CRC hold, so a damaged member never replaces a good file.
    const QString destino = z_.extrPath_ + nombre;
    auto errorDestino = [&](int codigo, bool alCrear) {
        z_.error(
            QStringLiteral("%1: %2 (miembro %3)").arg(textoErrorLectura(codigo, alCrear), destino, nombre));
        correcto_ = false;
    };
    const QFileInfo info(destino);
    if (nombre.contains(QLatin1Char('/')) && !QDir().mkpath(info.path())) {
        errorDestino(ENOTDIR, true);
        return;
    }
    QByteArray temporal;
    int fd = -1;
    for (int intento = 0; fd < 0 && intento < 100; ++intento) {
        temporal = QFile::encodeName(
            info.path() +
            QStringLiteral("/.unzip%1.tmp")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        fd = ::open(temporal.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        errorDestino(errno, true);
        return;
    }
    auto descartar = [&]() {
        ::close(fd);
        ::unlink(temporal.constData());
        correcto_ = false;
    };
    FuenteMiembro fuente(a_, e.tamComprimido, [this](qint16 v) { z_.progreso(v); });
    SalidaFichero salida(fd, m == 0 ? e.tamComprimido : e.tamOriginal);
    const unzip::Aviso aviso = [this](const QString& t) { z_.error(t); };
    bool tablas = true;
    switch (m) {
    case 0: {
        const uint8_t* p;
        size_t n;
        while (!salida.lleno() && fuente.bloque(p, n))
            salida.escribir(p, n);
        break;
    }
    case 1:
        tablas = unzip::Unshrink(fuente, salida, aviso);
        break;
    case 6:
        tablas = unzip::Explode(fuente, salida, e.flags, aviso);
        break;
    case 8: {
        if (!inflar(fuente, salida, e.tamOriginal) && salida.fallo() == 0) {
            descartar();
            z_.error(QStringLiteral("Los datos comprimidos de %1 están dañados").arg(nombre));
            return;
        }
        const uint8_t* p; // the whole member is read, as its progress says
        size_t n;
        while (fuente.bloque(p, n)) {
        }
        break;
    }
    default:
        tablas = unzip::Unreduce(fuente, salida, m - 1, aviso);
        break;
    }
    salida.vaciar();
    if (!tablas) {
        descartar();
        return;
    }
    if (salida.fallo() != 0) {
        const int codigo = salida.fallo();
        descartar();
        errorDestino(codigo, false);
        return;
    }
    if (salida.crc() != e.crc) {
        z_.error(
            QStringLiteral("¡El fichero %1 tiene un CRC erróneo! El CRC guardado es %2 y el calculado %3.")
                .arg(destino, QString::number(e.crc, 16).toUpper(),
                     QString::number(salida.crc(), 16).toUpper()));
        descartar();
        return;
    }
    if (salida.escritos() != e.tamOriginal) {
        z_.error(
            QStringLiteral("El fichero %1 tiene %2 bytes y el fichero ZIP dice %3, pasando al siguiente...")
                .arg(destino)
                .arg(salida.escritos())
                .arg(e.tamOriginal));
        descartar();
        return;
    }
    QDateTime fecha = deFechaDos(e.fecha, e.hora);
    if (fecha.isValid()) {
        struct timespec ts[2];
        ts[0].tv_sec = 0;
        ts[0].tv_nsec = UTIME_OMIT;
        ts[1].tv_sec = time_t(fecha.toSecsSinceEpoch());
        ts[1].tv_nsec = 0;
        ::futimens(fd, ts);
    }
    if (::close(fd) != 0) {
        int codigo = errno;
        ::unlink(temporal.constData());
        errorDestino(codigo, false);
        return;
    }
    if (::rename(temporal.constData(), QFile::encodeName(destino).constData()) != 0) {
        int codigo = errno;
        ::unlink(temporal.constData());
        errorDestino(codigo, true);
    }
}

QString TUnZip::NombreDeLinea(const QString& linea)
{
    // The five fields after the name hold no TAB; the name may.
    return linea.section(QLatin1Char('\t'), 0, -6);
}

void TUnZip::GetFileList(const QString& archivo, QStringList& lista)
{
    Archivo a;
    if (!a.abrir(archivo))
        throw EZipError(a.error(), textoErrorLectura(a.error()));
    std::vector<Entrada> entradas;
    bool conDirectorio;
    entradasDe(a, archivo, entradas, conDirectorio);
    auto dos = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (const Entrada& c : entradas) {
        // ZIP64 sizes can make the share pass what a long holds; the bound keeps it a number.
        long ratio = c.tamOriginal == 0
            ? 0
            : long(std::min(1e15,
                            std::nearbyint(double(c.tamComprimido) / double(c.tamOriginal) * 100.0 - 100.0)));
        // The name is joined, not put through arg(): a "%1" in it took the size's place.
        lista.append(c.nombre.left(LargoNombreMaximo) + QLatin1Char('\t') +
                     QStringLiteral("%1\t%2\t%3%\t%4/%5/%6\t%7:%8:%9")
                         .arg(c.tamOriginal)
                         .arg(c.tamComprimido)
                         .arg(ratio)
                         .arg(dos(c.fecha & 31), dos((c.fecha >> 5) & 15))
                         .arg(1980 + (c.fecha >> 9))
                         .arg(dos(c.hora >> 11), dos((c.hora >> 5) & 63), dos((c.hora & 31) * 2)));
    }
}

QString ComprobarArchivoZip(const QString& archivo, const QString& carpeta, const QString& sinCarpeta,
                            bool* vacio)
{
    QTemporaryDir destino(QDir(carpeta).filePath(QStringLiteral(".comprobacion-XXXXXX")));
    if (!destino.isValid())
        return sinCarpeta;
    QStringList errores;
    TUnZip unzip;
    unzip.OnError = [&errores](QObject*, const QString& t) { errores << t; };
    unzip.setArcName(archivo);
    unzip.setExtrPath(destino.path());
    bool bien = false;
    try {
        bien = unzip.Execute();
    } catch (const std::exception& e) {
        errores << QString::fromUtf8(e.what());
    }
    if (bien) {
        if (vacio)
            *vacio = QDir(destino.path()).isEmpty();
        return {};
    }
    return errores.isEmpty() ? QStringLiteral("el archivo ZIP está dañado")
                             : errores.join(QStringLiteral("; "));
}

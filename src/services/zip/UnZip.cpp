#include "services/zip/UnZip.h"
#include "services/zip/UnZipFlujo.h"
#include "services/zip/ZipFormato.h"
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

using namespace zipformato;

namespace {

constexpr size_t kBuffer = 65536;

QString absoluto(const QString& nombre)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(nombre));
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

} // namespace

class TUnZip::Ejecucion {
public:
    explicit Ejecucion(TUnZip& z) : z_(z) {}
    bool ejecutar();

private:
    enum class Paso { Siguiente, Parar };
    Paso extraer(const CabeceraLocal& c, const QString& nombre);
    TUnZip& z_;
    Archivo a_;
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
    if (!QFileInfo::exists(z_.arcName_))
        return true;
    if (z_.extrPath_.isEmpty())
        return false;
    if (!QDir(z_.extrPath_).exists() && !QDir().mkpath(z_.extrPath_)) {
        z_.error(QStringLiteral("No se pudo crear la carpeta %1").arg(z_.extrPath_));
        return false;
    }
    QStringList mascaras;
    for (const QString& m : std::as_const(z_.files_))
        mascaras.append(absoluto(m));
    if (mascaras.isEmpty())
        mascaras.append(absoluto(QStringLiteral("*.*")));
    if (!a_.abrir(z_.arcName_)) {
        z_.error(textoErrorES(a_.error()));
        return false;
    }
    const QString danado = QStringLiteral("Header missing or damaged in %1").arg(z_.arcName_);
    const QString nombreMalo = QStringLiteral("¡Nombre de fichero no válido!");
    for (;;) {
        uint8_t firma[4];
        size_t n = a_.leer(firma, 4);
        if (n == 0 && a_.error() == 0)
            break; // end of the file
        uint32_t f = n == 4 ? leer32(firma) : 0;
        if (f == FirmaCentral || f == FirmaFinal)
            break;
        uint8_t cab[26];
        // After a damaged header everything that follows is guesswork: stop here.
        if (f != FirmaLocal || a_.leer(cab, 26) != 26) {
            z_.error(a_.error() ? textoErrorES(a_.error()) : danado);
            return false;
        }
        CabeceraLocal c = leerCabeceraLocal(cab);
        QByteArray nombreBytes(c.largoNombre, '\0');
        if (a_.leer(reinterpret_cast<uint8_t*>(nombreBytes.data()), c.largoNombre) != c.largoNombre ||
            !a_.saltar(c.largoExtra)) {
            z_.error(danado);
            return false;
        }
        if (c.largoNombre >= 256)
            z_.error(nombreMalo);
        if (c.largoExtra >= 256)
            z_.error(nombreMalo);
        if (c.tamComprimido > a_.restante()) {
            z_.error(QStringLiteral("El fichero ZIP %1 está incompleto o dañado").arg(z_.arcName_));
            return false;
        }
        QString nombre = deAnsi(nombreBytes.constData(), std::min<int>(c.largoNombre, 255));
        nombre.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (nombreInseguro(nombre)) {
            z_.error(QStringLiteral(
                         "El fichero %1 quedaría fuera de la carpeta de destino, pasando al siguiente...")
                         .arg(nombre));
            correcto_ = false;
            if (!a_.saltar(c.tamComprimido))
                return false;
            continue;
        }
        const QString propio = absoluto(nombre);
        bool elegido = !nombre.endsWith(QLatin1Char('/')); // folder entries hold no data
        if (elegido) {
            elegido = false;
            for (const QString& m : std::as_const(mascaras))
                if (MismoFichero(m, propio)) {
                    elegido = true;
                    break;
                }
        }
        if (!elegido) {
            if (!a_.saltar(c.tamComprimido)) {
                z_.error(textoErrorES(a_.error() ? a_.error() : EIO));
                return false;
            }
            continue;
        }
        if (extraer(c, nombre) == Paso::Parar)
            return false;
    }
    return correcto_;
}

TUnZip::Ejecucion::Paso TUnZip::Ejecucion::extraer(const CabeceraLocal& c, const QString& nombre)
{
    auto saltar = [&](uint64_t n) {
        if (a_.saltar(n))
            return Paso::Siguiente;
        z_.error(textoErrorES(a_.error() ? a_.error() : EIO));
        return Paso::Parar;
    };
    const int m = c.metodo;
    if (!(m <= 6 || m == 8)) {
        z_.error(QStringLiteral("´Desconocido método de compresión (%1) usado en %2, pasando al siguiente...")
                     .arg(m)
                     .arg(nombre));
        correcto_ = false;
        return saltar(c.tamComprimido);
    }
    // Written beside the target under a passing name, and put in place only once its CRC
    // holds, so a damaged member never replaces a good file.
    const QString destino = z_.extrPath_ + nombre;
    const QFileInfo info(destino);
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
        z_.error(textoErrorES(errno, true));
        correcto_ = false;
        return saltar(c.tamComprimido);
    }
    auto descartar = [&]() {
        ::close(fd);
        ::unlink(temporal.constData());
        correcto_ = false;
    };
    FuenteMiembro fuente(a_, c.tamComprimido, [this](qint16 v) { z_.progreso(v); });
    SalidaFichero salida(fd, m == 0 ? c.tamComprimido : c.tamOriginal);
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
        tablas = unzip::Explode(fuente, salida, c.flags, aviso);
        break;
    case 8: {
        if (!inflar(fuente, salida, c.tamOriginal) && salida.fallo() == 0) {
            descartar();
            z_.error(QStringLiteral("Los datos comprimidos de %1 están dañados").arg(nombre));
            return Paso::Parar;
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
    if (saltar(fuente.restante()) == Paso::Parar) {
        descartar();
        return Paso::Parar;
    }
    if (!tablas) {
        descartar();
        return Paso::Siguiente;
    }
    if (salida.fallo() != 0) {
        z_.error(textoErrorES(salida.fallo()));
        descartar();
        return Paso::Siguiente;
    }
    if (salida.crc() != c.crc) {
        z_.error(QStringLiteral("File %1 has bad CRC! Stored CRC is %2, computed CRC is %3.")
                     .arg(destino, QString::number(c.crc, 16).toUpper(),
                          QString::number(salida.crc(), 16).toUpper()));
        descartar();
        return Paso::Siguiente;
    }
    QDateTime fecha = deFechaDos(c.fecha, c.hora);
    if (fecha.isValid()) {
        struct timespec ts[2];
        ts[0].tv_sec = 0;
        ts[0].tv_nsec = UTIME_OMIT;
        ts[1].tv_sec = time_t(fecha.toSecsSinceEpoch());
        ts[1].tv_nsec = 0;
        ::futimens(fd, ts);
    }
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(temporal.constData());
        z_.error(textoErrorES(e));
        correcto_ = false;
        return Paso::Siguiente;
    }
    if (::rename(temporal.constData(), QFile::encodeName(destino).constData()) != 0) {
        int e = errno;
        ::unlink(temporal.constData());
        z_.error(textoErrorES(e, true));
        correcto_ = false;
    }
    return Paso::Siguiente;
}

void TUnZip::GetFileList(const QString& archivo, QStringList& lista)
{
    Archivo a;
    if (!a.abrir(archivo))
        throw EZipError(a.error(), textoErrorES(a.error()));
    auto dos = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    for (;;) {
        uint8_t cab[30];
        if (a.leer(cab, 30) != 30 || leer32(cab) != FirmaLocal)
            break;
        CabeceraLocal c = leerCabeceraLocal(cab + 4);
        QByteArray nombre(c.largoNombre, '\0');
        if (a.leer(reinterpret_cast<uint8_t*>(nombre.data()), c.largoNombre) != c.largoNombre ||
            !a.saltar(c.largoExtra))
            break;
        long ratio = c.tamOriginal == 0
            ? 0
            : long(std::nearbyint(double(c.tamComprimido) / double(c.tamOriginal) * 100.0 - 100.0));
        lista.append(QStringLiteral("%1\t%2\t%3\t%4%\t%5/%6/%7\t%8:%9:%10")
                         .arg(deAnsi(nombre.constData(), std::min<int>(c.largoNombre, 255)))
                         .arg(c.tamOriginal)
                         .arg(c.tamComprimido)
                         .arg(ratio)
                         .arg(dos(c.fecha & 31), dos((c.fecha >> 5) & 15))
                         .arg(1980 + (c.fecha >> 9))
                         .arg(dos(c.hora >> 11), dos((c.hora >> 5) & 63), dos((c.hora & 31) * 2)));
        if (!a.saltar(c.tamComprimido))
            break;
    }
}

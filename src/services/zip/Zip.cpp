#include "services/zip/Zip.h"
#include "services/zip/ZipFormato.h"
#include "services/zip/ZipShrink.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <map>
#include <memory>
#include <zlib.h>

using namespace zipformato;

namespace {

struct Miembro {
    QString carpeta; // at most 127 characters
    QString nombre;  // at most 80 characters
    QByteArray nombreAnsi;
    uint16_t fecha = 0, hora = 0;
};

struct Escrito {      // what the central directory repeats
    QByteArray local; // the 26 bytes after the signature
    QByteArray nombre;
    uint32_t desplazamiento;
};

QString absoluto(const QString& nombre)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(nombre));
}

bool tieneComodines(const QString& s)
{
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
    const QFileInfoList todos =
        QDir(mascara.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : todos)
        if (fi.isFile() && MismoFichero(absMascara, absoluto(fi.filePath())))
            r.append(fi);
    return r;
}

bool deflateCrudo(const QByteArray& datos, QByteArray& salida)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    salida.resize(qsizetype(deflateBound(&z, uLong(datos.size()))));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(datos.constData()));
    z.avail_in = uInt(datos.size());
    z.next_out = reinterpret_cast<Bytef*>(salida.data());
    z.avail_out = uInt(salida.size());
    int r = deflate(&z, Z_FINISH);
    salida.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return r == Z_STREAM_END;
}

} // namespace

TZip::TZip(QObject* owner) : QObject(owner) {}

TZip::~TZip() = default;

void TZip::error(const QString& text)
{
    zipformato::avisarError(this, OnError, text);
}

bool TZip::Execute()
{
    try {
        if (QFileInfo::exists(arcName_) && !overwrite_) {
            error(QStringLiteral("¡No hay permisos de escritura para el fichero %1!").arg(arcName_));
            return false;
        }
        const QString nada = QStringLiteral("¡No se seleccionaron ficheros para comprimir!");
        if (files_.isEmpty()) {
            error(nada);
            return false;
        }
        // Member list, sorted byte-wise by name; a later file of the same name replaces it.
        std::map<QByteArray, Miembro> miembros;
        const QString archivo = absoluto(arcName_);
        bool algunFichero = false;
        for (const QString& linea : std::as_const(files_)) {
            const QFileInfoList encontrados = ficherosDe(linea);
            algunFichero = algunFichero || !encontrados.isEmpty();
            for (const QFileInfo& fi : encontrados) {
                QString ruta = absoluto(fi.filePath());
                if (MismoFichero(archivo, ruta))
                    continue; // never the archive into itself
                Miembro m;
                m.carpeta = QFileInfo(ruta).path().left(127);
                m.nombre = fi.fileName().left(80);
                m.nombreAnsi = aAnsi(m.nombre);
                aFechaDos(fi.lastModified(), m.fecha, m.hora);
                miembros[m.nombreAnsi] = m;
            }
        }
        if (!algunFichero)
            return false;
        if (miembros.empty()) {
            error(nada);
            return false;
        }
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
        // a partial archive under the package's name.
        QSaveFile salida(arcName_);
        errno = 0;
        if (!salida.open(QIODevice::WriteOnly)) {
            error(QStringLiteral("Open output file error: %1 fichero: %2").arg(errno).arg(arcName_));
            return false;
        }
        auto fallaEscritura = [&]() {
            int e = errno;
            salida.cancelWriting();
            error(QStringLiteral("%1 (%2)").arg(textoErrorES(e), arcName_));
            return false;
        };
        bool completo = true;
        uint64_t posicion = 0;
        std::vector<Escrito> escritos;
        for (const auto& [clave, m] : miembros) {
            QFile fuente(m.carpeta + QLatin1Char('/') + m.nombre);
            if (!fuente.open(QIODevice::ReadOnly)) {
                error(QStringLiteral("No se pudo abrir %1, pasando al siguiente...").arg(m.nombre));
                completo = false;
                continue;
            }
            errno = 0;
            const QByteArray datos = fuente.readAll();
            if (fuente.error() != QFileDevice::NoError) {
                int e = errno ? errno : EIO;
                salida.cancelWriting();
                error(QStringLiteral("%1 (%2)").arg(textoErrorES(e), fuente.fileName()));
                return false;
            }
            if (uint64_t(datos.size()) > 0xFFFFFFFFu) {
                salida.cancelWriting();
                error(QStringLiteral("El fichero %1 es demasiado grande para un fichero ZIP").arg(m.nombre));
                return false;
            }
            const uint32_t crc = uint32_t(crc32(
                crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(datos.constData()), uInt(datos.size())));
            QByteArray comprimido;
            uint16_t metodo = 8;
            if (shrink_) {
                metodo = shrink->Comprimir(datos, comprimido) ? 1 : 0;
                if (metodo == 0)
                    comprimido = datos;
            } else if (!deflateCrudo(datos, comprimido)) {
                salida.cancelWriting();
                error(QStringLiteral("No se pudo comprimir %1").arg(m.nombre));
                return false;
            }
            if (OnProgress)
                OnProgress(this, 100);

            Escrito e;
            poner16(e.local, 20);
            poner16(e.local, 0);
            poner16(e.local, metodo);
            poner16(e.local, m.hora);
            poner16(e.local, m.fecha);
            poner32(e.local, crc);
            poner32(e.local, uint32_t(comprimido.size()));
            poner32(e.local, uint32_t(datos.size()));
            poner16(e.local, uint16_t(m.nombreAnsi.size()));
            poner16(e.local, 0);
            e.nombre = m.nombreAnsi;
            e.desplazamiento = uint32_t(posicion);
            QByteArray cabecera;
            poner32(cabecera, FirmaLocal);
            cabecera += e.local + e.nombre;
            posicion += uint64_t(cabecera.size()) + uint64_t(comprimido.size());
            if (posicion > 0xFFFFFFFFu) {
                salida.cancelWriting();
                error(QStringLiteral("¡El fichero ZIP %1 superaría los 4 GB!").arg(arcName_));
                return false;
            }
            if (salida.write(cabecera) != cabecera.size() || salida.write(comprimido) != comprimido.size())
                return fallaEscritura();
            escritos.push_back(std::move(e));
        }
        if (escritos.empty())
            return false; // every file failed to open: the old archive, if any, stays

        QByteArray central;
        for (const Escrito& e : escritos) {
            poner32(central, FirmaCentral);
            poner16(central, 20);
            central += e.local;
            poner16(central, 0); // comment
            poner16(central, 0); // disk
            poner16(central, 0); // internal attributes
            poner32(central, 0x20);
            poner32(central, e.desplazamiento);
            central += e.nombre;
        }
        if (posicion + uint64_t(central.size()) > 0xFFFFFFFFu) {
            salida.cancelWriting();
            error(QStringLiteral("¡El fichero ZIP %1 superaría los 4 GB!").arg(arcName_));
            return false;
        }
        const uint32_t tamCentral = uint32_t(central.size());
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
        errno = 0;
        if (!salida.commit()) {
            int e = errno;
            error(QStringLiteral("%1 (%2)").arg(textoErrorES(e ? e : EIO), arcName_));
            return false;
        }
        return completo;
    } catch (const std::bad_alloc&) {
        error(QStringLiteral("¡No hay memoria suficiente para procesar todos los ficheros!"));
        return false;
    } catch (const std::exception& e) {
        error(QString::fromLocal8Bit(e.what()));
        return false;
    }
}

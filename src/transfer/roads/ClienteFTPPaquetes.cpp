#include "transfer/roads/ClienteFTPPaquetes.h"
#include "platform/error/Error.h"
#include "platform/net/FtpListado.h"
#include "services/delivery/VariosEnvios.h"
#include "platform/sys/Senales.h"
#include "services/zip/UnZip.h"
#include "transfer/engine/Avisos.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// A name as it may be shown: control characters become "?".
QString visible(const QString& nombre)
{
    QString r = nombre;
    for (QChar& c : r)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return r;
}

Error fallo(const QString& texto)
{
    return Error(texto);
}

bool mismoContenido(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd())
        if (fa.read(1 << 16) != fb.read(1 << 16))
            return false;
    return true;
}

// Every member of the archive read whole and its CRC checked; "" when sound, else why not.
// The members are unpacked into a hidden folder beside the archive (inside the program's
// folder), removed afterwards.
QString comprobarArchivo(const QString& archivo)
{
    QTemporaryDir destino(QDir(QFileInfo(archivo).path()).filePath(QStringLiteral(".comprobacion-XXXXXX")));
    if (!destino.isValid())
        return QStringLiteral("no se ha podido crear una carpeta temporal");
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
    if (bien && QDir(destino.path()).isEmpty())
        return QStringLiteral("el archivo no contiene ningún fichero");
    if (!bien)
        return errores.isEmpty() ? QStringLiteral("el archivo ZIP está dañado")
                                 : errores.join(QStringLiteral("; "));
    return {};
}

// The listing line of `nombre` without the name (type, size, time as the server gave them).
QString firmaListado(const QStringList& detalle, const QString& nombre)
{
    for (const QString& l : detalle) {
        const net::EntradaListado e = net::AnalizarLineaListado(l);
        if (e.valida && !e.carpeta && e.nombre == nombre && l.endsWith(nombre))
            return l.left(l.size() - nombre.size()).simplified();
    }
    return {};
}

} // namespace

QString RespuestaDe(const net::ErrorRed& error)
{
    return error.respuesta().isEmpty() ? error.message() : error.respuesta();
}

QString SinEspacio(const QString& carpetaLocal, const QString& texto)
{
    const bool dicho = texto.contains(QLatin1String("Disco lleno")) ||
        texto.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)));
    const QStorageInfo disco(carpetaLocal);
    // A disk this full cannot take an unpacked package either, whatever the error said.
    const bool lleno = disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < 4096;
    if (!dicho && !lleno)
        return {};
    return QStringLiteral("No hay espacio en %1: el paquete queda en el servidor.")
        .arg(QDir::toNativeSeparators(carpetaLocal));
}

TPaquetesImportadosFTP::TPaquetesImportadosFTP(QString fichero) : fichero_(std::move(fichero))
{
    entradas_ = leer();
}

QList<TPaquetesImportadosFTP::Entrada> TPaquetesImportadosFTP::leer() const
{
    QList<Entrada> r;
    QFile f(fichero_);
    if (fichero_.isEmpty() || !f.open(QIODevice::ReadOnly))
        return r;
    // A damaged file only costs a download more: the import discards what it has.
    for (const QJsonValue& v : QJsonDocument::fromJson(f.readAll()).array()) {
        const QJsonObject o = v.toObject();
        r.append({o.value(QLatin1String("carpeta")).toString(), o.value(QLatin1String("nombre")).toString(),
                  o.value(QLatin1String("firma")).toString(), o.value(QLatin1String("copia")).toString()});
    }
    return r;
}

void TPaquetesImportadosFTP::cambiar(const std::function<void(QList<Entrada>&)>& cambio)
{
    if (fichero_.isEmpty()) {
        cambio(entradas_);
        return;
    }
    QLockFile bloqueo(fichero_ + QStringLiteral(".lck"));
    bloqueo.setStaleLockTime(30000);
    const bool bloqueado = bloqueo.tryLock(10000);
    QList<Entrada> entradas = leer();
    cambio(entradas);
    QJsonArray a;
    for (const Entrada& e : entradas)
        a.append(QJsonObject{{QStringLiteral("carpeta"), e.carpeta},
                             {QStringLiteral("nombre"), e.nombre},
                             {QStringLiteral("firma"), e.firma},
                             {QStringLiteral("copia"), e.copia}});
    QSaveFile f(fichero_);
    // Not written: the package is fetched once more by the next poll, nothing is lost.
    if (f.open(QIODevice::WriteOnly)) {
        f.write(QJsonDocument(a).toJson(QJsonDocument::Indented));
        f.commit();
    }
    entradas_ = entradas;
    if (bloqueado)
        bloqueo.unlock();
}

const TPaquetesImportadosFTP::Entrada* TPaquetesImportadosFTP::Buscar(const QString& carpeta,
                                                                      const QString& nombre,
                                                                      const QString& firma) const
{
    for (const Entrada& e : entradas_)
        if (e.carpeta == carpeta && e.nombre == nombre && e.firma == firma)
            return &e;
    return nullptr;
}

void TPaquetesImportadosFTP::Anotar(const Entrada& entrada)
{
    cambiar([&entrada](QList<Entrada>& l) {
        l.removeIf([&](const Entrada& e) { return e.carpeta == entrada.carpeta && e.nombre == entrada.nombre; });
        l.append(entrada);
    });
}

void TPaquetesImportadosFTP::Olvidar(const QString& carpeta, const QString& nombre)
{
    const auto es = [&](const Entrada& e) { return e.carpeta == carpeta && e.nombre == nombre; };
    if (std::none_of(entradas_.cbegin(), entradas_.cend(), es))
        return; // the usual case: nothing to write
    cambiar([&](QList<Entrada>& l) {
        l.removeIf([&](const Entrada& e) { return e.carpeta == carpeta && e.nombre == nombre; });
    });
}

TClienteFTPPaquetes::~TClienteFTPPaquetes()
{
    if (ftp_)
        ftp_->desconectar();
}

net::FtpCliente& TClienteFTPPaquetes::cliente()
{
    if (!ftp_)
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor FTP."));
    return *ftp_;
}

QString ResolverCarpetaFTP(const QString& actual, const QString& carpeta)
{
    QString c = carpeta.trimmed();
    if (c.isEmpty())
        return actual;
    if (!c.startsWith(QLatin1Char('/')))
        c = actual + QLatin1Char('/') + c;
    c = QDir::cleanPath(c);
    return c.isEmpty() || c == QLatin1String("..") ? QStringLiteral("/") : c;
}

QString TClienteFTPPaquetes::resolver(const QString& carpeta) const
{
    return ResolverCarpetaFTP(carpetaActual_, carpeta);
}

void TClienteFTPPaquetes::cambiarCarpeta(const QString& carpeta)
{
    net::FtpCliente& ftp = cliente();
    const QString destino = resolver(carpeta);
    ftp.comprobarCarpeta(destino);
    detalle_ = ftp.listarDetalle(destino);
    carpetaActual_ = destino;
}

void TClienteFTPPaquetes::Conectar(const QString& servidor, const QString& usuario, const QString& clave)
{
    if (ftp_) { // a fresh session for these values
        ftp_->desconectar();
        ftp_.reset();
    }
    carpetaActual_ = QStringLiteral("/");
    detalle_.clear();
    net::CuentaFtp cuenta;
    SepararServidorFTP(servidor, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = usuario;
    cuenta.clave = clave;
    cuenta.tiempos = Tiempos;
    // Nobody is there to choose: passive, the mode the stores' sends use and the one that
    // passes the firewalls in front of a head office.
    cuenta.pasivo = true;
    if (cuenta.servidor.isEmpty())
        throw net::ErrorRed(QStringLiteral("No se ha indicado el servidor FTP."));
    auto ftp = std::make_unique<net::FtpCliente>(cuenta);
    // A stop signal ends the call under way (libcurl asks at least once a second).
    ftp->setProgreso([](qint64, qint64) { return sys::stopSignal() == 0; });
    ftp->comprobarCarpeta(QStringLiteral("/"));
    ftp_ = std::move(ftp);
    cambiarCarpeta(QStringLiteral("/"));
}

bool TClienteFTPPaquetes::EsPaqueteTienda(const QString& nombre)
{
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    if (nombre.compare(QLatin1String("Articulos_y_Precios.zip"), Qt::CaseInsensitive) == 0 ||
        nombre.compare(QLatin1String("Clientes.zip"), Qt::CaseInsensitive) == 0)
        return false;
    if (nombre.contains(QLatin1String(".PROCESADO"), Qt::CaseInsensitive))
        return false;
    // A store's upload under way travels under its temporary name.
    if (nombre.startsWith(QLatin1Char('.')) && nombre.endsWith(QLatin1String(".part")))
        return false;
    return true;
}

QList<TPaqueteFTP> TClienteFTPPaquetes::DescargarFicherosCarpeta(const QString& carpeta,
                                                                 const QString& carpetaLocal, int* quedan,
                                                                 bool* sinServidor,
                                                                 TPaquetesImportadosFTP* importados,
                                                                 int* siguen)
{
    QList<TPaqueteFTP> r;
    const auto queda = [quedan] {
        if (quedan)
            ++*quedan;
    };
    try {
        cambiarCarpeta(QStringLiteral("/"));
    } catch (const net::ErrorRed& e) {
        // A connection that died while the last folder's packages were imported.
        if (!e.conexionRota())
            throw;
        carpetaActual_ = QStringLiteral("/");
        Reconectar();
    }
    try {
        cambiarCarpeta(carpeta);
    } catch (const net::ErrorRed& e) {
        if (e.sesionCerrada()) {
            Reconectar();
            cambiarCarpeta(carpeta);
        } else {
            if (e.esDeConexion())
                throw;
            cliente().crearCarpeta(resolver(carpeta));
            cambiarCarpeta(carpeta);
        }
    }
    const QString remota = carpetaActual_;
    const QList<net::EntradaListado> entradas = net::CombinarListados(cliente().listarNombres(remota),
                                                                      detalle_);
    const QStringList detalle = detalle_; // the listing the signatures come from
    if (!QDir().mkpath(carpetaLocal))
        throw fallo(QStringLiteral("No se ha podido crear la carpeta %1.").arg(carpetaLocal));

    // What the listing still had once the poll cannot go on stays there for the next one.
    const auto quedanDesde = [&](qsizetype desde) {
        for (qsizetype j = desde; j < entradas.size(); ++j)
            if (!entradas[j].carpeta && EsPaqueteTienda(entradas[j].nombre) &&
                net::MotivoNombreRemotoNoValido(entradas[j].nombre).isEmpty())
                queda();
    };
    // One short temporary name: a long package name plus a suffix would pass the file
    // system's limit, and only one download runs at a time.
    const QString temporal = QDir(carpetaLocal).filePath(QStringLiteral(".descarga-en-curso"));
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const net::EntradaListado& e = entradas[i];
        if (e.carpeta || !EsPaqueteTienda(e.nombre))
            continue;
        const QString motivo = net::MotivoNombreRemotoNoValido(e.nombre);
        if (!motivo.isEmpty()) {
            traspasos::Avisos().Advertencia(QStringLiteral("Se rechaza el fichero \"%1\" del servidor: %2.")
                                                .arg(visible(e.nombre), motivo));
            continue;
        }
        if (sys::stopSignal() != 0) {
            quedanDesde(i);
            return r;
        }
        const QString local = QDir(carpetaLocal).filePath(e.nombre);
        const QString origen = remota == QLatin1String("/") ? QLatin1Char('/') + e.nombre
                                                            : remota + QLatin1Char('/') + e.nombre;
        const QString suFirma = firmaListado(detalle, e.nombre);
        if (const TPaquetesImportadosFTP::Entrada* ya =
                importados && !suFirma.isEmpty() ? importados->Buscar(remota, e.nombre, suFirma) : nullptr) {
            // Imported already: only its archiving is tried again, never its download.
            const TPaquetesImportadosFTP::Entrada entrada = *ya;
            try {
                if (QFileInfo::exists(entrada.copia))
                    ArchivarPaquete({remota, e.nombre, entrada.copia, suFirma});
                else
                    cliente().borrar(origen);
                importados->Olvidar(remota, e.nombre);
                traspasos::Avisos().Aviso(
                    QStringLiteral("paquete %1: ya importado; ahora se ha borrado del servidor.").arg(visible(e.nombre)));
            } catch (const net::ErrorRed& err) {
                if (siguen)
                    ++*siguen;
                traspasos::Avisos().Aviso(QStringLiteral("paquete %1: ya importado; sigue en el servidor: %2")
                                              .arg(visible(e.nombre), RespuestaDe(err)));
                if (err.conexionRota() && !reconectarTrasCorte(sinServidor)) {
                    quedanDesde(i + 1);
                    return r;
                }
            }
            continue;
        }
        try {
            QFile::remove(temporal);
            cliente().descargar(origen, temporal);
            QString dano = comprobarArchivo(temporal);
            if (!dano.isEmpty()) {
                QFile::remove(temporal);
                queda();
                if (const QString lleno = SinEspacio(carpetaLocal, dano); !lleno.isEmpty()) {
                    traspasos::Avisos().Advertencia(
                        QStringLiteral("paquete %1: %2").arg(visible(e.nombre), lleno));
                    continue;
                }
                // The reader's texts name the file it read: the package's own name instead.
                dano.replace(QDir::toNativeSeparators(temporal), e.nombre)
                    .replace(temporal, e.nombre)
                    .replace(QFileInfo(temporal).fileName(), e.nombre);
                traspasos::Avisos().Advertencia(
                    QStringLiteral(
                        "paquete %1: paquete dañado: pida a la tienda que lo reenvíe (%2); queda en "
                        "el servidor.")
                        .arg(visible(e.nombre), dano));
                continue;
            }
            if (QFileInfo::exists(local)) {
                // A package of that name that was not imported yet is never replaced.
                const bool igual = mismoContenido(local, temporal);
                QFile::remove(temporal);
                if (!igual) {
                    queda();
                    traspasos::Avisos().Advertencia(
                        QStringLiteral(
                            "Ya hay en %1 otro paquete \"%2\" sin importar; el del servidor queda allí.")
                            .arg(QDir::toNativeSeparators(carpetaLocal), e.nombre));
                    continue;
                }
            } else if (!QFile::rename(temporal, local)) {
                QFile::remove(temporal);
                throw fallo(QStringLiteral("No se ha podido guardar el paquete en %1.").arg(local));
            }
            r << TPaqueteFTP{remota, e.nombre, local, suFirma};
        } catch (const net::ErrorRed& err) {
            QFile::remove(temporal);
            if (sys::stopSignal() != 0) {
                // Stopped by a signal: nothing is said here, the poll tells it once.
                quedanDesde(i);
                return r;
            }
            if (const QString lleno = SinEspacio(carpetaLocal, err.message()); !lleno.isEmpty()) {
                queda();
                traspasos::Avisos().Advertencia(QStringLiteral("paquete %1: %2").arg(visible(e.nombre), lleno));
                continue;
            }
            if (!err.conexionRota() && !sigueEnServidor(remota, e.nombre)) {
                // Taken away between the listing and the download: nothing waits for a poll.
                traspasos::Avisos().Aviso(
                    QStringLiteral("El paquete \"%1\" ya no está en el servidor.").arg(visible(e.nombre)));
                continue;
            }
            queda();
            // The client's text names the server, not the package the store will ask about.
            const net::ErrorRed nombrado(
                QStringLiteral("No se ha podido descargar el paquete \"%1\"; queda en el servidor. %2")
                    .arg(e.nombre, err.message()),
                err.codigo(), err.respuesta());
            traspasos::Avisos().Error(nombrado);
            // One broken download does not end the folder: a fresh session for the rest.
            if (err.conexionRota() && !reconectarTrasCorte(sinServidor)) {
                quedanDesde(i + 1);
                return r;
            }
        } catch (const std::exception& err) {
            QFile::remove(temporal);
            queda();
            traspasos::Avisos().Error(err);
        }
    }
    return r;
}

bool TClienteFTPPaquetes::reconectarTrasCorte(bool* sinServidor)
{
    try {
        Reconectar();
        return true;
    } catch (const net::ErrorRed& otra) {
        traspasos::Avisos().Error(net::ErrorRed(
            QStringLiteral("No se ha podido volver a conectar con el servidor FTP. %1").arg(otra.message()),
            otra.codigo(), otra.respuesta()));
        if (sinServidor)
            *sinServidor = true;
        return false;
    }
}

bool TClienteFTPPaquetes::sigueEnServidor(const QString& carpeta, const QString& nombre)
{
    // When the folder cannot be listed either, the package is taken as still there.
    try {
        return cliente().listarNombres(carpeta).contains(nombre);
    } catch (const std::exception&) {
        return true;
    }
}

QString TClienteFTPPaquetes::NombreArchivado(const QString& nombre, int maximo)
{
    // File names of the servers and of our own disk end at 255 bytes: a long name is cut, so
    // that the archived copy still gets its place and the package leaves the store folder.
    const QString sufijo = QStringLiteral(".PROCESADO");
    QString base = nombre;
    while (!base.isEmpty() && (base + sufijo).toUtf8().size() > maximo)
        base.chop(1);
    return base + sufijo;
}

void TClienteFTPPaquetes::ArchivarPaquete(const TPaqueteFTP& paquete)
{
    net::FtpCliente& ftp = cliente();
    const QString procesados = paquete.carpeta == QLatin1String("/")
        ? QStringLiteral("/PROCESADOS")
        : paquete.carpeta + QStringLiteral("/PROCESADOS");
    try {
        ftp.comprobarCarpeta(procesados);
    } catch (const net::ErrorRed& e) {
        if (e.esDeConexion())
            throw;
        ftp.crearCarpeta(procesados);
    }
    const QString archivado = NombreArchivado(paquete.nombre);
    ftp.subir(paquete.rutaLocal, procesados, archivado);
    const QString origen = paquete.carpeta == QLatin1String("/")
        ? QLatin1Char('/') + paquete.nombre
        : paquete.carpeta + QLatin1Char('/') + paquete.nombre;
    ftp.borrar(origen);
}

void TClienteFTPPaquetes::Reconectar()
{
    if (!ftp_)
        throw net::ErrorRed(QStringLiteral("No hay conexión con el servidor FTP."));
    ftp_->desconectar(); // the next call logs in anew on a fresh connection
    cambiarCarpeta(carpetaActual_);
}

#include "platform/net/FtpCliente.h"
#include <QHash>
#include <QStringDecoder>
#include "platform/net/CurlComun.h"
#include "platform/net/FtpListado.h"
#include "platform/file/GuardadoComprobado.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>

namespace net {

using namespace detalle;

struct FtpCliente::Impl {
    Curl curl;
    // Names the server listed in bytes that are not UTF-8 (Latin-1 servers), shown decoded as
    // Latin-1 and sent back with the server's own bytes.
    QHash<QString, QByteArray> crudos;
    QByteArray bytes(const QString& nombre) const { return crudos.value(nombre, nombre.toUtf8()); }
};

namespace {

struct Lector {
    QFile* f;
    static size_t leer(char* p, size_t t, size_t n, void* u)
    {
        auto* self = static_cast<Lector*>(u);
        const qint64 r = self->f->read(p, qint64(t * n));
        return r < 0 ? CURL_READFUNC_ABORT : size_t(r);
    }
};

struct Escritor {
    QSaveFile* f;
    int error = 0; // errno of the write that failed
};

size_t escribirEnFichero(char* p, size_t t, size_t n, void* u)
{
    auto* e = static_cast<Escritor*>(u);
    errno = 0;
    if (e->f->write(p, qint64(t * n)) == qint64(t * n))
        return t * n;
    e->error = errno;
    return 0;
}

// Splits "a/b/c" into folder "a/b" and name "c"; "/x" gives "/" and "x".
void separar(const QString& ruta, QString& carpeta, QString& nombre)
{
    QString r = ruta;
    while (r.size() > 1 && r.endsWith(QLatin1Char('/')))
        r.chop(1);
    const qsizetype i = r.lastIndexOf(QLatin1Char('/'));
    if (i < 0) {
        carpeta.clear();
        nombre = r;
    } else {
        carpeta = i == 0 ? QStringLiteral("/") : r.left(i);
        nombre = r.mid(i + 1);
    }
}

} // namespace

FtpCliente::FtpCliente(CuentaFtp cuenta) : cuenta_(std::move(cuenta)), d_(new Impl) {}
FtpCliente::~FtpCliente() = default;

// ".NAME.yyyyMMddhhmmss-RANDOM.part": the time (UTC, our clock) lets a later upload tell an
// abandoned left-over from one in progress without asking the server for dates.
// A long NAME is cut so the whole stays within the 255 bytes of a file name.
QString FtpCliente::nombreTemporal(const QString& nombre)
{
    // No arg() on the name: a "%1" in it would take the time or the random part.
    const QString cola = QStringLiteral(".%1-%2.part")
                             .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")))
                             .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    QString base = nombre;
    while (base.size() > 1 && (QLatin1Char('.') + base + cola).toUtf8().size() > 255)
        base.chop(1);
    return QLatin1Char('.') + base + cola;
}

bool FtpCliente::esTemporalAbandonado(const QString& nombreListado, const QDateTime& ahora)
{
    static const QRegularExpression forma(QStringLiteral("^\\..+\\.(\\d{14})-[0-9a-f]{8}\\.part$"));
    const QRegularExpressionMatch m = forma.match(nombreListado);
    if (!m.hasMatch())
        return false;
    const QDateTime leido = QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
    if (!leido.isValid())
        return false;
    return QDateTime(leido.date(), leido.time(), Qt::UTC).secsTo(ahora) > 24 * 3600;
}

QByteArray FtpCliente::url(const QString& carpeta, const QString& nombre) const
{
    comprobarNombre(carpeta);
    comprobarNombre(nombre);
    QByteArray u = "ftp://" + QUrl::toPercentEncoding(cuenta_.servidor, "[]:") + ':' +
        QByteArray::number(cuenta_.puerto) + '/';
    QString c = carpeta;
    if (c.startsWith(QLatin1Char('/'))) {
        u += "%2F";
        c = c.mid(1);
    }
    for (const QString& parte : c.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        u += d_->bytes(parte).toPercentEncoding() + '/';
    if (!nombre.isEmpty())
        u += d_->bytes(nombre).toPercentEncoding();
    return u;
}

static void preparar(Curl& c, const CuentaFtp& cuenta, const ProgresoRed& progreso, const TrazaRed& traza)
{
    c.preparar(cuenta.tiempos, &progreso, &traza);
    const QByteArray usuario = cuenta.usuario.isEmpty() ? QByteArray("anonymous") : cuenta.usuario.toUtf8();
    const QByteArray clave = cuenta.usuario.isEmpty() ? QByteArray("tramexa@") : cuenta.clave.toUtf8();
    curl_easy_setopt(c.h(), CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(c.h(), CURLOPT_PASSWORD, clave.constData());
    curl_easy_setopt(c.h(), CURLOPT_TRANSFERTEXT, 0L);
    // Active mode offers the address of our own end of the control connection.
    curl_easy_setopt(c.h(), CURLOPT_FTPPORT, cuenta.pasivo ? nullptr : "-");
    // AUTH TLS whenever the server offers it, so the password never crosses in clear there;
    // a certificate that does not verify fails the connection instead of falling back.
    curl_easy_setopt(c.h(), CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(c.h(), CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    confiarCertificados(c.h(), ficheroCAPorDefecto());
}

void FtpCliente::comprobarCarpeta(const QString& carpeta)
{
    ordenes(carpeta, {}, carpeta);
}

void FtpCliente::ordenes(const QString& carpeta, const QStringList& lista, const QString& objeto)
{
    for (const QString& o : lista)
        comprobarNombre(o);
    Curl& c = d_->curl;
    preparar(c, cuenta_, progreso_, traza_);
    const QByteArray u = url(carpeta);
    ListaCurl post;
    for (const QString& o : lista) {
        // "VERB name": the name in the bytes the server gave it.
        const qsizetype sp = o.indexOf(QLatin1Char(' '));
        post.anadir(sp < 0 ? o.toUtf8() : o.left(sp + 1).toUtf8() + d_->bytes(o.mid(sp + 1)));
    }
    curl_easy_setopt(c.h(), CURLOPT_URL, u.constData());
    curl_easy_setopt(c.h(), CURLOPT_NOBODY, 1L);
    if (!lista.isEmpty())
        curl_easy_setopt(c.h(), CURLOPT_POSTQUOTE, post.get());
    comprobar(c.ejecutar(), c, cuenta_.servidor, cuenta_.puerto, objeto);
}

void FtpCliente::subir(const QString& ficheroLocal, const QString& carpeta, const QString& nombre)
{
    QFile f(ficheroLocal);
    if (!f.open(QIODevice::ReadOnly))
        throw ErrorRed(QStringLiteral("No se ha podido abrir el fichero %1").arg(ficheroLocal));
    const QString temporal = nombreTemporal(nombre);
    Curl& c = d_->curl;
    preparar(c, cuenta_, progreso_, traza_);
    const QByteArray u = url(carpeta, temporal);
    ListaCurl post;
    post.anadir("RNFR " + d_->bytes(temporal));
    post.anadir("RNTO " + d_->bytes(nombre));
    Lector lector{&f};
    curl_easy_setopt(c.h(), CURLOPT_URL, u.constData());
    curl_easy_setopt(c.h(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c.h(), CURLOPT_READFUNCTION, &Lector::leer);
    curl_easy_setopt(c.h(), CURLOPT_READDATA, &lector);
    curl_easy_setopt(c.h(), CURLOPT_INFILESIZE_LARGE, curl_off_t(f.size()));
    curl_easy_setopt(c.h(), CURLOPT_POSTQUOTE, post.get());
    const CURLcode r = c.ejecutar();
    if (r != CURLE_OK) {
        // Leave no partial package behind; a failure here changes nothing for the caller.
        const QByteArray error(c.errorBuf());
        const QByteArray respuesta = c.respuesta();
        const bool sinDatos = c.sinDatos();
        try {
            ordenes(carpeta, {QStringLiteral("*DELE ") + temporal}, temporal);
        } catch (const ErrorRed&) {
        }
        preparar(c, cuenta_, progreso_, traza_);
        c.setError(error);
        c.setRespuesta(respuesta);
        c.setSinDatos(sinDatos);
        comprobar(r, c, cuenta_.servidor, cuenta_.puerto,
                  carpeta.isEmpty() ? nombre : carpeta + QLatin1Char('/') + nombre);
    }
}

QStringList FtpCliente::listar(const QString& carpeta, Listado tipo)
{
    Curl& c = d_->curl;
    preparar(c, cuenta_, progreso_, traza_);
    const QByteArray u = url(carpeta);
    QByteArray datos;
    curl_easy_setopt(c.h(), CURLOPT_URL, u.constData());
    if (tipo == Listado::Nombres)
        curl_easy_setopt(c.h(), CURLOPT_DIRLISTONLY, 1L);
    else if (tipo == Listado::NombresOcultos)
        curl_easy_setopt(c.h(), CURLOPT_CUSTOMREQUEST, "NLST -a");
    curl_easy_setopt(c.h(), CURLOPT_WRITEFUNCTION, &escribirEnByteArray);
    curl_easy_setopt(c.h(), CURLOPT_WRITEDATA, &datos);
    comprobar(c.ejecutar(), c, cuenta_.servidor, cuenta_.puerto, carpeta);
    return LineasListado(datos, &d_->crudos);
}

QStringList FtpCliente::listarNombres(const QString& carpeta)
{
    return listar(carpeta, Listado::Nombres);
}

QStringList FtpCliente::listarNombresOcultos(const QString& carpeta)
{
    return listar(carpeta, Listado::NombresOcultos);
}

QStringList FtpCliente::listarDetalle(const QString& carpeta)
{
    return listar(carpeta, Listado::Detalle);
}

void FtpCliente::descargar(const QString& rutaRemota, const QString& ficheroLocal)
{
    QString carpeta, nombre;
    separar(rutaRemota, carpeta, nombre);
    QSaveFile f(ficheroLocal);
    // Unbuffered: a write that fails fails at once, with the disk's own errno.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ErrorRed(QStringLiteral("No se ha podido crear el fichero %1").arg(ficheroLocal));
    Curl& c = d_->curl;
    const QByteArray u = url(carpeta, nombre);
    Escritor escritor{&f};
    const auto traer = [&](bool sinTamano) {
        preparar(c, cuenta_, progreso_, traza_);
        curl_easy_setopt(c.h(), CURLOPT_URL, u.constData());
        curl_easy_setopt(c.h(), CURLOPT_WRITEFUNCTION, &escribirEnFichero);
        curl_easy_setopt(c.h(), CURLOPT_WRITEDATA, &escritor);
        // Without it libcurl asks SIZE first and takes any refusal of it for a missing file.
        if (sinTamano)
            curl_easy_setopt(c.h(), CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        return c.ejecutar();
    };
    CURLcode r = traer(false);
    // A server that refuses SIZE (550 to it, never a RETR sent) still hands the file over: a
    // plain RETR, whose own answer says whether the file is there.
    if (r == CURLE_REMOTE_FILE_NOT_FOUND && !c.intercambios().isEmpty() &&
        c.intercambios().last().orden.startsWith("SIZE ") && f.pos() == 0)
        r = traer(true);
    // The local disk's own reason (a full disk above all), not libcurl's "failed writing"; read
    // while the partial file still takes its space.
    const auto noEscrito = [&] {
        const QStorageInfo disco(QFileInfo(ficheroLocal).absolutePath());
        const bool lleno = escritor.error == ENOSPC || escritor.error == EDQUOT ||
            (disco.isValid() && disco.bytesAvailable() >= 0 && disco.bytesAvailable() < 64 * 1024);
        const QString motivo = lleno ? QStringLiteral("Disco lleno")
            : escritor.error != 0    ? QString::fromLocal8Bit(std::strerror(escritor.error))
                                     : f.errorString();
        return ErrorRed(
            QStringLiteral("No se ha podido escribir el fichero %1 (%2)").arg(ficheroLocal, motivo),
            CURLE_WRITE_ERROR);
    };
    if (r == CURLE_WRITE_ERROR) {
        const ErrorRed e = noEscrito();
        f.cancelWriting();
        throw e;
    }
    if (r != CURLE_OK) {
        f.cancelWriting();
        comprobar(r, c, cuenta_.servidor, cuenta_.puerto, rutaRemota);
    }
    if (!f.flush())
        throw noEscrito(); // QSaveFile removes its temporary file when it goes
    const QString fallo = fichero::ConfirmarGuardado(f);
    if (!fallo.isEmpty())
        throw ErrorRed(fallo, CURLE_WRITE_ERROR);
}

namespace {

// The value of a "213 value" reply, empty for any other.
QByteArray valor213(const QByteArray& respuesta)
{
    return respuesta.startsWith("213 ") ? respuesta.mid(4).trimmed() : QByteArray();
}

} // namespace

FtpCliente::DatosFichero FtpCliente::datosFichero(const QString& rutaRemota)
{
    QString carpeta, nombre;
    separar(rutaRemota, carpeta, nombre);
    comprobarNombre(nombre);
    // SIZE and MDTM asked by ourselves: libcurl would end on a refusal of either (a server may
    // deny them) and call the file missing.
    Curl& c = d_->curl;
    preparar(c, cuenta_, progreso_, traza_);
    const QByteArray u = url(carpeta);
    const QByteArray bytes = d_->bytes(nombre);
    ListaCurl post;
    post.anadir("*SIZE " + bytes);
    post.anadir("*MDTM " + bytes);
    curl_easy_setopt(c.h(), CURLOPT_URL, u.constData());
    curl_easy_setopt(c.h(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c.h(), CURLOPT_POSTQUOTE, post.get());
    comprobar(c.ejecutar(), c, cuenta_.servidor, cuenta_.puerto, rutaRemota);
    DatosFichero d;
    bool respondido = false;
    for (const Curl::Intercambio& i : c.intercambios()) {
        const QByteArray v = valor213(i.respuesta);
        if (v.isEmpty())
            continue;
        if (i.orden.startsWith("SIZE ")) { // only ours in this call
            bool ok = false;
            const qint64 t = v.toLongLong(&ok);
            if (ok && t >= 0) {
                d.tamano = t;
                respondido = true;
            }
        } else if (i.orden.startsWith("MDTM ")) {
            // "YYYYMMDDhhmmss", maybe with a fraction; UTC.
            const QDateTime t = QDateTime::fromString(QString::fromLatin1(v.left(14)),
                                                      QStringLiteral("yyyyMMddHHmmss"));
            if (t.isValid()) {
                d.fecha = QDateTime(t.date(), t.time(), Qt::UTC);
                respondido = true;
            }
        }
    }
    if (respondido)
        return d;
    // Neither answered: a refusal of both is no proof that the file is gone; the listing is.
    bool listado = false;
    for (const QString& n : listarNombres(carpeta)) // some servers list "folder/name"
        listado = listado || n.mid(n.lastIndexOf(QLatin1Char('/')) + 1) == nombre;
    if (!listado) {
        const QString srv = QStringLiteral("%1:%2").arg(cuenta_.servidor).arg(cuenta_.puerto);
        throw ErrorRed(QStringLiteral("No existe en el servidor %1: %2").arg(srv, rutaRemota),
                       CURLE_REMOTE_FILE_NOT_FOUND);
    }
    return d;
}

void FtpCliente::borrar(const QString& rutaRemota)
{
    QString carpeta, nombre;
    separar(rutaRemota, carpeta, nombre);
    ordenes(carpeta, {QStringLiteral("DELE ") + nombre}, rutaRemota);
}

void FtpCliente::crearCarpeta(const QString& rutaRemota)
{
    QString carpeta, nombre;
    separar(rutaRemota, carpeta, nombre);
    ordenes(carpeta, {QStringLiteral("MKD ") + nombre}, rutaRemota);
}

void FtpCliente::borrarCarpeta(const QString& rutaRemota)
{
    QString carpeta, nombre;
    separar(rutaRemota, carpeta, nombre);
    ordenes(carpeta, {QStringLiteral("RMD ") + nombre}, rutaRemota);
}

void FtpCliente::renombrar(const QString& desde, const QString& hasta)
{
    QString carpeta, nombre;
    separar(desde, carpeta, nombre);
    // The commands run inside the source folder: a plain target name stays in it.
    ordenes(carpeta, {QStringLiteral("RNFR ") + nombre, QStringLiteral("RNTO ") + hasta}, desde);
}

void FtpCliente::desconectar()
{
    d_->curl.cerrar();
}

} // namespace net

#include "platform/net/CurlComun.h"
#include <QFile>
#include <QDebug>
#include <QFileInfo>
#include <QList>
#include <cctype>
#include <chrono>
#include <mutex>

namespace net {

bool ErrorRed::esDeConexion() const
{
    return codigo_ == CURLE_COULDNT_CONNECT || codigo_ == CURLE_COULDNT_RESOLVE_HOST ||
        codigo_ == CURLE_OPERATION_TIMEDOUT || codigo_ == CURLE_WEIRD_SERVER_REPLY ||
        codigo_ == CURLE_GOT_NOTHING;
}

bool ErrorRed::conexionRota() const
{
    return esDeConexion() || codigo_ == CURLE_PARTIAL_FILE || codigo_ == CURLE_RECV_ERROR ||
        codigo_ == CURLE_SEND_ERROR;
}

bool ErrorRed::sesionCerrada() const
{
    return respuesta_.startsWith(QLatin1String("421"));
}

bool ErrorRed::sinSesion() const
{
    return esDeConexion() || codigo_ == CURLE_LOGIN_DENIED;
}

TiemposRed& tiemposRedPorDefecto()
{
    static TiemposRed t;
    return t;
}

QString& ficheroCAPorDefecto()
{
    static QString f;
    return f;
}

QString ficheroCAEntorno()
{
    for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const QString f = qEnvironmentVariable(variable).trimmed();
        if (!f.isEmpty())
            return f;
    }
    return {};
}

namespace detalle {

void iniciarCurl()
{
    static std::once_flag una;
    std::call_once(una, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Curl::Curl()
{
    iniciarCurl();
    h_ = curl_easy_init();
    if (!h_)
        throw ErrorRed(QStringLiteral("No se ha podido iniciar la biblioteca de red"));
}

Curl::~Curl()
{
    cerrar();
}

void Curl::cerrar()
{
    // The connections live in the multi handle's cache: its clean-up sends their QUIT, with
    // the time-outs of the last call.
    if (m_)
        curl_multi_cleanup(m_);
    m_ = nullptr;
    if (h_)
        curl_easy_cleanup(h_);
    h_ = nullptr;
}

CURLcode Curl::ejecutar()
{
    if (!m_)
        m_ = curl_multi_init();
    if (!m_ || curl_multi_add_handle(m_, h_) != CURLM_OK)
        return CURLE_OUT_OF_MEMORY;
    CURLcode resultado = CURLE_OK;
    bool terminado = false;
    while (!terminado) {
        int activos = 0;
        if (curl_multi_perform(m_, &activos) != CURLM_OK) {
            resultado = CURLE_OUT_OF_MEMORY;
            break;
        }
        int quedan = 0;
        while (CURLMsg* m = curl_multi_info_read(m_, &quedan))
            if (m->msg == CURLMSG_DONE && m->easy_handle == h_) {
                resultado = m->data.result;
                terminado = true;
            }
        if (terminado)
            break;
        if (activos == 0) { // gone without a word: never expected, never a success
            resultado = CURLE_GOT_NOTHING;
            break;
        }
        // Short waits: libcurl's own timers and sockets still wake it sooner.
        if (curl_multi_poll(m_, nullptr, 0, 10, nullptr) != CURLM_OK) {
            resultado = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    curl_multi_remove_handle(m_, h_);
    return resultado;
}

int Curl::alProgresar(void* p, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
{
    auto* self = static_cast<Curl*>(p);
    // libcurl's low-speed check averages over several seconds, so a transfer that stops after
    // a burst would only end that much later than the idle time-out.
    const curl_off_t hechos = dlNow + ulNow;
    const qint64 ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    if (hechos != self->hechos_) {
        self->hechos_ = hechos;
        self->desde_ = ahora;
    } else if (hechos > 0 && self->inactividad_ > 0 && ahora - self->desde_ >= self->inactividad_ * 1000LL) {
        self->sinDatos_ = true;
        return 1;
    }
    if (!self->progreso_ || !*self->progreso_)
        return 0;
    const bool subida = ulTotal > 0 || ulNow > 0;
    const bool seguir = (*self->progreso_)(subida ? ulNow : dlNow, subida ? ulTotal : dlTotal);
    return seguir ? 0 : 1;
}

void Curl::preparar(const TiemposRed& tiempos, const ProgresoRed* progreso, const TrazaRed* traza)
{
    if (!h_) {
        h_ = curl_easy_init();
        if (!h_)
            throw ErrorRed(QStringLiteral("No se ha podido iniciar la biblioteca de red"));
    }
    curl_easy_reset(h_);
    error_[0] = 0;
    progreso_ = progreso;
    traza_ = traza && *traza ? traza : nullptr;
    inactividad_ = tiempos.inactividad;
    hechos_ = 0;
    desde_ = 0;
    sinDatos_ = false;
    curl_easy_setopt(h_, CURLOPT_ERRORBUFFER, error_);
    curl_easy_setopt(h_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h_, CURLOPT_CONNECTTIMEOUT, long(tiempos.conexion));
    // Idle: no byte for this long during a transfer, or no reply to a command.
    curl_easy_setopt(h_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h_, CURLOPT_LOW_SPEED_TIME, long(tiempos.inactividad));
    curl_easy_setopt(h_, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(tiempos.inactividad));
    curl_easy_setopt(h_, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(h_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h_, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h_, CURLOPT_XFERINFOFUNCTION, &Curl::alProgresar);
    curl_easy_setopt(h_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(h_, CURLOPT_NOPROGRESS, 0L);
    respuesta_.clear();
    intercambios_.clear();
    // The trace is the one place libcurl hands over every reply line of FTP and SMTP.
    curl_easy_setopt(h_, CURLOPT_DEBUGFUNCTION, &Curl::alResponder);
    curl_easy_setopt(h_, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(h_, CURLOPT_VERBOSE, 1L);
}

namespace {

// Why the file of the last call's trusted certificates was left out, for that call's error.
thread_local QString avisoCA;

// Empty when the file holds a certificate libcurl can read, else why not.
QString defectoFicheroCA(const QString& ca)
{
    QFile f(ca);
    if (!QFileInfo(ca).isFile() || !f.open(QIODevice::ReadOnly))
        return QStringLiteral("no existe o no se puede leer");
    const QByteArray contenido = f.readAll();
    if (!contenido.contains("-----BEGIN CERTIFICATE-----") &&
        !contenido.contains("-----BEGIN TRUSTED CERTIFICATE-----"))
        return QStringLiteral("no contiene ningún certificado (se espera formato PEM)");
    return {};
}

} // namespace

QString avisoFicheroCA(const QString& fichero)
{
    QString ca = fichero, origen = QStringLiteral("configuración del programa");
    if (ca.isEmpty())
        for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
            ca = qEnvironmentVariable(variable).trimmed();
            if (!ca.isEmpty()) {
                origen = QStringLiteral("variable %1").arg(QLatin1String(variable));
                break;
            }
        }
    if (ca.isEmpty())
        return {};
    const QString defecto = defectoFicheroCA(ca);
    if (defecto.isEmpty())
        return {};
    return QStringLiteral("El fichero de certificados %1 (%2) %3: se confía solo en los certificados "
                          "del sistema.")
        .arg(ca, origen, defecto);
}

void confiarCertificados(CURL* h, const QString& fichero)
{
    avisoCA.clear();
    const QString ca = fichero.isEmpty() ? ficheroCAEntorno() : fichero;
    if (ca.isEmpty())
        return; // libcurl's own default: the system's bundle and folder
    // A file that cannot be read or holds no certificate would stop every TLS connection, also
    // to servers the system vouches for: it is left out, and said.
    avisoCA = avisoFicheroCA(fichero);
    if (!avisoCA.isEmpty()) {
        static std::mutex dicho;
        static QStringList avisados;
        const std::lock_guard<std::mutex> l(dicho);
        if (!avisados.contains(avisoCA)) {
            avisados << avisoCA;
            qWarning().noquote() << avisoCA;
        }
        return;
    }
    // A file of our own replaces libcurl's default bundle only: the system's folder, where a
    // CA added with update-ca-certificates is linked too, still counts.
    const QByteArray f = QFile::encodeName(ca);
    curl_easy_setopt(h, CURLOPT_CAINFO, f.constData());
    static const char* const carpetaSistema = "/etc/ssl/certs";
    if (QFileInfo(QString::fromLatin1(carpetaSistema)).isDir())
        curl_easy_setopt(h, CURLOPT_CAPATH, carpetaSistema);
}

void leerLineasEnviadas(const QByteArray& trozo, const TrazaRed& traza)
{
    for (QByteArray l : trozo.split('\n')) {
        while (l.endsWith('\r'))
            l.chop(1);
        if (l.isEmpty())
            continue;
        if (l.size() >= 4 && qstrnicmp(l.constData(), "PASS", 4) == 0 && (l.size() == 4 || l[4] == ' '))
            l = "PASS ****";
        traza(true, QString::fromUtf8(l));
    }
}

void leerLineasRespuesta(const QByteArray& trozo, QByteArray& rechazo, const TrazaRed* traza)
{
    for (QByteArray l : trozo.split('\n')) {
        while (l.endsWith('\r'))
            l.chop(1);
        if (traza && !l.isEmpty())
            (*traza)(false, QString::fromUtf8(l));
        if (l.size() < 3 || !std::isdigit(uchar(l[0])) || !std::isdigit(uchar(l[1])) ||
            !std::isdigit(uchar(l[2])))
            continue;
        // The last refusal stands until a later command goes through; the goodbye to the QUIT
        // that follows a refusal does not count.
        if (l[0] == '4' || l[0] == '5')
            rechazo = l.left(300);
        else if ((l[0] == '2' || l[0] == '3') && !l.startsWith("221"))
            rechazo.clear();
    }
}

int Curl::alResponder(CURL*, curl_infotype tipo, char* p, size_t n, void* u)
{
    auto* self = static_cast<Curl*>(u);
    if (tipo == CURLINFO_HEADER_OUT) {
        if (self->traza_)
            leerLineasEnviadas(QByteArray(p, qsizetype(n)), *self->traza_);
        QByteArray orden = QByteArray(p, qsizetype(n)).trimmed();
        if (orden.size() >= 4 && qstrnicmp(orden.constData(), "PASS", 4) == 0)
            orden = "PASS ****";
        if (!orden.isEmpty())
            self->intercambios_.append({orden, {}});
    } else if (tipo == CURLINFO_HEADER_IN) {
        const QByteArray trozo(p, qsizetype(n));
        leerLineasRespuesta(trozo, self->respuesta_, self->traza_);
        // The final line of a reply ("213 ...", not "213-...") answers the last command sent.
        for (QByteArray l : trozo.split('\n')) {
            l = l.trimmed();
            if (l.size() >= 3 && std::isdigit(uchar(l[0])) && std::isdigit(uchar(l[1])) &&
                std::isdigit(uchar(l[2])) && (l.size() == 3 || l[3] == ' ') && !self->intercambios_.isEmpty() &&
                self->intercambios_.last().respuesta.isEmpty())
                self->intercambios_.last().respuesta = l;
        }
    }
    return 0;
}

void ListaCurl::anadir(const QByteArray& s)
{
    curl_slist* n = curl_slist_append(l_, s.constData());
    if (!n)
        throw ErrorRed(QStringLiteral("Sin memoria para la orden de red"));
    l_ = n;
}

size_t escribirEnByteArray(char* p, size_t t, size_t n, void* destino)
{
    static_cast<QByteArray*>(destino)->append(p, qsizetype(t * n));
    return t * n;
}

void comprobar(CURLcode codigo, const Curl& c, const QString& servidor, int puerto, const QString& objeto)
{
    if (codigo == CURLE_OK)
        return;
    const bool parado = codigo == CURLE_ABORTED_BY_CALLBACK && c.sinDatos();
    if (parado)
        codigo = CURLE_OPERATION_TIMEDOUT;
    // A 421 (the server ends the session, at any command, a session limit at the greeting
    // too): libcurl calls it a time-out or an odd reply. Said as it is; logging in again may mend
    // it, so it counts among the broken connections.
    if (codigo != CURLE_ABORTED_BY_CALLBACK && c.respuesta().startsWith("421")) {
        const QString respuesta = QString::fromUtf8(c.respuesta()).trimmed();
        throw ErrorRed(QStringLiteral("El servidor cerró la sesión: %1").arg(respuesta),
                       int(CURLE_OPERATION_TIMEDOUT), respuesta);
    }
    const QString srv = puerto > 0 ? QStringLiteral("%1:%2").arg(servidor).arg(puerto) : servidor;
    QString detalle = QString::fromUtf8(c.errorBuf()).trimmed();
    QString texto;
    switch (codigo) {
    case CURLE_COULDNT_CONNECT:
        texto = QStringLiteral("No se ha podido conectar con el servidor %1").arg(srv);
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        texto = QStringLiteral("No se encuentra el servidor %1").arg(servidor);
        break;
    case CURLE_OPERATION_TIMEDOUT:
        texto = QStringLiteral("El servidor %1 no responde (tiempo de espera agotado)").arg(srv);
        if (parado)
            detalle = QStringLiteral("la transferencia lleva %1 s detenida").arg(c.inactividad());
        break;
    case CURLE_PARTIAL_FILE:
        texto =
            QStringLiteral("La transferencia con el servidor %1 se ha cortado antes de terminar").arg(srv);
        break;
    case CURLE_LOGIN_DENIED:
        texto = QStringLiteral("El servidor %1 ha rechazado el usuario o la clave").arg(srv);
        break;
    case CURLE_REMOTE_ACCESS_DENIED:
        texto = QStringLiteral("El servidor %1 ha denegado el acceso a %2").arg(srv, objeto);
        break;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        texto = QStringLiteral("No existe en el servidor %1: %2").arg(srv, objeto);
        break;
    case CURLE_QUOTE_ERROR:
        texto = QStringLiteral("El servidor %1 ha rechazado la orden sobre %2").arg(srv, objeto);
        break;
    case CURLE_UPLOAD_FAILED:
        texto = QStringLiteral("El servidor %1 no ha aceptado el fichero %2").arg(srv, objeto);
        break;
    case CURLE_USE_SSL_FAILED:
        texto = QStringLiteral("El servidor %1 no ofrece conexión cifrada (STARTTLS)").arg(srv);
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        texto = QStringLiteral("El certificado del servidor %1 no es válido").arg(srv);
        break;
    case CURLE_SSL_CONNECT_ERROR:
        texto = QStringLiteral("No se ha podido establecer la conexión cifrada con %1").arg(srv);
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        texto = QStringLiteral("Se ha perdido la conexión con el servidor %1").arg(srv);
        break;
    case CURLE_ABORTED_BY_CALLBACK:
        texto = QStringLiteral("Operación cancelada con el servidor %1").arg(srv);
        detalle.clear();
        break;
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        texto = QStringLiteral("No se ha podido leer el fichero %1").arg(objeto);
        break;
    case CURLE_WRITE_ERROR:
        texto = QStringLiteral("No se ha podido escribir el fichero %1").arg(objeto);
        break;
    default:
        texto = QStringLiteral("Error de comunicación con el servidor %1").arg(srv);
        if (detalle.isEmpty())
            detalle = QString::fromUtf8(curl_easy_strerror(codigo));
        break;
    }
    // Our own detail goes with the sentence; libcurl's English only on the last line.
    if (parado && !detalle.isEmpty()) {
        texto += QStringLiteral(" (") + detalle + QLatin1Char(')');
        detalle.clear();
    }
    const bool deTls = codigo == CURLE_PEER_FAILED_VERIFICATION || codigo == CURLE_SSL_CONNECT_ERROR ||
        codigo == CURLE_SSL_CACERT_BADFILE || codigo == CURLE_SSL_CERTPROBLEM;
    if (deTls && !avisoCA.isEmpty())
        texto += QStringLiteral("\n") + avisoCA;
    // A refusal (4xx, 5xx) in the server's own words on a line of its own, which says more
    // than libcurl's words for it.
    QString respuesta;
    if (codigo != CURLE_ABORTED_BY_CALLBACK && !c.respuesta().isEmpty()) {
        respuesta = QString::fromUtf8(c.respuesta()).trimmed();
        texto += QStringLiteral("\nRespuesta del servidor: ") + respuesta;
    } else if (!detalle.isEmpty()) {
        texto += QStringLiteral("\n") + detalle;
    }
    throw ErrorRed(texto, int(codigo), respuesta);
}

void comprobarNombre(const QString& nombre)
{
    for (QChar ch : nombre)
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n') || ch.unicode() == 0)
            throw ErrorRed(QStringLiteral("Nombre no válido para el servidor: %1")
                               .arg(QString(nombre)
                                        .replace(QLatin1Char('\r'), QLatin1Char(' '))
                                        .replace(QLatin1Char('\n'), QLatin1Char(' '))));
}

} // namespace detalle
} // namespace net

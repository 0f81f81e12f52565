#include "platform/net/Pop3Cliente.h"
#include "platform/net/CurlComun.h"
#include <QHash>
#include <QUrl>

namespace net {

using namespace detalle;

struct Pop3Cliente::Impl {
    Curl curl;
};

Pop3Cliente::Pop3Cliente(CuentaPop3 cuenta) : cuenta_(std::move(cuenta)), d_(new Impl) {}

Pop3Cliente::~Pop3Cliente() = default;

QByteArray Pop3Cliente::orden(const QByteArray& texto, bool multilinea, int numero)
{
    Curl& c = d_->curl;
    c.preparar(cuenta_.tiempos, &progreso_);
    CURL* h = c.h();
    const char* esquema = cuenta_.puerto == 995 ? "pop3s://" : "pop3://";
    QByteArray url = esquema + QUrl::toPercentEncoding(cuenta_.servidor, "[]:") + ':' +
        QByteArray::number(cuenta_.puerto) + '/';
    if (numero > 0)
        url += QByteArray::number(numero);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    if (cuenta_.puerto != 995)
        curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    const QByteArray ca = cuenta_.ficheroCA.toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, ca.constData());
    const QByteArray usuario = cuenta_.usuario.toUtf8(), clave = cuenta_.clave.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, clave.constData());
    if (!texto.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, texto.constData());
    if (!multilinea)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    QByteArray datos;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &escribirEnByteArray);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &datos);
    const CURLcode r = curl_easy_perform(h);
    if (r != CURLE_OK) {
        if (r != CURLE_WEIRD_SERVER_REPLY && r != CURLE_REMOTE_FILE_NOT_FOUND)
            conectado_ = false;
        comprobar(r, c, cuenta_.servidor, cuenta_.puerto,
                  numero > 0 ? QStringLiteral("mensaje %1").arg(numero) : QString::fromLatin1(texto));
    }
    conectado_ = true;
    return datos;
}

void Pop3Cliente::conectar()
{
    desconectar();
    orden("NOOP", false);
}

static QList<QByteArray> lineasRespuesta(const QByteArray& datos)
{
    QList<QByteArray> r;
    for (QByteArray l : datos.split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        if (!l.isEmpty() && l != ".")
            r << l;
    }
    return r;
}

QList<EntradaPop3> analizarListaPop3(const QByteArray& lista, const QByteArray& uidls)
{
    QList<EntradaPop3> r;
    for (const QByteArray& l : lineasRespuesta(lista)) {
        const QList<QByteArray> p = l.simplified().split(' ');
        if (p.size() >= 2)
            r.append({p[0].toInt(), p[1].toLongLong(), {}});
    }
    QHash<int, QString> porNumero;
    for (const QByteArray& l : lineasRespuesta(uidls)) {
        const QList<QByteArray> p = l.simplified().split(' ');
        if (p.size() >= 2)
            porNumero.insert(p[0].toInt(), QString::fromLatin1(p[1]));
    }
    for (EntradaPop3& e : r)
        e.uidl = porNumero.value(e.numero);
    return r;
}

QList<EntradaPop3> Pop3Cliente::listar()
{
    const QByteArray lista = orden({}, true);
    QByteArray uidls;
    try {
        uidls = orden("UIDL", true);
    } catch (const ErrorRed& e) {
        if (!conectado_)
            throw; // the session died, not just a server without UIDL
    }
    return analizarListaPop3(lista, uidls);
}

int Pop3Cliente::numeroDeUidl(const QString& uidl)
{
    for (const QByteArray& l : lineasRespuesta(orden("UIDL", true))) {
        const QList<QByteArray> p = l.simplified().split(' ');
        if (p.size() >= 2 && QString::fromLatin1(p[1]) == uidl)
            return p[0].toInt();
    }
    return -1;
}

QByteArray Pop3Cliente::cabeceras(int numero)
{
    return orden("TOP " + QByteArray::number(numero) + " 0", true);
}

QByteArray Pop3Cliente::recuperar(int numero)
{
    return orden({}, true, numero);
}

void Pop3Cliente::borrar(int numero)
{
    orden("DELE", false, numero);
}

void Pop3Cliente::reset()
{
    orden("RSET", false);
}

void Pop3Cliente::desconectar()
{
    d_->curl.cerrar();
    conectado_ = false;
}

} // namespace net

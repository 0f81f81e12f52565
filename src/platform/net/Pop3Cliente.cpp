/*
 * Runs POP3 commands through libcurl with one easy handle kept in Impl and reused for every
 * command, until desconectar closes it. Each public command checks its message number, then goes
 * through orden, which builds the URL, sets credentials and TLS, picks the command and collects
 * the reply body. conectado_ is set by orden and cleared by desconectar; listar reads it to tell a
 * dead session from a server without UIDL. The free functions parse LIST and UIDL replies and join
 * them by message number.
 */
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
    confiarCertificados(h, cuenta_.ficheroCA);
    const QByteArray usuario = cuenta_.usuario.toUtf8(), clave = cuenta_.clave.toUtf8();
    curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, clave.constData());
    // A custom text replaces libcurl's own command. With no text and no number libcurl sends LIST,
    // and with only a number it sends RETR n. With text and a number, such as "DELE" and 4, it
    // sends "DELE 4".
    if (!texto.isEmpty())
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, texto.constData());
    // Single-line replies (NOOP, DELE, RSET) carry no body, so NOBODY tells libcurl not to wait
    // for data after +OK.
    if (!multilinea)
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    QByteArray datos;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &escribirEnByteArray);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &datos);
    const CURLcode r = curl_easy_perform(h);
    // A weird reply or a missing message means the server answered with an error on a live
    // session. Any other failure marks the session as lost before comprobar reports it.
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
    // Drops any earlier connection first, so the NOOP opens and logs in a fresh session.
    desconectar();
    orden("NOOP", false);
}

// Drops blank lines and the lone "." that ends a multiline reply.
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

// "n rest": the message number, which must be a whole number from 1 up (a line of any other
// form is refused, so it can never stand for message 0, the command without a number), and the
// first word after it.
static bool lineaNumerada(const QByteArray& linea, int& numero, QByteArray& dato)
{
    // simplified collapses the blanks: "3   1200" gives numero 3 and dato "1200". "03 x" fails the
    // leading-digit check and "+OK 2 messages" fails the digit loop. A number too big for int
    // makes toInt fail.
    const QList<QByteArray> p = linea.simplified().split(' ');
    if (p.size() < 2 || p[0].isEmpty() || p[0].front() < '1' || p[0].front() > '9')
        return false;
    for (char ch : p[0])
        if (ch < '0' || ch > '9')
            return false;
    bool ok = false;
    numero = p[0].toInt(&ok);
    dato = p[1];
    return ok;
}

// Entries come only from LIST lines; UIDL lines just add ids by number. A LIST number with no UIDL
// line keeps an empty uidl, and for a repeated UIDL number the last line wins.
QList<EntradaPop3> analizarListaPop3(const QByteArray& lista, const QByteArray& uidls)
{
    QList<EntradaPop3> r;
    int numero = 0;
    QByteArray dato;
    for (const QByteArray& l : lineasRespuesta(lista))
        if (lineaNumerada(l, numero, dato))
            r.append({numero, dato.toLongLong(), {}});
    QHash<int, QString> porNumero;
    for (const QByteArray& l : lineasRespuesta(uidls))
        if (lineaNumerada(l, numero, dato))
            porNumero.insert(numero, QString::fromLatin1(dato));
    for (EntradaPop3& e : r)
        e.uidl = porNumero.value(e.numero);
    return r;
}

// Returns the first line whose id equals uidl once read as Latin-1.
int numeroDeUidlEn(const QByteArray& uidls, const QString& uidl)
{
    int numero = 0;
    QByteArray dato;
    for (const QByteArray& l : lineasRespuesta(uidls))
        if (lineaNumerada(l, numero, dato) && QString::fromLatin1(dato) == uidl)
            return numero;
    return -1;
}

QList<EntradaPop3> Pop3Cliente::listar()
{
    // LIST runs first, so a LIST failure throws before UIDL is tried.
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
    return numeroDeUidlEn(orden("UIDL", true), uidl);
}

// Without a number RETR would go out as LIST and DELE with nothing to delete.
static void comprobarNumero(int numero)
{
    if (numero < 1)
        throw ErrorRed(QStringLiteral("Número de mensaje no válido: %1").arg(numero));
}

QByteArray Pop3Cliente::cabeceras(int numero)
{
    comprobarNumero(numero);
    // The whole "TOP n 0" goes out as custom text with no number in the URL.
    return orden("TOP " + QByteArray::number(numero) + " 0", true);
}

QByteArray Pop3Cliente::recuperar(int numero)
{
    comprobarNumero(numero);
    return orden({}, true, numero);
}

void Pop3Cliente::borrar(int numero)
{
    comprobarNumero(numero);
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

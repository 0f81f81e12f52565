/*
 * Sends one outgoing message per enviar call through a new libcurl handle. enviar first validates
 * every address, the header texts and the attachments, then builds the header lines with
 * cabeceras. It sets the envelope (MAIL FROM, plus one RCPT for each To, Cc and Bcc address) and
 * assembles a MIME body: a UTF-8 text part when there is text, and one base64 part per attachment.
 * The helpers split address lists, strip display names, Q-encode non-ASCII header text and format
 * the date. After the transfer, a 4xx or 5xx reply that libcurl reported as a transport error is
 * turned into a refusal before the general check runs.
 */
#include "platform/net/SmtpCliente.h"
#include "platform/net/CurlComun.h"
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <unistd.h>

namespace net {

using namespace detalle;

// Port 25 tries STARTTLS and goes on without it, 465 opens TLS at once, and every other port, 587
// for example, requires STARTTLS.
ModoTls modoTlsParaPuerto(int puerto)
{
    if (puerto == 25)
        return ModoTls::Opcional;
    if (puerto == 465)
        return ModoTls::Implicito;
    return ModoTls::Obligatorio;
}

// Splits on ',' or ';' only outside double quotes and outside <...>, so "\"Pérez, Ana\" <a@x>;
// b@y" gives two entries. Quotes stay in the text, separators are dropped, and blank pieces are
// skipped.
QStringList separarDirecciones(const QString& lista)
{
    QStringList r;
    QString actual;
    bool comillas = false;
    int angulos = 0;
    for (QChar ch : lista) {
        if (ch == QLatin1Char('"'))
            comillas = !comillas;
        else if (!comillas && ch == QLatin1Char('<'))
            ++angulos;
        else if (!comillas && ch == QLatin1Char('>') && angulos > 0)
            --angulos;
        if (!comillas && angulos == 0 && (ch == QLatin1Char(',') || ch == QLatin1Char(';'))) {
            if (!actual.trimmed().isEmpty())
                r << actual.trimmed();
            actual.clear();
        } else {
            actual += ch;
        }
    }
    if (!actual.trimmed().isEmpty())
        r << actual.trimmed();
    return r;
}

// Uses the last '<' and the last '>': "Ana <a@x>" gives "a@x". Without a bracket pair the whole
// text, trimmed, is the address.
QString direccionPura(const QString& direccion)
{
    const qsizetype a = direccion.lastIndexOf(QLatin1Char('<'));
    const qsizetype b = direccion.lastIndexOf(QLatin1Char('>'));
    if (a >= 0 && b > a)
        return direccion.mid(a + 1, b - a - 1).trimmed();
    return direccion.trimmed();
}

// 128 random bits written as 32 hex digits, then '@' and the host name reduced to letters, digits,
// '.' and '-'. The sizeof minus 1 keeps a final NUL even when the name is cut.
QString nuevoIdMensaje()
{
    char nombre[256] = {};
    gethostname(nombre, sizeof nombre - 1);
    QString host = QString::fromLatin1(nombre);
    static const QRegularExpression malo(QStringLiteral("[^A-Za-z0-9.-]"));
    host.remove(malo);
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    quint32 n[4];
    QRandomGenerator::system()->fillRange(n);
    QString azar;
    for (quint32 v : n)
        azar += QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
    return azar + QLatin1Char('@') + host;
}

// Printable ASCII and tab only; any other control or non-ASCII character asks for encoded words.
static bool esAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            return false;
    return true;
}

QByteArray codificarCabecera(const QString& texto)
{
    QString t = texto;
    // Line breaks become blanks first, so no text can start a new header line.
    t.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (esAscii(t))
        return t.toLatin1();
    // Q-encoded words of at most 75 characters, never splitting a UTF-8 sequence (readers
    // join the bytes of adjacent words, so B-encoding with padding in the middle breaks).
    QByteArray r;
    QByteArray trozo;
    auto cerrar = [&] {
        if (trozo.isEmpty())
            return;
        if (!r.isEmpty())
            r += ' ';
        r += "=?UTF-8?Q?" + trozo + "?=";
        trozo.clear();
    };
    // Each word is closed before it passes 63 encoded characters; with "=?UTF-8?Q?" (10) and "?="
    // (2) that is at most 75. A space becomes "_", and "Ñ" (bytes C3 91) becomes "=C3=91".
    for (qsizetype i = 0; i < t.size(); ++i) {
        QString car = t.at(i);
        // A surrogate pair is taken as one character, so a character outside the BMP encodes as
        // one 4-byte sequence, kept within one word.
        if (t.at(i).isHighSurrogate() && i + 1 < t.size())
            car += t.at(++i);
        QByteArray q;
        for (char b : car.toUtf8()) {
            const uchar u = uchar(b);
            if (u == ' ')
                q += '_';
            else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '!' ||
                     u == '*' || u == '+' || u == '-' || u == '/')
                q += char(u);
            else
                q += '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
        }
        // The encoding of one character, 12 bytes at most, moves whole into the next word rather
        // than being split.
        if (trozo.size() + q.size() > 63)
            cerrar();
        trozo += q;
    }
    cerrar();
    return r;
}

// With no '<', or '<' at the start, the whole text is encoded as it is. Otherwise the outer quotes
// come off the display name. An ASCII name is quoted again with its inner quotes turned into
// apostrophes, and "José <j@x>" gives "=?UTF-8?Q?Jos=C3=A9?= <j@x>".
static QByteArray direccionCabecera(const QString& direccion)
{
    const qsizetype a = direccion.lastIndexOf(QLatin1Char('<'));
    if (a <= 0)
        return codificarCabecera(direccion.trimmed());
    QString nombre = direccion.left(a).trimmed();
    if (nombre.startsWith(QLatin1Char('"')) && nombre.endsWith(QLatin1Char('"')) && nombre.size() > 1)
        nombre = nombre.mid(1, nombre.size() - 2);
    const QByteArray dir = "<" + codificarCabecera(direccionPura(direccion)) + ">";
    if (nombre.isEmpty())
        return dir;
    if (esAscii(nombre)) {
        nombre.replace(QLatin1Char('"'), QLatin1Char('\''));
        return "\"" + nombre.toLatin1() + "\" " + dir;
    }
    return codificarCabecera(nombre) + ' ' + dir;
}

static QByteArray listaCabecera(const QStringList& lista)
{
    QByteArray r;
    for (const QString& d : lista) {
        // Each item of the list may itself hold several addresses, and all of them are joined with
        // ", ".
        for (const QString& una : separarDirecciones(d)) {
            if (!r.isEmpty())
                r += ", ";
            r += direccionCabecera(una);
        }
    }
    return r;
}

// An invalid date means now. The offset in minutes is printed as hours and minutes: +90 gives
// "+0130" and -300 gives "-0500". The C locale keeps the day and month names in English.
static QByteArray fechaRfc5322(const QDateTime& f)
{
    const QDateTime d = f.isValid() ? f : QDateTime::currentDateTime();
    const int off = d.offsetFromUtc() / 60;
    const QByteArray zona =
        QString::asprintf("%c%02d%02d", off < 0 ? '-' : '+', qAbs(off) / 60, qAbs(off) % 60).toLatin1();
    return QLocale::c().toString(d, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() + zona;
}

QList<QByteArray> SmtpCliente::cabeceras(const MensajeSalida& m, const QString& idMensaje)
{
    QList<QByteArray> h;
    // The header order is fixed here. Bcc is never written, and nombreDe wraps de only when de has
    // no '<' of its own.
    h << "Date: " + fechaRfc5322(m.fecha);
    QString de = m.de;
    if (!m.nombreDe.isEmpty() && !m.de.contains(QLatin1Char('<')))
        de = QStringLiteral("\"%1\" <%2>").arg(m.nombreDe, m.de);
    h << "From: " + direccionCabecera(de);
    if (!m.remitente.isEmpty())
        h << "Sender: " + direccionCabecera(m.remitente);
    if (!m.responderA.isEmpty())
        h << "Reply-To: " + listaCabecera({m.responderA});
    const QByteArray para = listaCabecera(m.para);
    if (!para.isEmpty())
        h << "To: " + para;
    const QByteArray cc = listaCabecera(m.cc);
    if (!cc.isEmpty())
        h << "Cc: " + cc;
    h << "Subject: " + codificarCabecera(m.asunto);
    h << "Message-ID: <" + codificarCabecera(idMensaje) + ">";
    if (!m.acuseA.isEmpty())
        h << "Disposition-Notification-To: " + direccionCabecera(m.acuseA);
    if (!m.organizacion.isEmpty())
        h << "Organization: " + codificarCabecera(m.organizacion);
    if (!m.agente.isEmpty())
        h << "X-Mailer: " + codificarCabecera(m.agente);
    // A header name is printable ASCII except ':' (0x3A is left out), followed by the value. The
    // name is kept as written and the value is encoded; a line with CR or LF throws.
    static const QRegularExpression forma(QStringLiteral("^([\\x21-\\x39\\x3B-\\x7E]+):[ \\t]*(.*)$"));
    for (const QString& l : m.cabecerasExtra) {
        if (l.trimmed().isEmpty())
            continue;
        const auto c = forma.match(l);
        if (!c.hasMatch() || l.contains(QLatin1Char('\r')) || l.contains(QLatin1Char('\n')))
            throw ErrorRed(QStringLiteral("Cabecera adicional no válida: %1").arg(l));
        h << c.captured(1).toLatin1() + ": " + codificarCabecera(c.captured(2));
    }
    return h;
}

static bool soloBlancos(const QString& s)
{
    for (QChar c : s)
        if (!c.isSpace())
            return false;
    return true;
}

// Only for error texts: line breaks and NUL become blanks so the message stays on one line.
static QString mostrable(QString s)
{
    return s.replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QChar(0), QLatin1Char(' '));
}

static bool saltoONulo(const QString& s)
{
    return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
}

// A typed address is used only when it says one thing: a bare address with no line break,
// NUL, angle bracket or blank (which would end it early or add envelope parameters), and a
// display name with no line break and no bracket outside quotes.
static void comprobarDireccion(const QString& una, bool obligatoria)
{
    const QString pura = direccionPura(una);
    // obligatoria makes an empty address fail, which is used for recipients. "a b@x" fails on the
    // blank and "Ana <a@x> extra" fails on the text after '>'.
    bool mala = saltoONulo(una) || (obligatoria && pura.isEmpty());
    for (QChar ch : pura)
        if (ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch.isSpace())
            mala = true;
    const qsizetype a = una.lastIndexOf(QLatin1Char('<'));
    if (a > 0) {
        const QString nombre = una.left(a).trimmed();
        const bool entreComillas = nombre.size() > 1 && nombre.startsWith(QLatin1Char('"')) &&
            nombre.endsWith(QLatin1Char('"'));
        if (!entreComillas && (nombre.contains(QLatin1Char('<')) || nombre.contains(QLatin1Char('>'))))
            mala = true;
    }
    if (a >= 0 && !una.trimmed().endsWith(QLatin1Char('>')))
        mala = true; // text after the address
    if (mala)
        throw ErrorRed(QStringLiteral("Dirección de correo no válida: %1").arg(mostrable(una)));
}

// libcurl reports a command the server answered with 4xx or 5xx (MAIL, RCPT, DATA, the reply
// after the data, the greeting) as a send error or an odd reply, which would read as a lost
// connection and count as one. The server did answer: say it refused, and whether for now.
static void comprobarRechazo(CURLcode codigo, const Curl& c, const QString& servidor, int puerto)
{
    if (codigo != CURLE_SEND_ERROR && codigo != CURLE_RECV_ERROR && codigo != CURLE_WEIRD_SERVER_REPLY &&
        codigo != CURLE_GOT_NOTHING)
        return;
    const QString respuesta = QString::fromUtf8(c.respuesta()).trimmed();
    const QString texto = textoRechazoSmtp(respuesta, servidor, puerto);
    if (!texto.isEmpty())
        throw ErrorRed(texto + QStringLiteral("\nRespuesta del servidor: ") + respuesta, CURLE_UPLOAD_FAILED,
                       respuesta);
}

QString detalle::textoRechazoSmtp(const QString& respuesta, const QString& servidor, int puerto)
{
    // A first digit of 4 reads as temporary and 5 as final; anything else gives empty text,
    // meaning no refusal. "550 5.1.1 …" is reported as "(550)".
    if (respuesta.size() < 3 || (respuesta[0] != QLatin1Char('4') && respuesta[0] != QLatin1Char('5')))
        return {};
    const QString srv = QStringLiteral("%1:%2").arg(servidor).arg(puerto);
    const QString numero = respuesta.left(3);
    return respuesta[0] == QLatin1Char('4')
        ? QStringLiteral("El servidor %1 ha rechazado el envío temporalmente (%2). Puede intentarlo de "
                         "nuevo más tarde.")
              .arg(srv, numero)
        : QStringLiteral("El servidor %1 ha rechazado el envío (%2).").arg(srv, numero);
}

void SmtpCliente::enviar(const MensajeSalida& m)
{
    // Every check runs before any connection is opened, so a bad address sends nothing.
    for (const QStringList* l : {&m.para, &m.cc, &m.bcc})
        for (const QString& d : *l)
            for (const QString& una : separarDirecciones(d))
                comprobarDireccion(una, true);
    for (const QString* d : {&m.de, &m.remitente, &m.responderA, &m.acuseA})
        for (const QString& una : separarDirecciones(*d))
            comprobarDireccion(una, false);
    // Header texts with a line break are refused, not flattened into something else.
    for (const auto& [campo, texto] :
         {std::pair{"El nombre del remitente", &m.nombreDe}, std::pair{"El asunto", &m.asunto},
          std::pair{"La organización", &m.organizacion}})
        if (saltoONulo(*texto))
            throw ErrorRed(QStringLiteral("%1 no puede tener saltos de línea: %2")
                               .arg(QString::fromUtf8(campo), mostrable(*texto)));
    const QString id = m.idMensaje.isEmpty() ? nuevoIdMensaje() : m.idMensaje;
    const QList<QByteArray> lineas = cabeceras(m, id);

    // The envelope lists Bcc addresses too, although the headers never show them.
    QStringList destinos;
    for (const QStringList* l : {&m.para, &m.cc, &m.bcc})
        for (const QString& d : *l)
            for (const QString& una : separarDirecciones(d))
                destinos << direccionPura(una);
    if (destinos.isEmpty())
        throw ErrorRed(QStringLiteral("El mensaje no tiene destinatario"));
    for (const QString& d : destinos)
        comprobarNombre(d);
    comprobarNombre(direccionPura(m.de));
    for (const AdjuntoSalida& a : m.adjuntos)
        if (!QFileInfo(a.ruta).isReadable())
            throw ErrorRed(QStringLiteral("No se ha podido leer el fichero adjunto %1").arg(a.ruta));

    Curl c;
    c.preparar(cuenta_.tiempos, &progreso_);
    CURL* h = c.h();
    // The scheme follows the account's mode, not its port.
    const char* esquema = cuenta_.modo == ModoTls::Implicito ? "smtps://" : "smtp://";
    const QByteArray url = esquema + QUrl::toPercentEncoding(cuenta_.servidor, "[]:") + ':' +
        QByteArray::number(cuenta_.puerto);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    if (cuenta_.modo != ModoTls::Implicito)
        curl_easy_setopt(h, CURLOPT_USE_SSL,
                         long(cuenta_.modo == ModoTls::Obligatorio ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    confiarCertificados(h, cuenta_.ficheroCA);
    const QByteArray usuario = cuenta_.usuario.toUtf8(), clave = cuenta_.clave.toUtf8();
    // With autenticar off no credentials are set and the session runs without login.
    if (cuenta_.autenticar) {
        curl_easy_setopt(h, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, clave.constData());
    }
    // The envelope sender is always the bare address in angle brackets, with no display name.
    const QByteArray from = "<" + direccionPura(m.de).toUtf8() + ">";
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    ListaCurl rcpt;
    for (const QString& d : destinos)
        rcpt.anadir("<" + d.toUtf8() + ">");
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    ListaCurl cab;
    for (const QByteArray& l : lineas)
        cab.anadir(l);
    // With a MIME post, libcurl sends these lines as the message's top-level headers.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, cab.get());

    curl_mime* mime = curl_mime_init(h);
    // Frees the MIME tree on every way out, including the attachment throws below.
    struct Liberar {
        curl_mime* m;
        ~Liberar() { curl_mime_free(m); }
    } liberar{mime};
    QByteArray cuerpo;
    // A body with only blanks adds no text part. Otherwise "\r\n" and a lone "\r" become "\n",
    // then every "\n" becomes "\r\n", and the result is sent as quoted-printable.
    if (!soloBlancos(m.cuerpo)) {
        QString t = m.cuerpo;
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        cuerpo = t.toUtf8().replace("\n", "\r\n");
        curl_mimepart* p = curl_mime_addpart(mime);
        curl_mime_data(p, cuerpo.constData(), size_t(cuerpo.size()));
        curl_mime_type(p, "text/plain; charset=UTF-8");
        curl_mime_encoder(p, "quoted-printable");
    }
    QList<QByteArray> guardados;
    QMimeDatabase tipos;
    for (const AdjuntoSalida& a : m.adjuntos) {
        const QString nombre = a.nombre.isEmpty() ? QFileInfo(a.ruta).fileName() : a.nombre;
        comprobarNombre(nombre);
        QString tipo = a.tipo;
        if (tipo.isEmpty()) {
            // The type comes from the file name's extension only, not from the contents. An empty
            // type or application/x-zerosize becomes application/octet-stream.
            tipo = tipos.mimeTypeForFile(nombre, QMimeDatabase::MatchExtension).name();
            if (tipo.isEmpty() || tipo == QLatin1String("application/x-zerosize"))
                tipo = QStringLiteral("application/octet-stream");
        }
        // Three entries per attachment, in order: path, name, type. The part reads them at -3, -2
        // and the last position right after they are appended.
        guardados << a.ruta.toLocal8Bit() << nombre.toUtf8() << tipo.toLatin1();
        curl_mimepart* p = curl_mime_addpart(mime);
        if (curl_mime_filedata(p, guardados[guardados.size() - 3].constData()) != CURLE_OK)
            throw ErrorRed(QStringLiteral("No se ha podido leer el fichero adjunto %1").arg(a.ruta));
        curl_mime_filename(p, guardados[guardados.size() - 2].constData());
        curl_mime_type(p, guardados.last().constData());
        curl_mime_encoder(p, "base64");
    }
    if (m.adjuntos.isEmpty() && cuerpo.isEmpty()) {
        // A message needs at least one part; an empty text keeps it well formed.
        curl_mimepart* p = curl_mime_addpart(mime);
        curl_mime_data(p, "", 0);
        curl_mime_type(p, "text/plain; charset=UTF-8");
    }
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime);
    const CURLcode resultado = curl_easy_perform(h);
    // The refusal check runs first, so a 4xx or 5xx answer is reported as a refusal before
    // comprobar handles the code.
    comprobarRechazo(resultado, c, cuenta_.servidor, cuenta_.puerto);
    comprobar(resultado, c, cuenta_.servidor, cuenta_.puerto);
}

} // namespace net

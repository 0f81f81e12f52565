/*
 * Checks the SMTP client end to end against local sink servers and a scripted peer, and tests its
 * standalone helpers. A shared sample message has accented text, To/Cc/Bcc recipients, an extra
 * header and an optional attachment. It is sent, then parsed back with analizarMensaje to confirm
 * headers, Bcc hiding, the Message-ID shape and the MIME parts. Other tests map ports to TLS
 * modes, pair each TLS setup with the curl code it must yield, and reject unsafe input before any
 * connection. They also check that server refusals keep their reply code and text.
 */
#include "NetServers.h"
#include "platform/net/MensajeMime.h"
#include "platform/net/SmtpCliente.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace testsupport;
using namespace net;

namespace {

// Builds the message every send test starts from. It has two To addresses in one string split by a
// semicolon, one Cc and one Bcc, and a body opening with two blank lines. An attachment is added
// only when a path is given, and tests copy and alter the result per case.
MensajeSalida mensajeDePrueba(const QString& adjunto)
{
    MensajeSalida m;
    m.de = QStringLiteral("tienda@example.com");
    m.nombreDe = QStringLiteral("Tienda Núñez");
    m.para = {QStringLiteral("central@example.com; Otro <otro@example.com>")};
    m.cc = {QStringLiteral("copia@example.com")};
    m.bcc = {QStringLiteral("oculta@example.com")};
    m.asunto = QStringLiteral("Envío de tickets: año 2026 ¿ñ?");
    // The CRLF line ends are expected back as plain LF in the parsed text part, with the leading
    // blank lines kept.
    m.cuerpo = QStringLiteral("\r\n\r\nLínea con acentos: áéíóú\r\nSegunda línea");
    m.acuseA = m.de;
    m.organizacion = QStringLiteral("Vorlan7SQL");
    m.agente = QStringLiteral("Vorlan7SQL");
    m.cabecerasExtra = {QStringLiteral("X-Tienda: 01")};
    if (!adjunto.isEmpty())
        m.adjuntos = {{adjunto, {}, {}}};
    return m;
}

} // namespace

TEST(SmtpCliente, PortRules)
{
    struct Caso {
        int puerto;
        ModoTls modo;
    };
    // Port 25 allows plain text, 465 means TLS from the first byte, and 587 requires STARTTLS. The
    // non-standard 2525 also gets Obligatorio.
    for (const Caso& c : {Caso{25, ModoTls::Opcional}, Caso{465, ModoTls::Implicito},
                          Caso{587, ModoTls::Obligatorio}, Caso{2525, ModoTls::Obligatorio}})
        EXPECT_EQ(modoTlsParaPuerto(c.puerto), c.modo) << c.puerto;
}

TEST(SmtpCliente, SendsMultipartMessageThatParsesBack)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.ok()) << sink.log().toStdString();
    QTemporaryDir tmp;
    QByteArray binario;
    // Because 7 and 256 share no factor, i*7 truncated to char runs through every byte value. Any
    // text-mode mangling of the attachment therefore shows up in the final comparison.
    for (int i = 0; i < 70000; ++i)
        binario += char(i * 7);
    QFile f(tmp.filePath(QStringLiteral("Envios_TPV01.zip")));
    f.open(QIODevice::WriteOnly);
    f.write(binario);
    f.close();

    // The client is a temporary, and enviar must complete the whole exchange before
    // waitForMessages collects what the sink stored.
    SmtpCliente(sink.account()).enviar(mensajeDePrueba(f.fileName()));
    const QList<QByteArray> recibidos = sink.waitForMessages(1);
    ASSERT_EQ(recibidos.size(), 1);
    const QByteArray& bruto = recibidos.first();
    const MensajeRecibido r = analizarMensaje(bruto);

    EXPECT_EQ(r.asunto.toStdString(), "Envío de tickets: año 2026 ¿ñ?");
    EXPECT_TRUE(r.de.contains(QStringLiteral("Tienda Núñez"))) << r.de.toStdString();
    EXPECT_TRUE(r.para.contains(QStringLiteral("otro@example.com")));
    EXPECT_TRUE(r.cc.contains(QStringLiteral("copia@example.com")));
    // The Bcc recipient must not travel as a Bcc header inside the delivered data.
    EXPECT_FALSE(bruto.contains("oculta@example.com\r\n") && bruto.contains("Bcc:"));
    // X-RcptTo must still name the Bcc address, showing it was sent as a recipient even without a
    // header.
    EXPECT_TRUE(r.cabecera(QStringLiteral("X-RcptTo")).contains(QStringLiteral("oculta@example.com")));
    EXPECT_EQ(r.organizacion, QStringLiteral("Vorlan7SQL"));
    EXPECT_EQ(r.acuse, QStringLiteral("tienda@example.com"));
    EXPECT_EQ(r.cabecera(QStringLiteral("X-Tienda")), QStringLiteral("01"));
    EXPECT_TRUE(r.fecha.isValid());
    EXPECT_TRUE(bruto.contains("Content-Type: multipart/mixed"));

    // random@host, nothing of the user in it
    char host[256] = {};
    // Reading at most size-1 bytes into a zeroed buffer keeps the host name terminated even if it
    // is truncated.
    gethostname(host, sizeof host - 1);
    // The local part must be exactly 32 lowercase hex digits. The domain must be the host name
    // with anything other than letters, digits, dot and hyphen removed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}@")).match(r.idMensaje).hasMatch())
        << r.idMensaje.toStdString();
    EXPECT_TRUE(r.idMensaje.endsWith(QLatin1Char('@') +
                                     QString::fromLatin1(host).remove(QRegularExpression("[^A-Za-z0-9.-]"))));

    ASSERT_EQ(r.partes.size(), 2);
    EXPECT_FALSE(r.partes[0].adjunto);
    EXPECT_EQ(r.partes[0].tipoContenido, QStringLiteral("text/plain"));
    EXPECT_EQ(r.partes[0].texto.toStdString(), "\n\nLínea con acentos: áéíóú\nSegunda línea");
    EXPECT_TRUE(r.partes[1].adjunto);
    EXPECT_EQ(r.partes[1].nombreFichero, QStringLiteral("Envios_TPV01.zip"));
    // The client must label the .zip attachment application/zip, and its bytes must survive the
    // transfer unchanged.
    EXPECT_EQ(r.partes[1].tipoContenido, QStringLiteral("application/zip"));
    EXPECT_EQ(r.partes[1].datos, binario);
}

TEST(SmtpCliente, BlankBodyGoesWithoutTextPart)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.ok());
    QTemporaryDir tmp;
    QFile f(tmp.filePath(QStringLiteral("a.txt")));
    f.open(QIODevice::WriteOnly);
    f.write("hola");
    f.close();
    MensajeSalida m = mensajeDePrueba(f.fileName());
    // This body holds only blanks and line breaks, so it counts as empty and only the attachment
    // part is sent.
    m.cuerpo = QStringLiteral(" \r\n\r\n  ");
    SmtpCliente(sink.account()).enviar(m);
    const auto r = analizarMensaje(sink.waitForMessages(1).value(0));
    ASSERT_EQ(r.partes.size(), 1);
    EXPECT_TRUE(r.partes[0].adjunto);
}

TEST(SmtpCliente, TlsRulesAgainstRealServers)
{
    SmtpSink plano;
    SmtpSink starttls(SmtpSink::Tls::StartTls);
    SmtpSink implicito(SmtpSink::Tls::Implicit);
    ASSERT_TRUE(plano.ok() && starttls.ok() && implicito.ok()) << starttls.log().toStdString();
    MensajeSalida m = mensajeDePrueba({});

    struct Caso {
        const char* nombre;
        CuentaSmtp cuenta;
        int codigo; // 0: delivered
    };
    CuentaSmtp exigeTls = plano.account();
    exigeTls.modo = ModoTls::Obligatorio;
    CuentaSmtp sinConfianza = starttls.account();
    sinConfianza.ficheroCA.clear();
    CuentaSmtp opcionalConTls = starttls.account();
    opcionalConTls.modo = ModoTls::Opcional;
    CuentaSmtp implicitoSinConfianza = implicito.account();
    implicitoSinConfianza.ficheroCA.clear();
    // Each row pairs an account variant with the curl code expected. A plain server cannot satisfy
    // required STARTTLS, and clearing ficheroCA leaves the test certificate unverifiable.
    const Caso casos[] = {
        {"plain server, TLS optional", plano.account(), 0},
        {"plain server, STARTTLS required", exigeTls, CURLE_USE_SSL_FAILED},
        {"STARTTLS, trusted certificate", starttls.account(), 0},
        {"STARTTLS offered, optional mode uses it", opcionalConTls, 0},
        {"STARTTLS, untrusted certificate", sinConfianza, CURLE_PEER_FAILED_VERIFICATION},
        {"implicit TLS, trusted", implicito.account(), 0},
        {"implicit TLS, untrusted", implicitoSinConfianza, CURLE_PEER_FAILED_VERIFICATION},
    };
    // A row fails if a send succeeds where a code was expected, or if it throws a different code.
    // Successful sends are counted per sink afterwards.
    for (const Caso& c : casos) {
        try {
            SmtpCliente(c.cuenta).enviar(m);
            EXPECT_EQ(c.codigo, 0) << c.nombre << ": sent";
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), c.codigo) << c.nombre << ": " << e.message().toStdString();
        }
    }
    // These counts match the zero-code rows: one plain, two on STARTTLS (required and optional),
    // and one implicit.
    EXPECT_EQ(plano.waitForMessages(1).size(), 1);
    EXPECT_EQ(starttls.waitForMessages(2).size(), 2);
    EXPECT_EQ(implicito.waitForMessages(1).size(), 1);
}

TEST(SmtpCliente, RefusesBadInputBeforeConnecting)
{
    // Nothing listens on this port, so only the "dead server" case may reach connection. Every
    // other case must fail validation first, or it would report the connection error instead of
    // its own text.
    CuentaSmtp cuenta{QStringLiteral("127.0.0.1"), freePort()};
    cuenta.tiempos = {2, 2};
    MensajeSalida m = mensajeDePrueba({});
    struct Caso {
        const char* nombre;
        std::function<void(MensajeSalida&)> cambiar;
        const char* texto;
    };
    // Each row breaks one field, and its text must appear inside ErrorRed::message. In the
    // line-break address row, CR and LF each show as a space in the reported address.
    const Caso casos[] = {
        {"header with line break", [](MensajeSalida& x) { x.cabecerasExtra = {"X-A: 1\r\nBcc: y@z"}; },
         "Cabecera adicional no válida"},
        {"header without colon", [](MensajeSalida& x) { x.cabecerasExtra = {"sin dos puntos"}; },
         "Cabecera adicional no válida"},
        {"no recipient",
         [](MensajeSalida& x) {
             x.para.clear();
             x.cc.clear();
             x.bcc.clear();
         },
         "no tiene destinatario"},
        {"missing attachment",
         [](MensajeSalida& x) {
             x.adjuntos = {{"/nonexistent/x.zip", {}, {}}};
         },
         "fichero adjunto"},
        {"second address after a line break",
         [](MensajeSalida& x) { x.para = {"central@example.com\r\n<otro@x>"}; },
         "Dirección de correo no válida: central@example.com  <otro@x>"},
        {"envelope parameters", [](MensajeSalida& x) { x.cc = {"central@example.com> NOTIFY=NEVER"}; },
         "Dirección de correo no válida"},
        {"blank inside", [](MensajeSalida& x) { x.bcc = {"cen tral@example.com"}; },
         "Dirección de correo no válida"},
        {"two bracketed", [](MensajeSalida& x) { x.para = {"<a@x> <b@y>"}; },
         "Dirección de correo no válida"},
        {"text after the brackets", [](MensajeSalida& x) { x.para = {"A <a@x> b@y"}; },
         "Dirección de correo no válida"},
        {"empty brackets", [](MensajeSalida& x) { x.para = {"Nadie <>"}; }, "Dirección de correo no válida"},
        {"NUL", [](MensajeSalida& x) { x.para = {QStringLiteral("a") + QChar(0) + QStringLiteral("@x")}; },
         "Dirección de correo no válida"},
        {"sender", [](MensajeSalida& x) { x.de = {"tienda@example.com>\r\nRCPT TO:<y@z>"}; },
         "Dirección de correo no válida"},
        {"reply-to", [](MensajeSalida& x) { x.responderA = {"a@x\nb"}; }, "Dirección de correo no válida"},
        {"subject with a line break", [](MensajeSalida& x) { x.asunto = "a\r\nBcc: x@y"; },
         "El asunto no puede tener saltos de línea"},
        {"display name with a line break", [](MensajeSalida& x) { x.nombreDe = "Tienda\nBcc: x@y"; },
         "El nombre del remitente no puede tener saltos de línea"},
        {"dead server", [](MensajeSalida&) {}, "No se ha podido conectar con el servidor 127.0.0.1:"},
    };
    for (const Caso& c : casos) {
        // Each case starts from a fresh copy, so earlier changes do not accumulate.
        MensajeSalida x = m;
        c.cambiar(x);
        try {
            SmtpCliente(cuenta).enviar(x);
            ADD_FAILURE() << c.nombre;
        } catch (const ErrorRed& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.texto)))
                << c.nombre << ": " << e.message().toStdString();
        }
    }
    // The subject cannot smuggle a header in either.
    m.asunto = QStringLiteral("a\r\nBcc: x@y");
    // cabeceras builds the header lines without sending anything, so the encoded subject can be
    // checked directly: no line may contain CR or LF.
    for (const QByteArray& h : SmtpCliente::cabeceras(m, QStringLiteral("id@h")))
        EXPECT_FALSE(h.contains('\n') || h.contains('\r')) << h.constData();
}

TEST(SmtpCliente, AddressListsAndEncodedHeaders)
{
    // Commas and semicolons separate addresses except inside quotes. Blanks are trimmed and the
    // empty trailing item is dropped.
    EXPECT_EQ(separarDirecciones(QStringLiteral("a@x, \"Pérez, J\" <j@x>;b@y ;")),
              (QStringList{"a@x", "\"Pérez, J\" <j@x>", "b@y"}));
    EXPECT_EQ(direccionPura(QStringLiteral("Juan <j@x>")), QStringLiteral("j@x"));
    EXPECT_EQ(codificarCabecera(QStringLiteral("plain")), QByteArray("plain"));
    // ñ takes two bytes in UTF-8, so 40 of them give 80 bytes, too many for one encoded word.
    const QString largo = QString(40, QChar(0x00F1)); // 80 bytes in UTF-8
    const QByteArray c = codificarCabecera(largo);
    // Splitting on spaces yields each encoded word, and each must stay within the 75-character
    // limit RFC 2047 sets.
    for (const QByteArray& palabra : c.split(' '))
        EXPECT_LE(palabra.size(), 75);
    const QByteArray crudo = "Subject: " + c + "\r\n\r\n";
    // Parsing the header back must rejoin the words into the original 40 characters.
    EXPECT_EQ(analizarMensaje(crudo).asunto.toStdString(), largo.toStdString());
}

TEST(SmtpCliente, RefusalsOfTheServerGiveItsCodeAndText)
{
    // What a typed name with quotes or a plain address turns into still goes out.
    struct Caso {
        QByteArray orden, respuesta, esperado;
        const char* primera; // first line after "El servidor 127.0.0.1:<port> "
    };
    // Each case swaps one command's reply. The DATA case first accepts with 354 and only refuses
    // with 552 after the body.
    const Caso casos[] = {
        {"MAIL", "451 4.3.0 Try again later", "451 4.3.0 Try again later",
         "ha rechazado el envío temporalmente (451). Puede intentarlo de nuevo más tarde."},
        {"RCPT", "550 5.1.1 No such user", "550 5.1.1 No such user", "ha rechazado el envío (550)."},
        {"DATA", "354 go ahead|552 5.3.4 Message too big", "552 5.3.4 Message too big",
         "ha rechazado el envío (552)."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.orden.constData());
        QList<QPair<QByteArray, QByteArray>> reglas{{"EHLO", "250-peer|250 8BITMIME"},
                                                    {"MAIL", "250 ok"},
                                                    {"RCPT", "250 ok"},
                                                    {"DATA", "354 go ahead|250 queued"},
                                                    {"QUIT", "221 bye"}};
        for (auto& r : reglas)
            if (r.first == c.orden)
                r.second = c.respuesta;
        ScriptedPeer peer("220 peer ESMTP", reglas);
        ASSERT_TRUE(peer.ok());
        MensajeSalida m = mensajeDePrueba({});
        // The quoted display name contains a comma, which must not split it into two recipients.
        m.para = {QStringLiteral("\"Central, S.A.\" <central@example.com>")};
        m.cc.clear();
        m.bcc.clear();
        try {
            SmtpCliente(peer.smtpAccount()).enviar(m);
            ADD_FAILURE() << "reported as sent";
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.respuesta(), QString::fromLatin1(c.esperado));
            const QStringList lineas = e.message().split(u'\n');
            ASSERT_EQ(lineas.size(), 2) << e.message().toStdString();
            EXPECT_EQ(lineas[0].toStdString(),
                      QStringLiteral("El servidor 127.0.0.1:%1 ").arg(peer.port()).toStdString() + c.primera);
            EXPECT_EQ(lineas[1],
                      QStringLiteral("Respuesta del servidor: ") + QString::fromLatin1(c.esperado));
            // The server answered: no lost connection, so nothing retries it as one.
            EXPECT_EQ(e.codigo(), CURLE_UPLOAD_FAILED);
            EXPECT_FALSE(e.esDeConexion() || e.sinSesion());
        }
        if (c.orden != "MAIL") { // the quoted comma stays inside the name
            // RCPT must carry only the bare address in angle brackets, with the quoted name
            // stripped.
            EXPECT_TRUE(peer.commands().contains("RCPT TO:<central@example.com>\n"))
                << peer.commands().toStdString();
        }
    }
}

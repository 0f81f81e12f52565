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

MensajeSalida mensajeDePrueba(const QString& adjunto)
{
    MensajeSalida m;
    m.de = QStringLiteral("tienda@example.com");
    m.nombreDe = QStringLiteral("Tienda Núñez");
    m.para = {QStringLiteral("central@example.com; Otro <otro@example.com>")};
    m.cc = {QStringLiteral("copia@example.com")};
    m.bcc = {QStringLiteral("oculta@example.com")};
    m.asunto = QStringLiteral("Envío de tickets: año 2026 ¿ñ?");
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
    for (int i = 0; i < 70000; ++i)
        binario += char(i * 7);
    QFile f(tmp.filePath(QStringLiteral("Envios_TPV01.zip")));
    f.open(QIODevice::WriteOnly);
    f.write(binario);
    f.close();

    SmtpCliente(sink.account()).enviar(mensajeDePrueba(f.fileName()));
    const QList<QByteArray> recibidos = sink.waitForMessages(1);
    ASSERT_EQ(recibidos.size(), 1);
    const QByteArray& bruto = recibidos.first();
    const MensajeRecibido r = analizarMensaje(bruto);

    EXPECT_EQ(r.asunto.toStdString(), "Envío de tickets: año 2026 ¿ñ?");
    EXPECT_TRUE(r.de.contains(QStringLiteral("Tienda Núñez"))) << r.de.toStdString();
    EXPECT_TRUE(r.para.contains(QStringLiteral("otro@example.com")));
    EXPECT_TRUE(r.cc.contains(QStringLiteral("copia@example.com")));
    EXPECT_FALSE(bruto.contains("oculta@example.com\r\n") && bruto.contains("Bcc:"));
    EXPECT_TRUE(r.cabecera(QStringLiteral("X-RcptTo")).contains(QStringLiteral("oculta@example.com")));
    EXPECT_EQ(r.organizacion, QStringLiteral("Vorlan7SQL"));
    EXPECT_EQ(r.acuse, QStringLiteral("tienda@example.com"));
    EXPECT_EQ(r.cabecera(QStringLiteral("X-Tienda")), QStringLiteral("01"));
    EXPECT_TRUE(r.fecha.isValid());
    EXPECT_TRUE(bruto.contains("Content-Type: multipart/mixed"));

    // random@host, nothing of the user in it
    char host[256] = {};
    gethostname(host, sizeof host - 1);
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
    const Caso casos[] = {
        {"plain server, TLS optional", plano.account(), 0},
        {"plain server, STARTTLS required", exigeTls, CURLE_USE_SSL_FAILED},
        {"STARTTLS, trusted certificate", starttls.account(), 0},
        {"STARTTLS offered, optional mode uses it", opcionalConTls, 0},
        {"STARTTLS, untrusted certificate", sinConfianza, CURLE_PEER_FAILED_VERIFICATION},
        {"implicit TLS, trusted", implicito.account(), 0},
        {"implicit TLS, untrusted", implicitoSinConfianza, CURLE_PEER_FAILED_VERIFICATION},
    };
    for (const Caso& c : casos) {
        try {
            SmtpCliente(c.cuenta).enviar(m);
            EXPECT_EQ(c.codigo, 0) << c.nombre << ": sent";
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), c.codigo) << c.nombre << ": " << e.texto().toStdString();
        }
    }
    EXPECT_EQ(plano.waitForMessages(1).size(), 1);
    EXPECT_EQ(starttls.waitForMessages(2).size(), 2);
    EXPECT_EQ(implicito.waitForMessages(1).size(), 1);
}

TEST(SmtpCliente, RefusesBadInputBeforeConnecting)
{
    CuentaSmtp cuenta{QStringLiteral("127.0.0.1"), freePort()};
    cuenta.tiempos = {2, 2};
    MensajeSalida m = mensajeDePrueba({});
    struct Caso {
        const char* nombre;
        std::function<void(MensajeSalida&)> cambiar;
        const char* texto;
    };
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
        {"dead server", [](MensajeSalida&) {}, "No se ha podido conectar con el servidor 127.0.0.1:"},
    };
    for (const Caso& c : casos) {
        MensajeSalida x = m;
        c.cambiar(x);
        try {
            SmtpCliente(cuenta).enviar(x);
            ADD_FAILURE() << c.nombre;
        } catch (const ErrorRed& e) {
            EXPECT_TRUE(e.texto().contains(QString::fromUtf8(c.texto)))
                << c.nombre << ": " << e.texto().toStdString();
        }
    }
    // The subject cannot smuggle a header in either.
    m.asunto = QStringLiteral("a\r\nBcc: x@y");
    for (const QByteArray& h : SmtpCliente::cabeceras(m, QStringLiteral("id@h")))
        EXPECT_FALSE(h.contains('\n') || h.contains('\r')) << h.constData();
}

TEST(SmtpCliente, AddressListsAndEncodedHeaders)
{
    EXPECT_EQ(separarDirecciones(QStringLiteral("a@x, \"Pérez, J\" <j@x>;b@y ;")),
              (QStringList{"a@x", "\"Pérez, J\" <j@x>", "b@y"}));
    EXPECT_EQ(direccionPura(QStringLiteral("Juan <j@x>")), QStringLiteral("j@x"));
    EXPECT_EQ(codificarCabecera(QStringLiteral("plain")), QByteArray("plain"));
    const QString largo = QString(40, QChar(0x00F1)); // 80 bytes in UTF-8
    const QByteArray c = codificarCabecera(largo);
    for (const QByteArray& palabra : c.split(' '))
        EXPECT_LE(palabra.size(), 75);
    const QByteArray crudo = "Subject: " + c + "\r\n\r\n";
    EXPECT_EQ(analizarMensaje(crudo).asunto.toStdString(), largo.toStdString());
}

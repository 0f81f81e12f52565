/*
 * Exercises the POP3 client against a local test server and against its standalone LIST/UIDL
 * parsers. The first test seeds three messages, then lists them, reads headers and one full
 * message, and checks deletion. A deletion mark cleared by reset survives the disconnect, while a
 * mark followed by disconnect is purged and the rest are renumbered. The parsing test feeds raw
 * LIST and UIDL text and confirms that lines without a valid number are dropped. The last test
 * covers a refused login and a port nobody answers.
 */
#include "NetServers.h"
#include "platform/net/MensajeMime.h"
#include "platform/net/Pop3Cliente.h"
#include <curl/curl.h>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace net;

namespace {

// Builds a minimal raw message whose subject also forms its Message-ID, so each seeded message can
// be told apart. The Date carries a +0100 offset, which the retrieval check expects as 09:20:30
// UTC. X-Priority 2 is expected to read back as Prioridad::Alta.
QByteArray mensaje(const QString& asunto, const QByteArray& cuerpo = "Hola\n")
{
    return "From: Central <central@example.com>\nTo: tienda@example.com\nSubject: " + asunto.toUtf8() +
        "\nDate: Tue, 15 Dec 2026 10:20:30 +0100\nMessage-ID: <" + asunto.toUtf8() +
        "@example.com>\nX-Priority: 2\n\n" + cuerpo;
}

// Fetches only the headers of each listed entry and keeps their subjects in listing order, so
// lists taken before and after a purge can be compared directly.
QStringList asuntos(Pop3Cliente& pop)
{
    QStringList r;
    for (const EntradaPop3& e : pop.listar())
        r << analizarMensaje(pop.cabeceras(e.numero)).asunto;
    return r;
}

} // namespace

TEST(Pop3Cliente, ListRetrieveDeleteAndPurge)
{
    Pop3Server srv;
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    for (const char* a : {"uno", "dos", "tres"})
        srv.addMessage(mensaje(QString::fromLatin1(a)));

    Pop3Cliente pop(srv.account());
    pop.conectar();
    EXPECT_TRUE(pop.conectado());
    const QList<EntradaPop3> lista = pop.listar();
    ASSERT_EQ(lista.size(), 3);
    for (const EntradaPop3& e : lista) {
        // The built headers alone run past 100 bytes, so every real entry must report more.
        EXPECT_GT(e.tamano, 100);
        EXPECT_FALSE(e.uidl.isEmpty());
    }
    const QStringList antes = asuntos(pop);
    EXPECT_EQ(antes.size(), 3);
    EXPECT_TRUE(antes.contains(QStringLiteral("dos")));

    const MensajeRecibido m = analizarMensaje(pop.recuperar(2));
    // Message 2 is the second listed entry, so its subject must equal antes[1].
    EXPECT_EQ(m.asunto, antes[1]);
    EXPECT_EQ(m.prioridad, Prioridad::Alta);
    EXPECT_EQ(m.fecha.toUTC().toString(Qt::ISODate), QStringLiteral("2026-12-15T09:20:30Z"));
    ASSERT_EQ(m.partes.size(), 1);
    EXPECT_EQ(m.partes[0].texto.toStdString(), "Hola\n");

    // A mark undone by RSET deletes nothing.
    pop.borrar(1);
    pop.reset();
    pop.desconectar();
    EXPECT_EQ(srv.storedMessages(), 3);

    // A mark committed by QUIT deletes exactly that message; its id is gone afterwards.
    pop.conectar();
    // Both ids are read before the deletion, since message numbers shift after a purge but UIDLs
    // do not.
    const QString uidlPrimero = pop.listar()[0].uidl;
    const QString uidlTercero = pop.listar()[2].uidl;
    pop.borrar(1);
    pop.desconectar();
    EXPECT_EQ(srv.storedMessages(), 2);
    pop.conectar();
    EXPECT_EQ(pop.numeroDeUidl(uidlPrimero), -1);
    EXPECT_EQ(pop.numeroDeUidl(uidlTercero), 2); // renumbered after the purge
    // The surviving subjects are the earlier list without its first entry, in the same order.
    EXPECT_EQ(asuntos(pop), antes.mid(1));
    // Only two messages remain, so number 9 is out of range and retrieval must throw.
    EXPECT_THROW(pop.recuperar(9), ErrorRed);
}

// A line whose number is not a whole number from 1 up is refused, never taken as message 0.
TEST(Pop3Cliente, ListAndUidlLinesWithoutANumberAreRefused)
{
    // Only "1 120" and " 3  300 " survive. The lines x, 0, -3, +2, 2a and the eleven-digit value
    // are refused, as is "4" with no size. Blanks around the fields are tolerated, and the UIDL
    // text supplies names for 1 and 3.
    const QList<EntradaPop3> l = analizarListaPop3(
        "1 120\r\nx 99\r\n0 50\r\n-3 40\r\n+2 30\r\n2a 20\r\n99999999999 10\r\n 3  300 \r\n4\r\n.\r\n",
        "1 uno\r\nabc dos\r\n0 cero\r\n3 tres\r\n");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].numero, 1);
    EXPECT_EQ(l[0].tamano, 120);
    EXPECT_EQ(l[0].uidl.toStdString(), "uno");
    EXPECT_EQ(l[1].numero, 3);
    EXPECT_EQ(l[1].tamano, 300);
    EXPECT_EQ(l[1].uidl.toStdString(), "tres");

    // The lines with "x" and "0" name the same id but are skipped, so the first valid match,
    // number 2, is returned. With no valid match the result is -1.
    EXPECT_EQ(numeroDeUidlEn("x dos\r\n0 dos\r\n2 dos\r\n", QStringLiteral("dos")), 2);
    EXPECT_EQ(numeroDeUidlEn("x dos\r\n", QStringLiteral("dos")), -1);

    // Nor is a command sent without its number.
    Pop3Cliente pop(CuentaPop3{});
    // Numbers 0 and -1 must raise ErrorRed for retrieval, deletion and header fetches alike.
    EXPECT_THROW(pop.recuperar(0), ErrorRed);
    EXPECT_THROW(pop.borrar(-1), ErrorRed);
    EXPECT_THROW(pop.cabeceras(0), ErrorRed);
}

TEST(Pop3Cliente, WrongPasswordAndDeadServer)
{
    Pop3Server srv;
    ASSERT_TRUE(srv.ok());
    CuentaPop3 mala = srv.account();
    mala.clave = QStringLiteral("otra");
    Pop3Cliente pop(mala);
    try {
        pop.conectar();
        ADD_FAILURE() << "logged in with a wrong password";
    } catch (const ErrorRed& e) {
        // A rejected password must surface as curl's login-denied code rather than a generic
        // failure.
        EXPECT_EQ(e.codigo(), CURLE_LOGIN_DENIED) << e.message().toStdString();
    }
    // A failed login leaves the client reporting that it is not connected.
    EXPECT_FALSE(pop.conectado());

    // The account points at a port from freePort on the loopback address, so connecting must throw
    // ErrorRed.
    CuentaPop3 muerta{QStringLiteral("127.0.0.1"), freePort(), QStringLiteral("u"),
                      QStringLiteral("c"),         {},         {2, 2}};
    Pop3Cliente nadie(muerta);
    EXPECT_THROW(nadie.conectar(), ErrorRed);
}

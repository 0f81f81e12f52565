/*
 * Checks that analizarMensaje keeps an attached message/rfc822 part whole, NUL bytes of its binary
 * part included. It also checks that the part gets a file name, and that its stored bytes parse
 * again into the inner message with that message's own attachment.
 */
#include "platform/net/MensajeMime.h"
#include <gtest/gtest.h>

using namespace net;

// A message forwarded as an attachment keeps every byte, NUL bytes of a binary part included.
TEST(MensajeMime, AttachedMessageWithBinaryPartKeepsItsLength)
{
    // The explicit length of 13 keeps the embedded NUL bytes. Without it, the array would end at
    // the first NUL.
    const QByteArray binario("PK\x03\x04\0\0\x01\xff\0fin", 13);
    const QByteArray dentro = "From: tienda@example.com\r\nSubject: Paquete\r\nMIME-Version: 1.0\r\n"
                              "Content-Type: application/zip; name=\"p.zip\"\r\n"
                              "Content-Transfer-Encoding: binary\r\n"
                              "Content-Disposition: attachment; filename=\"p.zip\"\r\n\r\n" +
        binario + "\r\n";
    const QByteArray bruto = "From: central@example.com\r\nSubject: Reenviado\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
                             "--XX\r\nContent-Type: text/plain\r\n\r\nVer adjunto\r\n"
                             "--XX\r\nContent-Type: message/rfc822\r\n\r\n" +
        dentro + "--XX--\r\n";

    const MensajeRecibido m = analizarMensaje(bruto);
    ASSERT_EQ(m.partes.size(), 2);
    const ParteRecibida& adjunto = m.partes[1];
    EXPECT_TRUE(adjunto.adjunto);
    // The attached message is named after its inner Subject, with .eml added.
    EXPECT_EQ(adjunto.nombreFichero.toStdString(), "Paquete.eml");
    EXPECT_TRUE(adjunto.datos.contains(binario)) << adjunto.datos.size() << " bytes";

    // The stored message reads again with its attachment whole.
    const MensajeRecibido otra = analizarMensaje(adjunto.datos);
    EXPECT_EQ(otra.asunto.toStdString(), "Paquete");
    ASSERT_EQ(otra.partes.size(), 1);
    EXPECT_EQ(otra.partes[0].nombreFichero.toStdString(), "p.zip");
    EXPECT_TRUE(otra.partes[0].datos.startsWith(binario)) << otra.partes[0].datos.toHex().toStdString();
}

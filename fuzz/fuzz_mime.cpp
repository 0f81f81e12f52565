// links: tramexa_net
// libFuzzer target for the received-message parser: any bytes give some message, never a
// crash, and every part's text and data stay readable.
#include "platform/net/MensajeMime.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const net::MensajeRecibido m = net::analizarMensaje(
        QByteArray(reinterpret_cast<const char*>(d), qsizetype(n)));
    qsizetype total = m.de.size() + m.asunto.size() + m.cabecera(QStringLiteral("Subject")).size();
    for (const net::ParteRecibida& p : m.partes)
        total += p.datos.size() + p.texto.size() + p.nombreFichero.size();
    if (total < 0)
        std::abort();
    return 0;
}

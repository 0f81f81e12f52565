// links: tramexa_net
// libFuzzer target for the POP3 LIST and UIDL replies and the reader of a UIDL reply that finds
// one message again: the bytes up to the first NUL are the LIST lines, the rest the UIDL lines.
#include "platform/net/Pop3Cliente.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const QByteArray todo(reinterpret_cast<const char*>(d), qsizetype(n));
    const qsizetype corte = todo.indexOf('\0');
    const QByteArray lista = corte < 0 ? todo : todo.left(corte);
    const QByteArray uidls = corte < 0 ? QByteArray() : todo.mid(corte + 1);
    const QList<net::EntradaPop3> entradas = net::analizarListaPop3(lista, uidls);
    for (qsizetype i = 0; i < entradas.size(); ++i) {
        const net::EntradaPop3& e = entradas[i];
        // Message 0 would send a command without its number.
        if (e.numero < 1 || e.uidl.contains(u' ') || e.uidl.contains(u'\n'))
            std::abort();
        // Each search reads the whole reply: a few are enough.
        if (i < 8 && !e.uidl.isEmpty() && net::numeroDeUidlEn(uidls, e.uidl) < 1)
            std::abort();
    }
    if (net::numeroDeUidlEn(uidls, QString::fromLatin1(lista.left(16))) == 0)
        std::abort();
    return 0;
}

// libFuzzer target for the FTP listing parser and the check of names a server hands out: a
// name that passes the check can never leave the local folder.
#include "platform/net/FtpListado.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const QString todo = QString::fromUtf8(reinterpret_cast<const char*>(d), qsizetype(n));
    const QStringList lineas = todo.split(u'\n');
    QStringList nombres;
    for (const QString& l : lineas) {
        const net::EntradaListado e = net::AnalizarLineaListado(l);
        if (e.valida)
            nombres << e.nombre;
    }
    nombres << lineas;
    for (const net::EntradaListado& e : net::CombinarListados(nombres, lineas))
        if (net::MotivoNombreRemotoNoValido(e.nombre).isEmpty() &&
            (e.nombre.isEmpty() || e.nombre.contains(u'/') || e.nombre.contains(u'\\') || e.nombre == u".." ||
             e.nombre.contains(QChar(0))))
            std::abort();
    return 0;
}

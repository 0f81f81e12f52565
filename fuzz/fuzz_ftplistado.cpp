// links: tramexa_net
// libFuzzer target for the FTP listing: the reply split into lines, each line parsed, the name
// listing joined with the detailed one, the check of names a server hands out (a name that
// passes it can never leave the local folder) and our own left-over upload names.
#include "platform/net/FtpCliente.h"
#include "platform/net/FtpListado.h"
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    const QByteArray bytes(reinterpret_cast<const char*>(d), qsizetype(n));
    const QStringList lineas = net::LineasListado(bytes);
    for (const QString& l : lineas)
        if (l.isEmpty() || l.contains(u'\n'))
            std::abort();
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
    // Left-overs: a listed name is ours only in the exact form we give; ours age after a day.
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    for (const QString& l : lineas)
        (void)net::FtpCliente::esTemporalAbandonado(l, ahora.addYears(1));
    if (!lineas.isEmpty() && net::MotivoNombreRemotoNoValido(lineas[0]).isEmpty()) {
        const QString temporal = net::FtpCliente::nombreTemporal(lineas[0]);
        if (net::FtpCliente::esTemporalAbandonado(temporal, ahora) ||
            !net::FtpCliente::esTemporalAbandonado(temporal, ahora.addSecs(24 * 3600 + 60)))
            std::abort();
    }
    return 0;
}

// links: tramexa_net
// libFuzzer target for the protocol lines of the FTP, SMTP and POP3 sessions: the commands we
// sent (a password never reaches the trace), the reply lines and the refusal they leave, and the
// SMTP refusal text made of it. The first byte cuts the replies into the chunks libcurl hands
// over.
#include "platform/net/CurlComun.h"
#include <cstdint>
#include <cstdlib>

using namespace net::detalle;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* d, size_t n)
{
    if (n == 0)
        return 0;
    const size_t trozo = 1 + d[0] % 64;
    const QByteArray todo(reinterpret_cast<const char*>(d + 1), qsizetype(n - 1));
    QByteArray rechazo;
    const net::TrazaRed traza = [&](bool salida, const QString& linea) {
        if (salida) {
            // A PASS command, whatever its case, shows only its mask.
            const QByteArray b = linea.toUtf8();
            if (b.size() >= 4 && qstrnicmp(b.constData(), "PASS", 4) == 0 && (b.size() == 4 || b[4] == ' ') &&
                b != "PASS ****")
                std::abort();
        }
        if (linea.isEmpty() || linea.contains(u'\n'))
            std::abort();
    };
    leerLineasEnviadas(todo, traza);
    for (qsizetype i = 0; i < todo.size(); i += qsizetype(trozo)) {
        const QByteArray t = todo.mid(i, qsizetype(trozo));
        leerLineasRespuesta(t, rechazo, (i / qsizetype(trozo)) % 2 ? &traza : nullptr);
        if (rechazo.size() > 300 || (!rechazo.isEmpty() && rechazo[0] != '4' && rechazo[0] != '5'))
            std::abort();
    }
    const QString r = QString::fromUtf8(rechazo).trimmed();
    const QString texto = textoRechazoSmtp(r, QStringLiteral("smtp.example.com"), 25);
    // A refusal always reads as one, with the server named.
    if (!rechazo.isEmpty() && r.size() >= 3 && !texto.contains(QLatin1String("smtp.example.com:25")))
        std::abort();
    if (rechazo.isEmpty() && !texto.isEmpty())
        std::abort();
    return 0;
}

// The FTP client against a local vsftpd: listings, downloads and uploads of a 10 KB package,
// one after another over one session. Each operation is timed alone: the count of those of
// 0.9 s or more (a transfer that sat out an idle second) and the longest are printed, first on
// the machine as it is, then with the client and the server pinned to one core beside a busy
// process. Goal in both: none of 0.9 s or more, the longest under 0.1 s.
#include "../tests/support/NetServers.cpp"
#include "platform/net/FtpCliente.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sched.h>
#include <vector>

namespace {

struct Medida {
    std::vector<double> segundos;
    void anadir(double s) { segundos.push_back(s); }
};

void informar(const char* que, Medida m)
{
    std::sort(m.segundos.begin(), m.segundos.end());
    const auto lentas = std::count_if(m.segundos.begin(), m.segundos.end(), [](double s) { return s >= 0.9; });
    const double mediana = m.segundos.empty() ? 0 : m.segundos[m.segundos.size() / 2];
    const double maxima = m.segundos.empty() ? 0 : m.segundos.back();
    const double p99 = m.segundos.empty() ? 0 : m.segundos[m.segundos.size() * 99 / 100];
    std::printf("    %-10s %5zu operaciones  de 0,9 s o más: %3ld  la más larga: %.3f s  "
                "mediana: %.1f ms  p99: %.1f ms\n",
                que, m.segundos.size(), long(lentas), maxima, mediana * 1000, p99 * 1000);
}

// One round: a listing, a download and an upload, each timed on its own.
bool medir(const char* titulo, int rondas)
{
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User);
    if (!srv.ok()) {
        std::fprintf(stderr, "vsftpd no arranca\n");
        return false;
    }
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    QByteArray paquete(10240, Qt::Uninitialized);
    for (int i = 0; i < paquete.size(); ++i)
        paquete[i] = char((i * 7919) >> 3);
    {
        QFile f(tienda + QStringLiteral("/Envio.zip"));
        if (!f.open(QIODevice::WriteOnly) || f.write(paquete) != paquete.size())
            return false;
    }
    QTemporaryDir local;
    const QString subida = local.filePath(QStringLiteral("subida.zip"));
    {
        QFile f(subida);
        if (!f.open(QIODevice::WriteOnly) || f.write(paquete) != paquete.size())
            return false;
    }
    net::FtpCliente ftp(srv.account());
    Medida listados, descargas, subidas, todas;
    const auto una = [&](Medida& m, const std::function<void()>& hacer) {
        QElapsedTimer reloj;
        reloj.start();
        hacer();
        const double s = double(reloj.nsecsElapsed()) / 1e9;
        m.anadir(s);
        todas.anadir(s);
    };
    ftp.comprobarCarpeta(QStringLiteral("TIENDA01")); // the session, outside the figures
    QElapsedTimer total;
    total.start();
    for (int r = 0; r < rondas; ++r) {
        una(listados, [&] {
            if (ftp.listarNombres(QStringLiteral("TIENDA01")).isEmpty())
                throw std::runtime_error("listado vacío");
        });
        una(descargas, [&] { ftp.descargar(QStringLiteral("TIENDA01/Envio.zip"), local.filePath("bajado.zip")); });
        una(subidas, [&] { ftp.subir(subida, QStringLiteral("TIENDA01"), QStringLiteral("Subido.zip")); });
    }
    std::printf("  %s (%.1f s en total)\n", titulo, double(total.elapsed()) / 1000);
    informar("listados", listados);
    informar("descargas", descargas);
    informar("subidas", subidas);
    informar("todas", todas);
    return true;
}

int ejecutar(int argc, char** argv)
{
    const int rondas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 350;
    std::printf("Cliente FTP contra vsftpd local: %d listados, %d descargas y %d subidas de 10 KB "
                "(objetivo: ninguna de 0,9 s o más, la más larga por debajo de 0,1 s)\n",
                rondas, rondas, rondas);
    if (!medir("Sin fijar a un núcleo", rondas))
        return 1;

    // This process (the client) and the server it starts (its child inherits the mask) on one
    // core, and a busy loop beside them there.
    cpu_set_t mascara;
    CPU_ZERO(&mascara);
    if (sched_getaffinity(0, sizeof mascara, &mascara) != 0)
        return 1;
    int nucleo = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &mascara))
            nucleo = c;
    cpu_set_t uno;
    CPU_ZERO(&uno);
    CPU_SET(nucleo, &uno);
    if (sched_setaffinity(0, sizeof uno, &uno) != 0)
        return 1;
    QProcess ocupado;
    ocupado.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    if (!ocupado.waitForStarted())
        return 1;
    const bool ok = medir(QStringLiteral("Cliente y servidor en el núcleo %1 junto a un proceso ocupado")
                              .arg(nucleo)
                              .toUtf8()
                              .constData(),
                          rondas);
    ocupado.kill(); // its own PID
    ocupado.waitForFinished();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        return ejecutar(argc, argv);
    } catch (const std::exception& e) {
        // Caught so the server and the folders are cleaned up.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

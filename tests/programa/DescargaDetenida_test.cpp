// links: tramexa_shell_ftp tramexa_sitiodemo tramexa_shell_upgrade
// A stop signal in the middle of the poll's download of a package on a slow line: the transfer
// ends within a second or two, not when the package is all here; nothing of it is left in the
// local folder and the package stays on the server for the next poll.
// (A program of its own: a stop signal cannot be taken back in a process.)
#include "../transfer/tickets/PaquetesTickets.h"
#include "NetServers.h"
#include "SitioPrueba.h"
#include "TestSupport.h"
#include "platform/fb/FbEngine.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Senales.h"
#include "services/progress/Diario.h"
#include "shell/ftp/ComprobacionFTP.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

TEST(DescargaDetenida, ASignalStopsTheDownloadAndThePackageStaysOnTheServer)
{
    fb::loadEngine();
    sys::StopSignals::take();
    // 20 KB/s: the whole package would take 15 s.
    testsupport::FtpServer srv(testsupport::FtpServer::Mode::User, true, "local_max_rate=20000\n");
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    {
        QFile f(tienda + QStringLiteral("/Lento.zip"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray b(300 * 1024, '\0');
        for (qsizetype i = 0; i < b.size(); ++i)
            b[i] = char(i * 31 + (i >> 8));
        f.write(b);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    }
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    testsupport::ProgramHome home;
    {
        ini::IniFile f(FicheroConfiguracionEnvios());
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta0"), QStringLiteral("TIENDA01"));
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta1"), QStringLiteral("TIENDA02"));
        f.save();
    }
    TParametrosEnvio parametros;
    paquetes::ajustesCentral(parametros, sitios);
    parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    parametros.FTP_Usuario = srv.user();
    parametros.FTP_Clave = srv.password();
    net::tiemposRedPorDefecto() = srv.account().tiempos;

    std::atomic<qint64> enviada{0};
    QElapsedTimer reloj;
    reloj.start();
    // The signal waits for the download itself, not for a clock: on a busy machine the start and
    // the login may take longer than any fixed wait. The partial file is one this process holds
    // open in the package folder (the save writes it unnamed until it is whole).
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const QString carpeta = QDir::cleanPath(QFileInfo(CarpetaPaquetesFTP()).absoluteFilePath());
    std::thread senal([&] {
        const auto descargando = [&carpeta] {
            QDirIterator it(QStringLiteral("/proc/self/fd"),
                            QDir::System | QDir::Files | QDir::NoDotAndDotDot);
            while (it.hasNext()) {
                const QFileInfo fd(it.next());
                if (fd.symLinkTarget().startsWith(carpeta + QLatin1Char('/')) && fd.size() > 20000)
                    return true;
            }
            return false;
        };
        while (!descargando() && reloj.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        enviada = reloj.elapsed();
        kill(getpid(), SIGTERM);
    });
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const qint64 fin = reloj.elapsed();
    senal.join();
    const QString diario = [] {
        QFile f(FicheroDiario());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }();
    EXPECT_EQ(sys::stopSignal(), SIGTERM);
    ASSERT_GT(enviada.load(), 0);
    EXPECT_LT(enviada.load(), 30000) << "the download never began";
    // Well before the 15 s of the whole download; libcurl asks about once a second.
    EXPECT_LT(fin - enviada, 5000) << diario.toStdString();
    EXPECT_TRUE(r.Detenido);
    EXPECT_EQ(r.Importados, 0);
    EXPECT_EQ(r.Pendientes, 1) << diario.toStdString();
    EXPECT_TRUE(QFile::exists(tienda + QStringLiteral("/Lento.zip")));
    EXPECT_EQ(QDir(CarpetaPaquetesFTP()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_TRUE(diario.contains(QStringLiteral(
        "Comprobación FTP detenida por una señal (SIGTERM): 0 paquetes importados, 1 pendiente.")))
        << diario.toStdString();
    // Nothing more is tried once stopped: no failure lines, the next folder not even visited.
    EXPECT_EQ(r.Fallos.size(), 0) << diario.toStdString();
    EXPECT_FALSE(QDir(srv.root() + QStringLiteral("/TIENDA02")).exists());
    net::tiemposRedPorDefecto() = {};
}

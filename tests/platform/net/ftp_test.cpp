#include "NetServers.h"
#include "platform/net/FtpCliente.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using net::ErrorRed;
using net::FtpCliente;

namespace {

QString writeTemp(QTemporaryDir& d, const QString& name, const QByteArray& data)
{
    QFile f(d.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(data);
    return f.fileName();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(FtpCliente, UploadListDownloadRenameDeleteOnAnonymousServer)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    QTemporaryDir tmp;
    const QByteArray contenido(300000, 'x');
    const QString local = writeTemp(tmp, QStringLiteral("Paquete.zip"), contenido);

    FtpCliente ftp(srv.account());
    ftp.subir(local, QStringLiteral("TIENDA01"), QStringLiteral("Paquete.zip"));
    EXPECT_EQ(readAll(tienda + QStringLiteral("/Paquete.zip")), contenido);
    EXPECT_EQ(QDir(tienda).entryList(QDir::Files | QDir::Hidden), QStringList{"Paquete.zip"});
    EXPECT_EQ(ftp.listarNombres(QStringLiteral("TIENDA01")), QStringList{"Paquete.zip"});
    EXPECT_TRUE(ftp.listarDetalle(QStringLiteral("/TIENDA01")).join('\n').contains("Paquete.zip"));

    // A second upload replaces the file.
    const QString otro = writeTemp(tmp, QStringLiteral("b.zip"), "nuevo");
    ftp.subir(otro, QStringLiteral("/TIENDA01"), QStringLiteral("Paquete.zip"));
    EXPECT_EQ(readAll(tienda + QStringLiteral("/Paquete.zip")), QByteArray("nuevo"));

    ftp.descargar(QStringLiteral("TIENDA01/Paquete.zip"), tmp.filePath(QStringLiteral("bajado.zip")));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("bajado.zip"))), QByteArray("nuevo"));

    ftp.crearCarpeta(QStringLiteral("TIENDA01/PROCESADOS"));
    ftp.renombrar(QStringLiteral("TIENDA01/Paquete.zip"), QStringLiteral("PROCESADOS/Paquete.zip.PROCESADO"));
    EXPECT_TRUE(QFile::exists(tienda + QStringLiteral("/PROCESADOS/Paquete.zip.PROCESADO")));
    ftp.borrar(QStringLiteral("TIENDA01/PROCESADOS/Paquete.zip.PROCESADO"));
    EXPECT_TRUE(ftp.listarNombres(QStringLiteral("TIENDA01/PROCESADOS")).isEmpty());
    ftp.borrarCarpeta(QStringLiteral("TIENDA01/PROCESADOS"));
    EXPECT_FALSE(QFile::exists(tienda + QStringLiteral("/PROCESADOS")));
}

TEST(FtpCliente, RefusedTransfersLeaveNothingBehind)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    const QString cerrada = srv.makeFolder(QStringLiteral("CERRADA"), /*writable=*/false);
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("p.zip"), "datos");
    FtpCliente ftp(srv.account());

    struct Caso {
        QString carpeta;
        int codigo;
    };
    for (const Caso& c : {Caso{QStringLiteral("CERRADA"), CURLE_UPLOAD_FAILED},
                          Caso{QStringLiteral("NO_EXISTE"), CURLE_REMOTE_ACCESS_DENIED}}) {
        try {
            ftp.subir(local, c.carpeta, QStringLiteral("p.zip"));
            ADD_FAILURE() << "upload to " << c.carpeta.toStdString() << " went through";
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), c.codigo) << e.texto().toStdString();
            EXPECT_FALSE(e.esDeConexion());
        }
    }
    EXPECT_TRUE(QDir(cerrada).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A missing local file or a name with a line break never reaches the server.
    EXPECT_THROW(
        ftp.subir(tmp.filePath(QStringLiteral("falta.zip")), QStringLiteral("CERRADA"), QStringLiteral("x")),
        ErrorRed);
    EXPECT_THROW(ftp.borrar(QStringLiteral("CERRADA/x\r\nDELE y")), ErrorRed);
    // A failed download keeps what was in the local file.
    const QString previo = writeTemp(tmp, QStringLiteral("previo.zip"), "lo de antes");
    EXPECT_THROW(ftp.descargar(QStringLiteral("CERRADA/nada.zip"), previo), ErrorRed);
    EXPECT_EQ(readAll(previo), QByteArray("lo de antes"));
}

TEST(FtpCliente, ListingDuringUploadNeverShowsFinalName)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    srv.makeFolder(QStringLiteral("T1"));
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("grande.zip"), QByteArray(4 << 20, 'z'));

    std::mutex m;
    std::condition_variable cv;
    bool enMitad = false, listado = false;
    FtpCliente subidor(srv.account());
    subidor.setProgreso([&](qint64 hecho, qint64 total) {
        if (hecho > 0 && hecho < total) {
            std::unique_lock l(m);
            if (!enMitad) {
                enMitad = true;
                cv.notify_all();
                cv.wait_for(l, std::chrono::seconds(10), [&] { return listado; });
            }
        }
        return true;
    });
    std::thread t([&] { subidor.subir(local, QStringLiteral("T1"), QStringLiteral("grande.zip")); });
    QStringList durante;
    {
        std::unique_lock l(m);
        cv.wait_for(l, std::chrono::seconds(10), [&] { return enMitad; });
    }
    FtpCliente mirador(srv.account());
    durante = mirador.listarNombres(QStringLiteral("T1"));
    {
        std::lock_guard l(m);
        listado = true;
    }
    cv.notify_all();
    t.join();
    EXPECT_TRUE(enMitad);
    EXPECT_FALSE(durante.contains(QStringLiteral("grande.zip")));
    EXPECT_EQ(mirador.listarNombres(QStringLiteral("T1")), QStringList{"grande.zip"});
}

TEST(FtpCliente, LoginWithUserAndPassword)
{
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("p.zip"), "abc");
    FtpCliente bueno(srv.account());
    bueno.subir(local, QString(), QStringLiteral("p.zip"));
    EXPECT_EQ(bueno.listarNombres(QString()), QStringList{"p.zip"});

    net::CuentaFtp mala = srv.account();
    mala.clave = QStringLiteral("otra");
    FtpCliente malo(mala);
    try {
        malo.comprobarCarpeta(QString());
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const ErrorRed& e) {
        EXPECT_EQ(e.codigo(), CURLE_LOGIN_DENIED);
        EXPECT_TRUE(e.texto().startsWith(
            QStringLiteral("El servidor 127.0.0.1:%1 ha rechazado el usuario o la clave").arg(srv.port())))
            << e.texto().toStdString();
    }
}

TEST(FtpCliente, DeadServersFailWithinTheirTimeOuts)
{
    // A closed port answers at once; a server that never greets runs into the idle time-out.
    const int cerrado = freePort();
    const int mudo = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(mudo, 4);
    socklen_t n = sizeof a;
    getsockname(mudo, reinterpret_cast<sockaddr*>(&a), &n);

    struct Caso {
        int puerto;
        int codigo;
        const char* texto;
    };
    for (const Caso& c :
         {Caso{cerrado, CURLE_COULDNT_CONNECT, "No se ha podido conectar con el servidor 127.0.0.1:"},
          Caso{ntohs(a.sin_port), CURLE_OPERATION_TIMEDOUT, "no responde (tiempo de espera agotado)"}}) {
        net::CuentaFtp cuenta{QStringLiteral("127.0.0.1"), c.puerto, {}, {}, {2, 1}};
        FtpCliente ftp(cuenta);
        QElapsedTimer reloj;
        reloj.start();
        try {
            ftp.comprobarCarpeta(QStringLiteral("x"));
            ADD_FAILURE() << "no error from port " << c.puerto;
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), c.codigo) << e.texto().toStdString();
            EXPECT_TRUE(e.esDeConexion());
            EXPECT_TRUE(e.texto().contains(QString::fromUtf8(c.texto))) << e.texto().toStdString();
        }
        EXPECT_LT(reloj.elapsed(), 8000);
    }
    close(mudo);
}

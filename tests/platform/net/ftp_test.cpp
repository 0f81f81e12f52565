/*
 * Integration tests for net::FtpCliente, run against real local servers (FtpServer, and vsftpd
 * with TLS through FtpTls) and against scripted peers. They cover upload, listing, download,
 * rename and delete, and active versus passive mode. They check the ErrorRed codes, flags and
 * Spanish messages that refused transfers, dead servers, TLS checks and server refusals raise.
 * They also check the temporary names that uploads pass through. Each test builds its own server
 * and temporary folders, and most check the effect on the server's disk as well as the client's
 * result.
 */
#include "NetServers.h"
#include "platform/net/CurlComun.h"
#include "platform/net/FtpCliente.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <curl/curl.h>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using net::ErrorRed;
using net::FtpCliente;

namespace {

// Gives the full path inside d, so it can be passed straight to the client as the local file.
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

// Runs one full round on a single client and connection, each step depending on what the previous
// step left on the server.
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
    // Hidden files are listed too, so a dot-named temporary file left behind by the upload would
    // show up here.
    EXPECT_EQ(QDir(tienda).entryList(QDir::Files | QDir::Hidden), QStringList{"Paquete.zip"});
    EXPECT_EQ(ftp.listarNombres(QStringLiteral("TIENDA01")), QStringList{"Paquete.zip"});
    // The detailed listing also takes a leading slash on the folder. The joined lines only need to
    // mention the file.
    EXPECT_TRUE(ftp.listarDetalle(QStringLiteral("/TIENDA01")).join('\n').contains("Paquete.zip"));

    // A second upload replaces the file.
    const QString otro = writeTemp(tmp, QStringLiteral("b.zip"), "nuevo");
    ftp.subir(otro, QStringLiteral("/TIENDA01"), QStringLiteral("Paquete.zip"));
    EXPECT_EQ(readAll(tienda + QStringLiteral("/Paquete.zip")), QByteArray("nuevo"));

    // Remote paths are relative to the login folder and carry their folder in the path.
    ftp.descargar(QStringLiteral("TIENDA01/Paquete.zip"), tmp.filePath(QStringLiteral("bajado.zip")));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("bajado.zip"))), QByteArray("nuevo"));

    ftp.crearCarpeta(QStringLiteral("TIENDA01/PROCESADOS"));
    // The new name is relative to the source's folder, so PROCESADOS here is TIENDA01/PROCESADOS,
    // as the check on disk confirms.
    ftp.renombrar(QStringLiteral("TIENDA01/Paquete.zip"), QStringLiteral("PROCESADOS/Paquete.zip.PROCESADO"));
    EXPECT_TRUE(QFile::exists(tienda + QStringLiteral("/PROCESADOS/Paquete.zip.PROCESADO")));
    ftp.borrar(QStringLiteral("TIENDA01/PROCESADOS/Paquete.zip.PROCESADO"));
    EXPECT_TRUE(ftp.listarNombres(QStringLiteral("TIENDA01/PROCESADOS")).isEmpty());
    // The folder is removed only after the listing shows it empty.
    ftp.borrarCarpeta(QStringLiteral("TIENDA01/PROCESADOS"));
    EXPECT_FALSE(QFile::exists(tienda + QStringLiteral("/PROCESADOS")));
}

TEST(FtpCliente, ActiveModeWhereTheServerRefusesPassive)
{
    // The second argument turns passive mode off on the server, so any passive transfer is
    // refused.
    FtpServer srv(FtpServer::Mode::Anonymous, false);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("Paquete.zip"), QByteArray(70000, 'a'));

    net::CuentaFtp cuenta = srv.account();
    FtpCliente pasivo(cuenta);
    // A default account uses passive mode, so this upload fails with ErrorRed.
    EXPECT_THROW(pasivo.subir(local, QStringLiteral("TIENDA01"), QStringLiteral("Paquete.zip")), ErrorRed);

    cuenta.pasivo = false;
    FtpCliente activo(cuenta);
    activo.subir(local, QStringLiteral("TIENDA01"), QStringLiteral("Paquete.zip"));
    EXPECT_EQ(readAll(tienda + QStringLiteral("/Paquete.zip")), QByteArray(70000, 'a'));
    EXPECT_EQ(activo.listarNombres(QStringLiteral("TIENDA01")), QStringList{"Paquete.zip"});
    activo.descargar(QStringLiteral("TIENDA01/Paquete.zip"), tmp.filePath(QStringLiteral("b.zip")));
    EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("b.zip"))), QByteArray(70000, 'a'));

    // The mode changes on a live connection from the next transfer on.
    activo.setPasivo(true);
    // Passive mode again on the same client, so this listing fails while the connection stays
    // usable for the next call.
    EXPECT_THROW(activo.listarNombres(QStringLiteral("TIENDA01")), ErrorRed);
    activo.setPasivo(false);
    EXPECT_EQ(activo.listarNombres(QStringLiteral("TIENDA01")), QStringList{"Paquete.zip"});
}

TEST(FtpCliente, RefusedTransfersLeaveNothingBehind)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    // writable=false gives a folder that uploads cannot write into.
    const QString cerrada = srv.makeFolder(QStringLiteral("CERRADA"), /*writable=*/false);
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("p.zip"), "datos");
    FtpCliente ftp(srv.account());

    struct Caso {
        QString carpeta;
        int codigo;
    };
    // Writing into a read-only folder fails during the transfer (UPLOAD_FAILED), while a missing
    // folder is refused when the client enters it (REMOTE_ACCESS_DENIED). Neither counts as a
    // connection fault.
    for (const Caso& c : {Caso{QStringLiteral("CERRADA"), CURLE_UPLOAD_FAILED},
                          Caso{QStringLiteral("NO_EXISTE"), CURLE_REMOTE_ACCESS_DENIED}}) {
        try {
            ftp.subir(local, c.carpeta, QStringLiteral("p.zip"));
            ADD_FAILURE() << "upload to " << c.carpeta.toStdString() << " went through";
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), c.codigo) << e.message().toStdString();
            EXPECT_FALSE(e.esDeConexion());
        }
    }
    // Nothing is left in the read-only folder, not even a hidden temporary file.
    EXPECT_TRUE(QDir(cerrada).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A missing local file or a name with a line break never reaches the server.
    EXPECT_THROW(
        ftp.subir(tmp.filePath(QStringLiteral("falta.zip")), QStringLiteral("CERRADA"), QStringLiteral("x")),
        ErrorRed);
    // A CR LF inside a path would put a second FTP command on the control connection, so the
    // client throws before sending anything.
    EXPECT_THROW(ftp.borrar(QStringLiteral("CERRADA/x\r\nDELE y")), ErrorRed);
    // A failed download keeps what was in the local file.
    const QString previo = writeTemp(tmp, QStringLiteral("previo.zip"), "lo de antes");
    // The download fails on a missing remote file, and previo keeps its old bytes.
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

    // Handshake between the upload thread and the test. enMitad tells the test that the upload is
    // halfway, and listado lets the upload go on once the test has listed the folder.
    std::mutex m;
    std::condition_variable cv;
    bool enMitad = false, listado = false;
    FtpCliente subidor(srv.account());
    // Called with the bytes done and the total, and returning true lets the transfer go on. The
    // first call strictly between 0 and the total blocks the upload for up to 10 seconds, until
    // the test has listed.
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
    // The upload runs on its own thread because the progress callback blocks it halfway.
    std::thread t([&] { subidor.subir(local, QStringLiteral("T1"), QStringLiteral("grande.zip")); });
    QStringList durante;
    {
        std::unique_lock l(m);
        // Waits at most 10 seconds. If the upload never reaches its middle, enMitad stays false
        // and the check below reports it.
        cv.wait_for(l, std::chrono::seconds(10), [&] { return enMitad; });
    }
    // A second client with its own connection, so the listing does not wait on the blocked upload.
    FtpCliente mirador(srv.account());
    durante = mirador.listarNombres(QStringLiteral("T1"));
    {
        std::lock_guard l(m);
        listado = true;
    }
    cv.notify_all();
    t.join();
    EXPECT_TRUE(enMitad);
    // Halfway through, the data is still under its temporary name, so the final name must not show
    // yet. Once the upload is joined, it must show.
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
    // An empty folder means the login folder itself.
    bueno.subir(local, QString(), QStringLiteral("p.zip"));
    EXPECT_EQ(bueno.listarNombres(QString()), QStringList{"p.zip"});

    net::CuentaFtp mala = srv.account();
    mala.clave = QStringLiteral("otra");
    FtpCliente malo(mala);
    try {
        // comprobarCarpeta needs a login, so the wrong password surfaces here as
        // CURLE_LOGIN_DENIED.
        malo.comprobarCarpeta(QString());
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const ErrorRed& e) {
        EXPECT_EQ(e.codigo(), CURLE_LOGIN_DENIED);
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("El servidor 127.0.0.1:%1 ha rechazado el usuario o la clave").arg(srv.port())))
            << e.message().toStdString();
        // The server's own words on a second line.
        EXPECT_TRUE(e.respuesta().startsWith(QStringLiteral("530 "))) << e.respuesta().toStdString();
        // The message ends with a line quoting the server's reply, the same text that respuesta()
        // returns.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("\nRespuesta del servidor: ") + e.respuesta()))
            << e.message().toStdString();
    }
}

TEST(FtpCliente, DeadServersFailWithinTheirTimeOuts)
{
    // A closed port answers at once; a server that never greets runs into the idle time-out.
    const int cerrado = freePort();
    int puerto = 0;
    // listenLocal gives a listening descriptor and stores its port in puerto. The descriptor stays
    // open until the close below, so the silent port is held for the whole loop.
    const int mudo = testsupport::listenLocal(puerto);
    ASSERT_GE(mudo, 0);

    struct Caso {
        int puerto;
        int codigo;
        const char* texto;
    };
    for (const Caso& c :
         {Caso{cerrado, CURLE_COULDNT_CONNECT, "No se ha podido conectar con el servidor 127.0.0.1:"},
          Caso{puerto, CURLE_OPERATION_TIMEDOUT, "no responde (tiempo de espera agotado)"}}) {
        // Blank user and password. The last field is kept small so that both cases fail well
        // inside the 8000 ms checked below.
        net::CuentaFtp cuenta{QStringLiteral("127.0.0.1"), c.puerto, {}, {}, {2, 1}};
        FtpCliente ftp(cuenta);
        QElapsedTimer reloj;
        reloj.start();
        try {
            ftp.comprobarCarpeta(QStringLiteral("x"));
            ADD_FAILURE() << "no error from port " << c.puerto;
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), c.codigo) << e.message().toStdString();
            // A refused connection and a time-out both count as connection faults, unlike the
            // refusals in the earlier tests.
            EXPECT_TRUE(e.esDeConexion());
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.texto))) << e.message().toStdString();
        }
        EXPECT_LT(reloj.elapsed(), 8000);
    }
    close(mudo);
}

namespace {

// vsftpd that offers TLS and refuses anonymous logins and transfers without it, with a
// throwaway certificate for 127.0.0.1 made by openssl.
class FtpTls {
public:
    // Builds root/TIENDA and an empty secure chroot folder, and has openssl make a self-signed
    // certificate for 127.0.0.1. It then starts vsftpd on a free port. On any failure port_ stays
    // 0 and ok() is false, with nothing thrown.
    FtpTls()
    {
        // The anonymous root is kept at 0755, since vsftpd refuses to run with a writable root
        // inside its chroot, as the refusal text tested below shows. TIENDA gets 0777 so anonymous
        // uploads can land there.
        chmod(QFile::encodeName(dir_.path()).constData(), 0755);
        const QDir d(dir_.path());
        d.mkpath(QStringLiteral("root/TIENDA"));
        d.mkpath(QStringLiteral("empty"));
        chmod(QFile::encodeName(d.filePath("root")).constData(), 0755);
        chmod(QFile::encodeName(d.filePath("root/TIENDA")).constData(), 0777);
        QProcess ssl;
        ssl.setProcessChannelMode(QProcess::MergedChannels);
        ssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", d.filePath("key.pem"), "-out",
                   caFile()});
        // openssl gets up to 60 seconds. If it fails, the object is left unusable.
        if (!ssl.waitForFinished(60000) || ssl.exitCode() != 0)
            return;
        // A free port can be taken before vsftpd binds it, so startup is retried with a fresh
        // port, up to five times.
        for (int intento = 0; intento < 5 && port_ == 0; ++intento) {
            const int port = freePort();
            // force_anon_logins_ssl and force_anon_data_ssl make the login and every transfer
            // require TLS, so any step done in clear would fail.
            const QByteArray conf =
                "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nbackground=NO\nwrite_enable=YES\n"
                "seccomp_sandbox=NO\npasv_enable=YES\npasv_address=127.0.0.1\nxferlog_enable=NO\n"
                "anonymous_enable=YES\nlocal_enable=NO\nno_anon_password=YES\nanon_upload_enable=YES\n"
                "anon_other_write_enable=YES\nanon_world_readable_only=NO\nanon_umask=022\n"
                "ssl_enable=YES\nallow_anon_ssl=YES\nforce_anon_logins_ssl=YES\nforce_anon_data_ssl=YES\n"
                "ssl_ciphers=HIGH\nrequire_ssl_reuse=NO\n"
                "rsa_cert_file=" +
                QFile::encodeName(caFile()) +
                "\nrsa_private_key_file=" + QFile::encodeName(d.filePath("key.pem")) +
                "\nanon_root=" + QFile::encodeName(d.filePath("root")) +
                "\nsecure_chroot_dir=" + QFile::encodeName(d.filePath("empty")) +
                "\nvsftpd_log_file=" + QFile::encodeName(d.filePath("vsftpd.log")) +
                "\nlisten_port=" + QByteArray::number(port) + "\n";
            QFile f(d.filePath("vsftpd.conf"));
            if (!f.open(QIODevice::WriteOnly) || f.write(conf) != conf.size())
                return;
            f.close();
            // port_ is set only when the process starts, which also ends the retry loop.
            if (proc_.start({QStringLiteral("/usr/sbin/vsftpd"), f.fileName()}, port,
                            d.filePath("server.log")))
                port_ = port;
        }
    }
    bool ok() const { return port_ > 0; }
    // The self-signed certificate also serves as the CA file that clients are told to trust.
    QString caFile() const { return QDir(dir_.path()).filePath("cert.pem"); }
    QString tienda() const { return QDir(dir_.path()).filePath("root/TIENDA"); }
    net::CuentaFtp account() const
    {
        net::CuentaFtp c;
        c.servidor = QStringLiteral("127.0.0.1");
        c.puerto = port_;
        return c;
    }

private:
    QTemporaryDir dir_;
    ServerProcess proc_;
    int port_ = 0;
};

// Restores the trusted-certificate setting whatever the test does.
struct CaPrueba {
    // ficheroCAPorDefecto returns a reference to a shared setting. The destructor clears it, so
    // later code no longer trusts this server's certificate.
    explicit CaPrueba(const QString& f) { net::ficheroCAPorDefecto() = f; }
    ~CaPrueba() { net::ficheroCAPorDefecto().clear(); }
};

} // namespace

TEST(FtpCliente, TlsWhenTheServerOffersIt)
{
    FtpTls srv;
    ASSERT_TRUE(srv.ok());
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("Paquete.zip"), QByteArray(5000, 'z'));
    {
        // This server refuses logins and transfers in clear: they only work over TLS.
        CaPrueba ca(srv.caFile());
        FtpCliente ftp(srv.account());
        ftp.subir(local, QStringLiteral("TIENDA"), QStringLiteral("Paquete.zip"));
        EXPECT_EQ(readAll(srv.tienda() + QStringLiteral("/Paquete.zip")), QByteArray(5000, 'z'));
        EXPECT_EQ(ftp.listarNombres(QStringLiteral("TIENDA")), QStringList{"Paquete.zip"});
    }
    // A chain's own CA named by the environment, as libcurl's tools read it.
    EntornoCA entorno;
    // No CA is set in code any more, so each round's upload succeeds only if the client reads that
    // variable.
    for (const char* variable : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        SCOPED_TRACE(variable);
        // The file from the previous round is removed, so the check below proves this round's
        // upload.
        QFile::remove(srv.tienda() + QStringLiteral("/Paquete.zip"));
        entorno.poner(variable, srv.caFile());
        FtpCliente ftp(srv.account());
        EXPECT_NO_THROW(ftp.subir(local, QStringLiteral("TIENDA"), QStringLiteral("Paquete.zip")));
        EXPECT_TRUE(QFileInfo::exists(srv.tienda() + QStringLiteral("/Paquete.zip")));
    }
    entorno.poner("SSL_CERT_FILE", QString()); // an empty name: the system's store alone
    // A certificate nobody vouches for fails the connection, with the reason; it never falls
    // back to clear.
    QFile::remove(srv.tienda() + QStringLiteral("/Paquete.zip"));
    // No source now vouches for this certificate. The upload must fail and leave no file on the
    // server.
    FtpCliente ftp(srv.account());
    try {
        ftp.subir(local, QStringLiteral("TIENDA"), QStringLiteral("Paquete.zip"));
        ADD_FAILURE() << "sent to an unverified server";
    } catch (const ErrorRed& e) {
        // The message pairs the Spanish lead with libcurl's own reason, which mentions the
        // certificate.
        EXPECT_TRUE(e.message().contains(QStringLiteral("El certificado del servidor")) &&
                    e.message().contains(QStringLiteral("certificate")))
            << e.message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(srv.tienda() + QStringLiteral("/Paquete.zip")));
}

// A CA file that is missing or holds no certificate does not stop TLS: it is left out, named in
// one Spanish sentence, and the system's store decides (here: this server's CA is not in it).
TEST(FtpCliente, AnUnusableCaFileIsNamedAndLeftOut)
{
    FtpTls srv;
    ASSERT_TRUE(srv.ok());
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("Paquete.zip"), QByteArray(100, 'z'));
    const QString texto = writeTemp(tmp, QStringLiteral("no-es-ca.pem"),
                                    QByteArray("esto no es un certificado\n"));
    const QString falta = tmp.filePath(QStringLiteral("no-existe.pem"));
    struct Caso {
        const char* variable;
        QString fichero;
        QString porque;
    } casos[] = {
        {"CURL_CA_BUNDLE", falta, "no existe o no se puede leer"},
        {"SSL_CERT_FILE", texto, "no contiene ningún certificado"},
    };
    EntornoCA entorno;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.variable);
        // Each round names one unusable file. The upload must still go over TLS and fail
        // verification against the system store.
        entorno.poner(c.variable, c.fichero);
        try {
            FtpCliente(srv.account()).subir(local, QStringLiteral("TIENDA"), QStringLiteral("Paquete.zip"));
            ADD_FAILURE() << "sent to an unverified server";
        } catch (const ErrorRed& e) {
            EXPECT_EQ(e.codigo(), int(CURLE_PEER_FAILED_VERIFICATION)) << e.message().toStdString();
            const QStringList lineas = e.message().split('\n');
            // The message needs at least three lines: the verification failure, the sentence about
            // the CA file, and at least one more.
            ASSERT_GE(lineas.size(), 3) << e.message().toStdString();
            EXPECT_TRUE(lineas[0].startsWith("El certificado del servidor")) << e.message().toStdString();
            EXPECT_EQ(lineas[1],
                      QStringLiteral("El fichero de certificados %1 (variable %2) %3")
                              .arg(c.fichero, c.variable, c.porque) +
                          (c.porque.startsWith("no contiene") ? " (se espera formato PEM)" : "") +
                          ": se confía solo en los certificados del sistema.");
            // The file was left out before libcurl saw it, so libcurl's own complaint about
            // loading it never appears.
            EXPECT_FALSE(e.message().contains("error setting certificate")) << e.message().toStdString();
        }
    }
    // CURL_CA_BUNDLE wins over SSL_CERT_FILE.
    EXPECT_TRUE(net::detalle::avisoFicheroCA(QString()).contains("SSL_CERT_FILE"));
    qputenv("CURL_CA_BUNDLE", srv.caFile().toLocal8Bit());
    // With no explicit file, avisoFicheroCA reads the environment. Once CURL_CA_BUNDLE names a
    // usable file, it returns nothing and the next upload verifies.
    EXPECT_TRUE(net::detalle::avisoFicheroCA(QString()).isEmpty());
    FtpCliente(srv.account()).subir(local, QStringLiteral("TIENDA"), QStringLiteral("Paquete.zip"));
    EXPECT_TRUE(QFileInfo::exists(srv.tienda() + QStringLiteral("/Paquete.zip")));
}

// What a server says when it will not have us reaches the user in its own words: a refusal at
// the greeting, a session limit, a session closed in the middle (421).
TEST(FtpCliente, TheServersRefusalAtLoginIsSaidInItsWords)
{
    struct Caso {
        const char* nombre;
        QByteArray saludo;
        QList<QPair<QByteArray, QByteArray>> reglas;
        QString texto;
        bool cerrada;
    };
    // Replies that take a scripted peer through login as far as the folder check. The last case
    // adds a 421 on CWD.
    const QList<QPair<QByteArray, QByteArray>> entra{
        {"USER", "331 password"}, {"PASS", "230 in"}, {"PWD", "257 \"/\""}};
    // A 500 at the greeting is a refusal but not a closed session. Both 421 replies mark the
    // session closed and the connection broken.
    const Caso casos[] = {
        {"refused at the greeting",
         "500 OOPS: vsftpd: refusing to run with writable root inside chroot()",
         {},
         "Respuesta del servidor: 500 OOPS: vsftpd: refusing to run with writable root inside chroot()",
         false},
        {"session limit",
         "421 Too many connections (2) from this IP",
         {},
         "El servidor cerró la sesión: 421 Too many connections (2) from this IP",
         true},
        {"closed after the login", "220 hola",
         entra + QList<QPair<QByteArray, QByteArray>>{{"CWD", "421 Timeout."}},
         "El servidor cerró la sesión: 421 Timeout.", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ScriptedPeer peer(c.saludo, c.reglas);
        ASSERT_TRUE(peer.ok());
        try {
            FtpCliente(peer.ftpAccount()).comprobarCarpeta(QStringLiteral("TIENDA"));
            ADD_FAILURE() << "no error";
        } catch (const ErrorRed& e) {
            EXPECT_TRUE(e.message().contains(c.texto)) << e.message().toStdString();
            EXPECT_EQ(e.sesionCerrada(), c.cerrada);
            if (c.cerrada) {
                EXPECT_TRUE(e.conexionRota()); // the poll logs in again
            }
            // None of these may read as a silent server, since each peer did answer.
            EXPECT_FALSE(e.message().contains(QStringLiteral("no responde"))) << e.message().toStdString();
        }
    }
}

TEST(FtpCliente, AFullDiskIsReportedInTheServersWords)
{
    // The STOR rule gives two replies, 150 and then 552, so the server aborts a transfer it has
    // already started.
    ScriptedPeer peer("220 peer",
                      {{"USER", "331 password"},
                       {"PASS", "230 in"},
                       {"PWD", "257 \"/\""},
                       {"CWD", "250 ok"},
                       {"TYPE", "200 ok"},
                       {"STOR", "150 go|552 Requested action aborted: disk full"},
                       {"DELE", "250 deleted"},
                       {"QUIT", "221 bye"}});
    ASSERT_TRUE(peer.ok());
    QTemporaryDir tmp;
    const QString local = writeTemp(tmp, QStringLiteral("p.zip"), QByteArray(100000, 'p'));
    FtpCliente ftp(peer.ftpAccount());
    try {
        ftp.subir(local, QStringLiteral("T1"), QStringLiteral("p.zip"));
        ADD_FAILURE() << "reported as sent";
    } catch (const ErrorRed& e) {
        EXPECT_EQ(e.respuesta(), QStringLiteral("552 Requested action aborted: disk full"));
        EXPECT_TRUE(e.message().endsWith(
            QStringLiteral("\nRespuesta del servidor: 552 Requested action aborted: disk full")))
            << e.message().toStdString();
    }
    // No RNTO may be sent, so a failed STOR never puts its temporary upload under the final name.
    EXPECT_FALSE(peer.commands().contains("RNTO")) << peer.commands().toStdString();
}

TEST(FtpCliente, EveryUploadHasATemporaryNameOfItsOwn)
{
    // Two calls for the same name give different temporary names, so two uploads of one file never
    // share a temporary file.
    const QString a = FtpCliente::nombreTemporal(QStringLiteral("A.zip"));
    const QString b = FtpCliente::nombreTemporal(QStringLiteral("A.zip"));
    EXPECT_NE(a, b);
    // The poll of the stores skips names of this form.
    EXPECT_TRUE(a.startsWith(QStringLiteral(".A.zip.")) && a.endsWith(QStringLiteral(".part")))
        << a.toStdString();
    // A name just made is not abandoned. The same name, checked a day and a minute later, is.
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(FtpCliente::esTemporalAbandonado(a, ahora));
    EXPECT_TRUE(FtpCliente::esTemporalAbandonado(a, ahora.addSecs(24 * 3600 + 60)));
    // A long name is cut so that the temporary one still fits a file name of 255 bytes.
    const QString largo = FtpCliente::nombreTemporal(QString(250, QChar(0xf1)));
    EXPECT_LE(largo.toUtf8().size(), 255);
    EXPECT_TRUE(largo.endsWith(QStringLiteral(".part")));
    EXPECT_TRUE(FtpCliente::esTemporalAbandonado(largo, ahora.addSecs(24 * 3600 + 60)));
    // A name that holds "%1" keeps it, and its left-over is still known as ours.
    const QString porcentaje = FtpCliente::nombreTemporal(QStringLiteral("Envio %1 100%.zip"));
    EXPECT_TRUE(porcentaje.startsWith(QStringLiteral(".Envio %1 100%.zip."))) << porcentaje.toStdString();
    EXPECT_TRUE(FtpCliente::esTemporalAbandonado(porcentaje, ahora.addSecs(24 * 3600 + 60)))
        << porcentaje.toStdString();
    // Against this instant, a stamp 24 hours and 1 second older counts as abandoned, while one 23
    // hours and 59 minutes older may still be uploading.
    const QDateTime dia(QDate(2026, 3, 2), QTime(12, 0), Qt::UTC);
    struct Caso {
        const char* nombre;
        bool abandonado;
    };
    // Only the exact form counts: a leading dot, a valid fourteen-digit stamp, a dash, a
    // lower-case hex suffix, and .part at the very end. A missing dot, upper-case hex, month 13 or
    // text after .part each make the name not ours.
    const Caso casos[] = {
        {".A.zip.20260301115959-0badcafe.part", true},
        {".A.zip.20260301120100-0badcafe.part", false}, // younger than a day: maybe in progress
        {".A.zip.part", false},                         // not of ours
        {"A.zip.20260101000000-0badcafe.part", false},
        {".A.zip.20260101000000-0BADCAFE.part", false},
        {".A.zip.20261399000000-0badcafe.part", false},
        {".A.zip.20260101000000-0badcafe.part.zip", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FtpCliente::esTemporalAbandonado(QString::fromLatin1(c.nombre), dia), c.abandonado)
            << c.nombre;
}

// A server that refuses SIZE or MDTM (vsftpd answers 550, as for a missing file): its files
// are still fetched, and only the listing or the RETR itself says a file is missing.
TEST(FtpCliente, AServerThatRefusesSizeOrMdtmStillHandsItsFilesOver)
{
    struct Caso {
        const char* denegadas;
        bool tamano, fecha; // answered
    };
    // Each case refuses SIZE, MDTM or both, on a fresh server.
    for (const Caso& c : {Caso{"SIZE", false, true}, Caso{"MDTM", true, false}, Caso{"SIZE,MDTM", false, false}}) {
        SCOPED_TRACE(c.denegadas);
        // The third argument goes into the vsftpd configuration, where cmds_denied makes the
        // server refuse the listed commands.
        FtpServer srv(FtpServer::Mode::Anonymous, true, QByteArray("cmds_denied=") + c.denegadas + "\n");
        ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
        const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
        const QByteArray contenido(70000, 'k');
        {
            QFile f(tienda + QStringLiteral("/A.zip"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(contenido);
        }
        QTemporaryDir tmp;
        FtpCliente ftp(srv.account());
        // An unanswered SIZE gives tamano -1 and an unanswered MDTM an invalid fecha, with no
        // error raised.
        const FtpCliente::DatosFichero d = ftp.datosFichero(QStringLiteral("TIENDA01/A.zip"));
        EXPECT_EQ(d.tamano, c.tamano ? contenido.size() : -1);
        EXPECT_EQ(d.fecha.isValid(), c.fecha);
        if (c.fecha) {
            // The reported time must be within 2 seconds of the file's own modification time,
            // compared in UTC.
            EXPECT_LT(qAbs(d.fecha.secsTo(QFileInfo(tienda + "/A.zip").lastModified().toUTC())), 2);
        }
        ftp.descargar(QStringLiteral("TIENDA01/A.zip"), tmp.filePath(QStringLiteral("A.zip")));
        EXPECT_EQ(readAll(tmp.filePath(QStringLiteral("A.zip"))), contenido);

        // Both the file-data query and the download of a missing file must fail as not found, even
        // though a refused SIZE or MDTM looks the same as a missing file.
        for (const auto& pedir : std::vector<std::function<void()>>{
                 [&] { ftp.datosFichero(QStringLiteral("TIENDA01/B.zip")); },
                 [&] { ftp.descargar(QStringLiteral("TIENDA01/B.zip"), tmp.filePath(QStringLiteral("B.zip"))); }}) {
            try {
                pedir();
                ADD_FAILURE() << "a missing file was found";
            } catch (const ErrorRed& e) {
                EXPECT_EQ(e.codigo(), CURLE_REMOTE_FILE_NOT_FOUND) << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith("No existe en el servidor")) << e.message().toStdString();
            }
        }
        // A failed download creates no local file.
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("B.zip"))));
    }
}

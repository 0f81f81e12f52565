// links: tramexa_sitiodemo tramexa_shell_upgrade
#include "../../transfer/tickets/PaquetesTickets.h"
#include "NetServers.h"
#include "TestSupport.h"
#include "platform/ini/IniFile.h"
#include "services/progress/Diario.h"
#include "shell/ftp/ComprobacionFTP.h"
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using testsupport::FtpServer;

namespace {

qint64 entero(const QString& bd, const QString& sql)
{
    fb::Database db;
    db.attach(bd);
    fb::Transaction tr(db);
    fb::Statement st(tr);
    st.prepare(sql);
    st.execute();
    const qint64 v = st.fetch() ? st.value(0).toLongLong() : -1;
    st.closeCursor();
    tr.commit();
    db.detach();
    return v;
}

void escribirCarpetas(const QStringList& carpetas)
{
    ini::IniFile f(FicheroConfiguracionEnvios());
    for (int i = 0; i < carpetas.size(); ++i)
        f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta%1").arg(i), carpetas[i]);
    f.save();
}

QString leer(const QString& fichero)
{
    QFile f(fichero);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList ficheros(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ComprobacionFTP, ThePollImportsTheGoodPackagesAndKeepsTheRestOnTheServer)
{
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QDate d = paquetes::kUltimoDia;
    {
        TDatosTraspasos dt;
        DatosTraspasos = &dt;
        dt.Desatendido = true;
        paquetes::escribirPaquete(dt, sitios, d.addDays(-4), d.addDays(-4), datos.filePath("A.zip"));
        paquetes::escribirPaquete(dt, sitios, d.addDays(-3), d.addDays(-3), datos.filePath("B.zip"));
        // The next day's tickets of till "02" come under a till the head office does not have.
        fb::Database h;
        h.attach(sitios.tienda.historico);
        h.executeImmediate(QStringLiteral("UPDATE CAJAS SET CODIGOCAJA = '09' WHERE CODIGOCAJA = '02'"));
        h.detach();
        paquetes::escribirPaquete(dt, sitios, d.addDays(-2), d.addDays(-2), datos.filePath("C.zip"));
        DatosTraspasos = nullptr;
    }

    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString t1 = srv.makeFolder(QStringLiteral("TIENDA01"));
    const QString t2 = srv.makeFolder(QStringLiteral("TIENDA02"));
    QFile::copy(datos.filePath("A.zip"), t1 + "/A.zip");
    QFile::copy(datos.filePath("B.zip"), t2 + "/Envio_Clientes.zip"); // only a whole name is skipped
    QFile::copy(datos.filePath("C.zip"), t2 + "/Caja desconocida.zip");
    QFile::copy(datos.filePath("A.zip"), t1 + "/Articulos_y_Precios.zip");
    QFile::copy(datos.filePath("A.zip"), t1 + "/Clientes.zip");
    QFile::copy(datos.filePath("A.zip"), t1 + "/evil\\..\\fuera.zip");
    {
        QFile a(datos.filePath("A.zip"));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        QByteArray b = a.readAll();
        for (qsizetype i = b.size() / 3; i < b.size() / 3 + 40; ++i)
            b[i] = char(b[i] ^ 0x5a);
        QFile r(t1 + "/roto.zip");
        ASSERT_TRUE(r.open(QIODevice::WriteOnly));
        r.write(b);
    }
    for (const QString& f : QDir(srv.root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        for (const QString& p : ficheros(srv.root() + '/' + f))
            QFile::setPermissions(srv.root() + '/' + f + '/' + p,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);

    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01"), QStringLiteral("TIENDA02"), QStringLiteral("NUEVA")});
    paquetes::ajustesCentral(sitios);
    ParametrosEnvio.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    ParametrosEnvio.FTP_Usuario = srv.user();
    ParametrosEnvio.FTP_Clave = srv.password();
    ParametrosEnvio.Enviar_FTP = true;
    net::tiemposRedPorDefecto() = srv.account().tiempos;
    TDatosTraspasos dt;
    DatosTraspasos = &dt;
    dt.Desatendido = true;
    const QString tickets = QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
    const qint64 antes = entero(sitios.central.historico, tickets);

    const TResumenComprobacionFTP r = ComprobarFTPCarpetas();
    const QString diario = leer(FicheroDiario());
    EXPECT_TRUE(r.Conectado);
    EXPECT_EQ(r.Importados, 2) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, 1) << diario.toStdString();
    // A and B whole, and the known till's half of C.
    EXPECT_EQ(entero(sitios.central.historico, tickets), antes + 12 + 12 + 6) << diario.toStdString();

    EXPECT_EQ(ficheros(t1),
              (QStringList{"Articulos_y_Precios.zip", "Clientes.zip", "evil\\..\\fuera.zip", "roto.zip"}));
    EXPECT_EQ(ficheros(t1 + "/PROCESADOS"), QStringList{"A.zip.PROCESADO"});
    EXPECT_EQ(ficheros(t2), QStringList{"Caja desconocida.zip"});
    EXPECT_EQ(ficheros(t2 + "/PROCESADOS"), QStringList{"Envio_Clientes.zip.PROCESADO"});
    EXPECT_TRUE(QDir(srv.root() + "/NUEVA").exists()); // a missing store folder is made
    EXPECT_TRUE(diario.contains("Carpeta TIENDA01, ") || diario.contains("Carpeta TIENDA01: "));
    EXPECT_TRUE(diario.contains("roto.zip")) << diario.toStdString();
    EXPECT_TRUE(diario.contains("Carpeta TIENDA02: paquete Caja desconocida.zip: ")) << diario.toStdString();
    EXPECT_TRUE(diario.contains("\"09\"")) << diario.toStdString();
    EXPECT_TRUE(diario.contains("fuera.zip")) << diario.toStdString();
    // The hostile name was never used as a local path: no such file in the program folder or
    // beside it (other runs' folders in the same temporary folder are not ours to look into).
    QDirIterator it(home.path(), {"*fuera*"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        EXPECT_TRUE(f.startsWith(srv.root())) << f.toStdString();
    }
    for (const QString& junto : QDir(QFileInfo(home.path()).path()).entryList({"*fuera*"}, QDir::Files))
        ADD_FAILURE() << junto.toStdString();
    const QStringList xml = ficheros(CarpetaPaquetesFTP());
    EXPECT_TRUE(xml.contains("A.zip.PROCESADO") && xml.contains("Caja desconocida.zip"))
        << xml.join(' ').toStdString();
    EXPECT_FALSE(xml.contains("roto.zip"));

    // A second poll brings nothing new; the unknown till's package is tried again.
    const TResumenComprobacionFTP r2 = ComprobarFTPCarpetas();
    EXPECT_EQ(r2.Importados, 0);
    EXPECT_EQ(r2.Pendientes, 1);
    EXPECT_EQ(entero(sitios.central.historico, tickets), antes + 30);
    EXPECT_EQ(ficheros(t2), QStringList{"Caja desconocida.zip"});
    DatosTraspasos = nullptr;
    ModoCentral = false;
}

TEST(ComprobacionFTP, AServerThatNeverAnswersEndsThePollWithinTheTimeOut)
{
    const int mudo = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(mudo, 4);
    socklen_t n = sizeof a;
    getsockname(mudo, reinterpret_cast<sockaddr*>(&a), &n);

    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    ParametrosEnvio = TParametrosEnvio();
    ParametrosEnvio.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(ntohs(a.sin_port));
    net::tiemposRedPorDefecto() = {2, 1};
    QElapsedTimer reloj;
    reloj.start();
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas();
    EXPECT_LT(reloj.elapsed(), 8000);
    EXPECT_FALSE(r.Conectado);
    EXPECT_TRUE(leer(FicheroDiario()).contains("no responde")) << leer(FicheroDiario()).toStdString();
    close(mudo);
    net::tiemposRedPorDefecto() = {};
}

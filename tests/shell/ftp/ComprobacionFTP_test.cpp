// links: tramexa_sitiodemo tramexa_shell_upgrade
#include "../../transfer/roads/SondeoPrueba.h"
#include "../../transfer/tickets/PaquetesTickets.h"
#include "FbServer.h"
#include "DiscoLleno.h"
#include "NetServers.h"
#include "ConsultaPrueba.h"
#include "TestSupport.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/progress/Diario.h"
#include "services/progress/PantallaProgreso.h"
#include "shell/ftp/ComprobacionFTP.h"
#include "shell/ftp/GestionFTP.h"
#include "transfer/roads/ClienteFTPPaquetes.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testsupport::FtpServer;

namespace {

// The network time-outs a test shortens come back to their defaults when it ends.
struct TiemposRedRestaurados {
    ~TiemposRedRestaurados() { net::tiemposRedPorDefecto() = {}; }
};

using testsupport::entero;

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

// The head office of the sites, polling the server.
void apuntarAlServidor(TParametrosEnvio& parametros, const paquetes::Sitios& sitios, const FtpServer& srv)
{
    paquetes::ajustesCentral(parametros, sitios);
    parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    parametros.FTP_Usuario = srv.user();
    parametros.FTP_Clave = srv.password();
    parametros.Enviar_FTP = true;
    net::tiemposRedPorDefecto() = srv.account().tiempos;
}

QStringList ficheros(const QString& carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// An FTP server whose one store folder holds packages that it serves whole, or dies in the
// middle of one: after half of its bytes it closes both connections, or it sends nothing more
// and keeps them open. vsftpd cannot be made to do either. Just enough FTP for the poll
// (uploads are kept by name only, and listed in their folder), each session served by its own
// thread on 127.0.0.1 that the destructor stops and joins.
class FtpQueSeCorta {
public:
    // Desaparece: listed once, then gone (RETR 550, no longer listed). CierraYMuere: the cut
    // of CierraTodo, and the server accepts no connection after it.
    // BorradoRechazado: served whole, its DELE refused. Sesion421: its RETR answered with a
    // 421 and the control connection closed.
    enum class Corte {
        Ninguno,
        CierraTodo,
        DejaDeEnviar,
        Desaparece,
        CierraYMuere,
        BorradoRechazado,
        Sesion421
    };
    struct Paquete {
        QByteArray nombre, bytes;
        Corte corte;
    };

    FtpQueSeCorta(const QString& carpeta, QList<Paquete> paquetes)
        : carpeta_('/' + carpeta.toUtf8()), paquetes_(std::move(paquetes))
    {
        escucha_ = testsupport::listenLocal(port_);
        if (escucha_ >= 0)
            hilo_ = std::thread([this] { atender(); });
    }
    ~FtpQueSeCorta()
    {
        parar_ = true;
        if (hilo_.joinable())
            hilo_.join();
        for (std::thread& t : sesiones_)
            t.join();
        if (escucha_ >= 0)
            close(escucha_);
    }
    FtpQueSeCorta(const FtpQueSeCorta&) = delete;
    FtpQueSeCorta& operator=(const FtpQueSeCorta&) = delete;

    bool ok() const { return escucha_ >= 0; }
    int port() const { return port_; }
    // Every upload is answered 226 and then never kept nor listed.
    std::atomic<bool> pierdeSubidas{false};
    int conexiones() const { return conexiones_; } // control connections accepted
    QStringList ordenes() const
    {
        std::lock_guard<std::mutex> l(m_);
        return ordenes_;
    }

private:
    // Waits for fd to become readable, for at most ms; false when stopped or out of time.
    bool esperar(int fd, int ms) const
    {
        for (int hecho = 0; hecho < ms && !parar_ && !(fd == escucha_ && muerto_); hecho += 50) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0)
                return true;
        }
        return false;
    }
    static void enviar(int fd, const QByteArray& b)
    {
        for (qsizetype hecho = 0; hecho < b.size();) {
            const ssize_t n = send(fd, b.constData() + hecho, size_t(b.size() - hecho), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            hecho += n;
        }
    }
    bool leerLinea(int fd, QByteArray& resto, QByteArray& linea) const
    {
        while (!resto.contains('\n')) {
            if (!esperar(fd, 30000))
                return false;
            char b[512];
            const ssize_t n = recv(fd, b, sizeof b, 0);
            if (n <= 0)
                return false;
            resto.append(b, n);
        }
        const qsizetype i = resto.indexOf('\n');
        linea = resto.left(i).trimmed();
        resto.remove(0, i + 1);
        return true;
    }
    int aceptarDatos(int& pasivo) const
    {
        const int d = pasivo >= 0 && esperar(pasivo, 5000) ? accept4(pasivo, nullptr, nullptr, SOCK_CLOEXEC)
                                                           : -1;
        if (pasivo >= 0)
            close(pasivo);
        pasivo = -1;
        return d;
    }
    void atender()
    {
        while (!parar_ && !muerto_) {
            if (!esperar(escucha_, 1 << 30) || muerto_)
                break;
            const int c = accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
            // Died while this connection waited to be taken: it is refused like the rest.
            if (c >= 0 && muerto_) {
                close(c);
                break;
            }
            if (c >= 0) {
                ++conexiones_;
                sesiones_.emplace_back([this, c] { sesion(c); });
            }
        }
        if (muerto_) { // refused from now on
            close(escucha_);
            escucha_ = -1;
        }
    }
    const Paquete* paquete(const QByteArray& ruta) const
    {
        for (const Paquete& p : paquetes_)
            if (ruta == carpeta_ + '/' + p.nombre && p.corte != Corte::Desaparece && !borrado(p.nombre))
                return &p;
        return nullptr;
    }
    void sesion(int c)
    {
        QByteArray cwd = "/", resto, linea, desde;
        int pasivo = -1, colgada = -1;
        enviar(c, "220 Servidor de prueba\r\n");
        while (leerLinea(c, resto, linea)) {
            const qsizetype sp = linea.indexOf(' ');
            const QByteArray orden = (sp < 0 ? linea : linea.left(sp)).toUpper();
            const QByteArray arg = sp < 0 ? QByteArray() : linea.mid(sp + 1);
            {
                std::lock_guard<std::mutex> l(m_);
                ordenes_ << QString::fromUtf8(linea);
            }
            const QByteArray ruta = arg.startsWith('/') ? arg : (cwd == "/" ? cwd : cwd + '/') + arg;
            const Paquete* p = paquete(ruta);
            if (orden == "USER")
                enviar(c, "331 Clave\r\n");
            else if (orden == "PASS")
                enviar(c, "230 Dentro\r\n");
            else if (orden == "PWD")
                enviar(c, "257 \"" + cwd + "\"\r\n");
            else if (orden == "CWD") {
                cwd = QDir::cleanPath(QString::fromUtf8(ruta)).toUtf8();
                enviar(c, "250 Hecho\r\n");
            } else if (orden == "TYPE" || orden == "NOOP")
                enviar(c, "200 Hecho\r\n");
            else if (orden == "EPSV" || orden == "PASV") {
                int puerto = 0;
                if (pasivo >= 0)
                    close(pasivo);
                pasivo = testsupport::listenLocal(puerto);
                enviar(c,
                       orden == "EPSV" ? "229 Pasivo (|||" + QByteArray::number(puerto) + "|)\r\n"
                                       : "227 Pasivo (127,0,0,1," + QByteArray::number(puerto >> 8) + ',' +
                               QByteArray::number(puerto & 255) + ")\r\n");
            } else if (orden == "LIST" || orden == "NLST") {
                enviar(c, "150 Listado\r\n");
                const int d = aceptarDatos(pasivo);
                for (const QByteArray& f : subidos())
                    if (f.left(f.lastIndexOf('/')) == cwd)
                        enviar(d, f.mid(f.lastIndexOf('/') + 1) + "\r\n");
                if (cwd == carpeta_)
                    for (const Paquete& q : paquetes_)
                        if (!(q.corte == Corte::Desaparece && retirado_) && !borrado(q.nombre))
                            enviar(d,
                                   orden == "NLST" ? q.nombre + "\r\n"
                                                   : "-rw-r--r--    1 1000     1000     " +
                                           QByteArray::number(q.bytes.size()) + " Dec 10 09:00 " + q.nombre +
                                           "\r\n");
                if (d >= 0)
                    close(d);
                enviar(c, "226 Listado enviado\r\n");
            } else if (orden == "SIZE" && p)
                enviar(c, "213 " + QByteArray::number(p->bytes.size()) + "\r\n");
            else if ((orden == "RETR" || orden == "SIZE") && !p) {
                retirado_ = true; // someone took it away
                enviar(c, "550 No existe\r\n");
            } else if (orden == "RETR" && p && p->corte == Corte::Sesion421) {
                enviar(c, "421 Servicio no disponible, se cierra la conexión de control.\r\n");
                break;
            } else if (orden == "RETR" && p) {
                enviar(c,
                       "150 Abriendo conexión BINARY para " + p->nombre + " (" +
                           QByteArray::number(p->bytes.size()) + " bytes)\r\n");
                const int d = aceptarDatos(pasivo);
                if (p->corte == Corte::Ninguno || p->corte == Corte::BorradoRechazado) {
                    enviar(d, p->bytes);
                    if (d >= 0)
                        close(d);
                    enviar(c, "226 Enviado\r\n");
                    continue;
                }
                enviar(d, p->bytes.left(p->bytes.size() / 2));
                if (p->corte == Corte::CierraTodo || p->corte == Corte::CierraYMuere) {
                    if (d >= 0)
                        close(d);
                    if (p->corte == Corte::CierraYMuere)
                        muerto_ = true;
                    break;
                }
                if (colgada >= 0)
                    close(colgada);
                colgada = d; // open, silent, until the client gives up
            } else if (orden == "STOR") {
                enviar(c, "150 Adelante\r\n");
                const int d = aceptarDatos(pasivo);
                char b[4096];
                while (d >= 0 && esperar(d, 5000) && recv(d, b, sizeof b, 0) > 0) {
                }
                if (d >= 0)
                    close(d);
                if (!pierdeSubidas) {
                    std::lock_guard<std::mutex> l(m_);
                    subidos_ << ruta;
                }
                enviar(c, "226 Recibido\r\n");
            } else if (orden == "RNFR") {
                desde = ruta;
                enviar(c, "350 Sigue\r\n");
            } else if (orden == "RNTO" && !desde.isEmpty()) {
                {
                    std::lock_guard<std::mutex> l(m_);
                    if (subidos_.removeAll(desde) > 0)
                        subidos_ << ruta;
                }
                desde.clear();
                enviar(c, "250 Hecho\r\n");
            } else if (orden == "DELE" && p && p->corte == Corte::BorradoRechazado)
                enviar(c, "550 Permiso denegado.\r\n");
            else if (orden == "RNTO" || orden == "DELE") {
                if (orden == "DELE" && p) {
                    std::lock_guard<std::mutex> l(m_);
                    borrados_ << p->nombre;
                }
                enviar(c, "250 Hecho\r\n");
            } else if (orden == "QUIT") {
                enviar(c, "221 Adiós\r\n");
                break;
            } else
                enviar(c, "550 No\r\n"); // AUTH, MDTM, MKD
        }
        for (int fd : {pasivo, colgada, c})
            if (fd >= 0)
                close(fd);
    }

    const QByteArray carpeta_;
    const QList<Paquete> paquetes_;
    int escucha_ = -1;
    int port_ = 0;
    std::atomic<bool> parar_{false};
    std::atomic<int> conexiones_{0};
    std::atomic<bool> retirado_{false}; // the vanishing package was asked for
    std::atomic<bool> muerto_{false};
    std::thread hilo_;
    std::vector<std::thread> sesiones_; // only the accepting thread adds, joined after it
    QList<QByteArray> subidos() const
    {
        std::lock_guard<std::mutex> l(m_);
        return subidos_;
    }
    bool borrado(const QByteArray& nombre) const
    {
        std::lock_guard<std::mutex> l(m_);
        return borrados_.contains(nombre);
    }

    mutable std::mutex m_;
    QStringList ordenes_;
    QList<QByteArray> borrados_; // deleted by a DELE: no longer listed nor served
    QList<QByteArray> subidos_;  // whole paths of what was uploaded (kept by name only)
};

// The store's package of the last day plus `dia` (a negative number: days before), written as
// `paquete`; its bytes.
QByteArray paqueteDelDia(TParametrosEnvio& parametros, const paquetes::Sitios& sitios, const QString& paquete,
                         int dia)
{
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const QDate d = paquetes::kUltimoDia.addDays(dia);
    paquetes::escribirPaquete(dt, sitios, d, d, paquete);
    QFile f(paquete);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The poll pointed at that server, which takes any login.
void apuntarA(TParametrosEnvio& parametros, const FtpQueSeCorta& srv)
{
    parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    parametros.FTP_Usuario = QStringLiteral("tienda");
    parametros.FTP_Clave = QStringLiteral("clave");
}

// The head office, unattended, polling the folder TIENDA01 of a server that serves `paquetes`,
// with network time-outs of `segundos`; the test asserts `srv.ok()`.
struct SondeoTienda01 {
    SondeoTienda01(TParametrosEnvio& parametros, const paquetes::Sitios& sitios, int segundos,
                   QList<FtpQueSeCorta::Paquete> paquetes)
        : dt(preparar(parametros, sitios, segundos)), srv(QStringLiteral("TIENDA01"), std::move(paquetes))
    {
        dt.Conexiones.Desatendido = true;
        apuntarA(parametros, srv);
    }

    testsupport::ProgramHome home;
    TSitioPrueba dt;
    FtpQueSeCorta srv;

private:
    static TParametrosEnvio& preparar(TParametrosEnvio& parametros, const paquetes::Sitios& sitios,
                                      int segundos)
    {
        escribirCarpetas({QStringLiteral("TIENDA01")});
        paquetes::ajustesCentral(parametros, sitios);
        net::tiemposRedPorDefecto() = {segundos, segundos};
        return parametros;
    }
};

} // namespace

TEST(ComprobacionFTP, ThePollImportsTheGoodPackagesAndKeepsTheRestOnTheServer)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QDate d = paquetes::kUltimoDia;
    {
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        paquetes::escribirPaquete(dt, sitios, d.addDays(-4), d.addDays(-4), datos.filePath("A.zip"));
        paquetes::escribirPaquete(dt, sitios, d.addDays(-3), d.addDays(-3), datos.filePath("B.zip"));
        // The next day's tickets of till "02" come under a till the head office does not have.
        fb::Database h;
        h.attach(sitios.tienda.historico);
        h.executeImmediate(QStringLiteral("UPDATE CAJAS SET CODIGOCAJA = '09' WHERE CODIGOCAJA = '02'"));
        h.detach();
        paquetes::escribirPaquete(dt, sitios, d.addDays(-2), d.addDays(-2), datos.filePath("C.zip"));
    }

    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString t1 = srv.makeFolder(QStringLiteral("TIENDA01"));
    const QString t2 = srv.makeFolder(QStringLiteral("TIENDA02"));
    QFile::copy(datos.filePath("A.zip"), t1 + "/A.zip");
    QFile::copy(datos.filePath("B.zip"), t2 + "/Envio_Clientes.zip"); // only a whole name is skipped
    QFile::copy(datos.filePath("C.zip"), t2 + "/Caja desconocida.zip");
    QFile::copy(datos.filePath("A.zip"), t2 + "/Espera.zip"); // another of this name waits here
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
    const QString espera = QDir(CarpetaPaquetesFTP()).filePath(QStringLiteral("Espera.zip"));
    ASSERT_TRUE(QDir().mkpath(CarpetaPaquetesFTP()));
    {
        QFile f(espera);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("otro paquete, sin importar");
    }
    apuntarAlServidor(parametros, sitios, srv);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const QString tickets = QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
    const qint64 antes = entero(sitios.central.historico, tickets);
    int cambiosGestion = 0;
    const int aviso = dt.Conexiones.AlCambiarBDV7([&cambiosGestion] { ++cambiosGestion; });

    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_TRUE(r.Conectado);
    EXPECT_EQ(r.Importados, 2) << diario.toStdString();
    // The three packages imported over one attachment of the management database, let go at
    // the end of the poll.
    EXPECT_EQ(cambiosGestion, 2);
    EXPECT_FALSE(dt.Conexiones.IBDBVorlan7SQL.connected());
    dt.Conexiones.QuitarAviso(aviso);
    // The damaged one, the unknown till's and the one whose name waits here.
    EXPECT_EQ(r.Pendientes, 3) << diario.toStdString();
    // A and B whole, and the known till's half of C.
    EXPECT_EQ(entero(sitios.central.historico, tickets), antes + 12 + 12 + 6) << diario.toStdString();

    EXPECT_EQ(ficheros(t1),
              (QStringList{"Articulos_y_Precios.zip", "Clientes.zip", "evil\\..\\fuera.zip", "roto.zip"}));
    EXPECT_EQ(ficheros(t1 + "/PROCESADOS"), QStringList{"A.zip.PROCESADO"});
    EXPECT_EQ(ficheros(t2), (QStringList{"Caja desconocida.zip", "Espera.zip"}));
    EXPECT_EQ(ficheros(t2 + "/PROCESADOS"), QStringList{"Envio_Clientes.zip.PROCESADO"});
    EXPECT_EQ(leer(espera), QStringLiteral("otro paquete, sin importar"));
    EXPECT_TRUE(diario.contains("\"Espera.zip\" sin importar")) << diario.toStdString();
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
    // Only the imported ones are kept here, under their archived names: what stays on the
    // server leaves no copy under its own name, and no unpacked table file is left behind.
    EXPECT_EQ(ficheros(CarpetaPaquetesFTP()),
              (QStringList{"A.zip.PROCESADO", "Envio_Clientes.zip.PROCESADO", "Espera.zip"}));
    // The lines say what the import left out, the damaged package by its own name and what to do.
    EXPECT_TRUE(diario.contains("Carpeta TIENDA02: paquete Caja desconocida.zip: no se ha importado del "
                                "todo; queda en el servidor. importado: 6 tickets (6 descartados)"))
        << diario.toStdString();
    EXPECT_TRUE(diario.contains("paquete roto.zip: paquete dañado: pida a la tienda que lo reenvíe"))
        << diario.toStdString();
    EXPECT_FALSE(diario.contains(".descarga")) << diario.toStdString();
    EXPECT_TRUE(diario.contains("Comprobación FTP terminada: 2 paquetes importados, 3 pendientes."))
        << diario.toStdString();

    // A second poll brings nothing new; the damaged and the unknown till's are tried again.
    const TResumenComprobacionFTP r2 = ComprobarFTPCarpetas(dt.Contexto);
    EXPECT_EQ(r2.Importados, 0);
    EXPECT_EQ(r2.Pendientes, 3);
    EXPECT_EQ(entero(sitios.central.historico, tickets), antes + 30);
    EXPECT_EQ(ficheros(t2), (QStringList{"Caja desconocida.zip", "Espera.zip"}));
    EXPECT_EQ(leer(espera), QStringLiteral("otro paquete, sin importar"));
}

TEST(ComprobacionFTP, AServerThatNeverAnswersEndsThePollWithinTheTimeOut)
{
    int puerto = 0;
    const int mudo = testsupport::listenLocal(puerto);
    ASSERT_GE(mudo, 0);

    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    TParametrosEnvio parametros;
    parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(puerto);
    net::tiemposRedPorDefecto() = {2, 1};
    QElapsedTimer reloj;
    reloj.start();
    TSitioPrueba dt{parametros};
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    EXPECT_LT(reloj.elapsed(), 8000);
    EXPECT_FALSE(r.Conectado);
    EXPECT_TRUE(leer(FicheroDiario()).contains("no responde")) << leer(FicheroDiario()).toStdString();
    close(mudo);
    net::tiemposRedPorDefecto() = {};
}

TEST(ComprobacionFTP, AServerThatStopsInTheMiddleOfADownloadLeavesThePackageForTheNextPoll)
{
    TParametrosEnvio parametros;
    const TiemposRedRestaurados restaurar;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    // The first package of the folder is whole or breaks; the one after it is whole (its
    // tickets new, or all there already). One connection serves the whole poll; a broken one
    // costs one more login.
    struct Caso {
        FtpQueSeCorta::Corte corte;
        QString nombre;
        int dia;
        QString siguiente;
        int diaSiguiente;
        int nuevos; // tickets the poll brings in
        const char* motivo;
    };
    using Corte = FtpQueSeCorta::Corte;
    const Caso casos[] = {
        {Corte::Ninguno, QStringLiteral("Entero.zip"), 0, QStringLiteral("Otro.zip"), -1, 24, ""},
        {Corte::CierraTodo, QStringLiteral("Cerrado.zip"), -4, QStringLiteral("Detras.zip"), -3, 12,
         "se ha cortado antes de terminar"},
        {Corte::DejaDeEnviar, QStringLiteral("Callado.zip"), -2, QStringLiteral("Repetido.zip"), -1, 0,
         "no responde"},
    };
    const QString tickets = QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");
    qint64 msEntero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        const bool roto = c.corte != Corte::Ninguno;
        const auto escribir = [&](const QString& nombre, int dia) {
            return paqueteDelDia(parametros, sitios, datos.filePath(nombre), dia);
        };
        const QByteArray bytes = escribir(c.nombre, c.dia);
        const QByteArray siguiente = escribir(c.siguiente, c.diaSiguiente);
        ASSERT_FALSE(bytes.isEmpty() || siguiente.isEmpty());

        testsupport::ProgramHome home;
        escribirCarpetas({QStringLiteral("TIENDA01")});
        paquetes::ajustesCentral(parametros, sitios);
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        const qint64 antes = entero(sitios.central.historico, tickets);
        {
            FtpQueSeCorta srv(
                QStringLiteral("TIENDA01"),
                {{c.nombre.toUtf8(), bytes, c.corte}, {c.siguiente.toUtf8(), siguiente, Corte::Ninguno}});
            ASSERT_TRUE(srv.ok());
            apuntarA(parametros, srv);
            net::tiemposRedPorDefecto() = {2, 2};
            dialogos_prueba::GuionDialogos guion; // any dialog fails the test
            // The archive check writes nothing into the system's temporary folder.
            const QByteArray tmpdir = qgetenv("TMPDIR");
            if (!roto)
                qputenv("TMPDIR", QFile::encodeName(datos.filePath(QStringLiteral("no-existe"))));
            QElapsedTimer reloj;
            reloj.start();
            const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
            const qint64 ms = reloj.elapsed();
            if (tmpdir.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", tmpdir);
            const QString diario = leer(FicheroDiario());
            if (!roto)
                msEntero = ms;
            else
                // Idle time-out 2 s, and up to 2 s more for the QUIT a silent server never
                // answers, on top of a poll of whole packages, with room for a loaded machine;
                // libcurl's own low-speed check alone took 10 s and more.
                EXPECT_LT(ms, msEntero + 7000) << diario.toStdString();
            EXPECT_TRUE(r.Conectado) << diario.toStdString();
            EXPECT_EQ(srv.conexiones(), roto ? 2 : 1);
            // A package all of whose tickets were in already is not counted again.
            EXPECT_EQ(r.Importados, roto ? (c.nuevos > 0 ? 1 : 0) : 2) << diario.toStdString();
            EXPECT_EQ(r.Pendientes, 0) << diario.toStdString();
            EXPECT_EQ(r.Fallidos, roto ? 1 : 0) << diario.toStdString();
            EXPECT_EQ(r.Fallos.size() >= 1, roto) << diario.toStdString();
            EXPECT_TRUE(guion.mostrados().empty());
            const QStringList ordenes = srv.ordenes();
            const QString todas = ordenes.join('\n');
            EXPECT_TRUE(ordenes.contains("RETR " + c.nombre)) << todas.toStdString();
            EXPECT_EQ(ordenes.contains("DELE " + c.nombre), !roto) << todas.toStdString();
            EXPECT_EQ(ordenes.contains("RNTO " + c.nombre + ".PROCESADO"), !roto) << todas.toStdString();
            EXPECT_TRUE(ordenes.contains("DELE " + c.siguiente)) << todas.toStdString();
            // Nothing of the half package is left in the local folder, under its name or another.
            QStringList locales{c.siguiente + ".PROCESADO"};
            if (!roto)
                locales.prepend(c.nombre + ".PROCESADO");
            EXPECT_EQ(ficheros(CarpetaPaquetesFTP()), locales);
            EXPECT_EQ(entero(sitios.central.historico, tickets), antes + c.nuevos) << diario.toStdString();
            if (!roto) {
                continue;
            }
            bool nombrado = false;
            for (const QString& l : diario.split('\n'))
                nombrado = nombrado ||
                    (l.contains("Carpeta TIENDA01") && l.contains(c.nombre) &&
                     l.contains(QLatin1String(c.motivo)));
            EXPECT_TRUE(nombrado) << diario.toStdString();
        }

        // The same package whole on a healthy server goes in.
        const qint64 antesSano = entero(sitios.central.historico, tickets);
        FtpServer srv(FtpServer::Mode::User);
        ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
        const QString t1 = srv.makeFolder(QStringLiteral("TIENDA01"));
        QFile::copy(datos.filePath(c.nombre), t1 + '/' + c.nombre);
        QFile::setPermissions(t1 + '/' + c.nombre,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
        parametros.FTP_Usuario = srv.user();
        parametros.FTP_Clave = srv.password();
        net::tiemposRedPorDefecto() = srv.account().tiempos;
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        EXPECT_EQ(r.Importados, 1) << leer(FicheroDiario()).toStdString();
        EXPECT_EQ(entero(sitios.central.historico, tickets), antesSano + 12);
        EXPECT_EQ(ficheros(t1), QStringList());
        EXPECT_EQ(ficheros(t1 + "/PROCESADOS"), QStringList{c.nombre + ".PROCESADO"});
        QStringList locales{c.nombre + ".PROCESADO", c.siguiente + ".PROCESADO"};
        locales.sort();
        EXPECT_EQ(ficheros(CarpetaPaquetesFTP()), locales);
    }
}

TEST(ComprobacionFTP, APackageTakenAwayIsGoneAndADeadServerLeavesEveryPackageCounted)
{
    const TiemposRedRestaurados restaurar;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    using Corte = FtpQueSeCorta::Corte;
    const QByteArray bytes(4000, 'x');
    struct Caso {
        const char* nombre;
        QList<FtpQueSeCorta::Paquete> paquetes;
        int pendientes, fallidos;
        QStringList sinVisitar;
        QString linea;
    };
    const Caso casos[] = {
        {"taken away",
         {{"Retirado.zip", bytes, Corte::Desaparece}},
         0,
         0,
         {},
         "Retirado.zip\" ya no está en el servidor"},
        {"server dies",
         {{"Muere.zip", bytes, Corte::CierraYMuere},
          {"Detras.zip", bytes, Corte::Ninguno},
          {"Otro.zip", bytes, Corte::Ninguno}},
         2,
         1,
         {"TIENDA02"},
         "Comprobación FTP terminada: 0 paquetes importados, 2 pendientes, 1 fallido. Sin revisar por falta "
         "de conexión: TIENDA02."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        testsupport::ProgramHome home;
        escribirCarpetas({QStringLiteral("TIENDA01"), QStringLiteral("TIENDA02")});
        FtpQueSeCorta srv(QStringLiteral("TIENDA01"), c.paquetes);
        ASSERT_TRUE(srv.ok());
        TParametrosEnvio parametros;
        paquetes::ajustesCentral(parametros, sitios);
        apuntarA(parametros, srv);
        net::tiemposRedPorDefecto() = {2, 2};
        TSitioPrueba dt{parametros};
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        const QString diario = leer(FicheroDiario());
        EXPECT_EQ(r.Importados, 0) << diario.toStdString();
        EXPECT_EQ(r.Pendientes, c.pendientes) << diario.toStdString();
        EXPECT_EQ(r.Fallidos, c.fallidos) << diario.toStdString();
        EXPECT_EQ(r.SinVisitar, c.sinVisitar) << diario.toStdString();
        EXPECT_TRUE(diario.contains(c.linea)) << diario.toStdString();
        EXPECT_EQ(ficheros(CarpetaPaquetesFTP()), QStringList());
    }
}

TEST(ComprobacionFTP, OddButHarmlessNamesAreFetchedImportedAndArchived)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    // Two dots inside a name, a name so long that its archived and temporary names must be
    // cut, and a name the server keeps in Latin-1 bytes.
    const QString largo = QString(242, QLatin1Char('L')) + QStringLiteral(".zip");
    struct Caso {
        QByteArray enServidor; // the bytes of the name on the server's disk
        QString nombre;        // as the poll shows it
        int dia;
    };
    const Caso casos[] = {{"Envio..diciembre.zip", QStringLiteral("Envio..diciembre.zip"), -4},
                          {largo.toUtf8(), largo, -3},
                          {"Env\xedo.zip", QStringLiteral("Envío.zip"), -2}};
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString t1 = srv.makeFolder(QStringLiteral("TIENDA01"));
    {
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        for (const Caso& c : casos) {
            const QDate d = paquetes::kUltimoDia.addDays(c.dia);
            const QString zip = datos.filePath(QStringLiteral("p%1.zip").arg(-c.dia));
            paquetes::escribirPaquete(dt, sitios, d, d, zip);
            const QByteArray destino = QFile::encodeName(t1) + '/' + c.enServidor;
            ASSERT_EQ(::rename(QFile::encodeName(zip).constData(), destino.constData()), 0)
                << c.enServidor.constData();
            ::chmod(destino.constData(), 0644);
        }
    }

    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    apuntarAlServidor(parametros, sitios, srv);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 3) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, 0) << diario.toStdString();
    EXPECT_EQ(ficheros(t1), QStringList()) << diario.toStdString();
    const QStringList archivados = ficheros(t1 + "/PROCESADOS");
    EXPECT_EQ(archivados.size(), 3) << archivados.join('\n').toStdString();
    EXPECT_TRUE(archivados.contains("Envio..diciembre.zip.PROCESADO"));
    EXPECT_TRUE(archivados.contains(TFormGestionFTP::NombreArchivado(largo)));
    EXPECT_EQ(TFormGestionFTP::NombreArchivado(largo).toUtf8().size(), 255);
    EXPECT_TRUE(diario.contains("paquete Envío.zip: importado: 12 tickets")) << diario.toStdString();
    // Here too every copy has its archived name.
    for (const QString& f : ficheros(CarpetaPaquetesFTP()))
        EXPECT_TRUE(f.endsWith(".PROCESADO")) << f.toStdString();
    net::tiemposRedPorDefecto() = {};
}

// The head office's database server is down: the poll stops at the first package with its
// failure told once, and every package waits on the FTP server for the next poll.
TEST(ComprobacionFTP, ADatabaseServerDownIsAFailureAndNothingIsFetched)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    {
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        paquetes::escribirPaquete(dt, sitios, paquetes::kUltimoDia, paquetes::kUltimoDia,
                                  datos.filePath("A.zip"));
    }
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QStringList carpetas = {QStringLiteral("TIENDA01"), QStringLiteral("TIENDA02"),
                                  QStringLiteral("TIENDA03")};
    for (const QString& c : carpetas) {
        const QString destino = srv.makeFolder(c) + "/A.zip";
        QFile::copy(datos.filePath("A.zip"), destino);
        QFile::setPermissions(destino,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    }
    testsupport::ProgramHome home;
    escribirCarpetas(carpetas);
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    apuntarAlServidor(parametros, sitios, srv);
    parametros.RutaBDV7 = servidor.path(sitios.central.gestion);
    parametros.RutaBDHistorico = servidor.path(sitios.central.historico);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    dt.Conexiones.UsuarioBD = servidor.user();
    dt.Conexiones.ClaveBD = servidor.password();
    servidor.stop();

    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    // Without the memory of received packages the poll cannot run safely: said as a failure,
    // with the database's reason, and no folder is touched.
    ASSERT_EQ(r.Fallos.size(), 1) << diario.toStdString();
    EXPECT_TRUE(r.Fallos[0].contains("no se puede comprobar con seguridad. No se puede usar la tabla "
                                     "PAQUETESFTPRECIBIDOS"))
        << r.Fallos[0].toStdString();
    EXPECT_TRUE(r.Lineas.last().startsWith("Comprobación FTP terminada sin revisar ninguna carpeta"))
        << diario.toStdString();
    EXPECT_EQ(r.SinVisitar, carpetas) << diario.toStdString();
    for (const QString& c : carpetas)
        EXPECT_EQ(ficheros(srv.root() + '/' + c), QStringList{"A.zip"}) << c.toStdString();
    EXPECT_FALSE(QDir(CarpetaPaquetesFTP()).exists() && !ficheros(CarpetaPaquetesFTP()).isEmpty());
    net::tiemposRedPorDefecto() = {};
}

namespace {

// Stops a test's database server when the progress reaches one row of one title, once.
class PararServidorEn : public TPantallaProgreso {
public:
    PararServidorEn(testsupport::FbServer& servidor, QString texto1, QString texto2)
        : servidor_(servidor), texto1_(std::move(texto1)), texto2_(std::move(texto2)),
          anterior_(TPantallaProgreso::Instalada())
    {
        TPantallaProgreso::Instalar(this);
    }
    ~PararServidorEn() override { TPantallaProgreso::Instalar(anterior_); }
    void Estado(const QString& texto1, const QString& texto2) override
    {
        if (!parado && texto1 == texto1_ && texto2.startsWith(texto2_)) {
            parado = true;
            servidor_.stop();
        }
    }
    void TextosEspera(const QString&, const QString&) override {}
    void AbrirEspera() override {}
    void CerrarEspera() override {}
    bool parado = false;

private:
    testsupport::FbServer& servidor_;
    QString texto1_, texto2_;
    TPantallaProgreso* anterior_;
};

} // namespace

// The head office's database server stops in the middle of a package's tickets and is back
// before the next poll: the same process's next poll imports every package, each once, and
// visits every folder; nothing of the cut ticket was kept.
TEST(ComprobacionFTP, AfterTheDatabaseServerCameBackTheNextPollImportsEveryPackageOnce)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QStringList carpetas = {QStringLiteral("TIENDA01"), QStringLiteral("TIENDA02"),
                                  QStringLiteral("TIENDA03")};
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    {
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        for (int i = 0; i < carpetas.size(); ++i) {
            const QDate dia = paquetes::kUltimoDia.addDays(-i);
            const QString destino = srv.makeFolder(carpetas[i]) + "/Envio.zip";
            paquetes::escribirPaquete(dt, sitios, dia, dia, destino);
            QFile::setPermissions(destino,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
        }
    }
    // What the three packages hold, by the store's own history.
    const qint64 enPaquetes = testsupport::entero(
        sitios.tienda.historico,
        QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE FECHAALTA >= '%1' AND "
                       "FECHAALTA < '%2'")
            .arg(paquetes::kUltimoDia.addDays(-2).toString("yyyy-MM-dd"),
                 paquetes::kUltimoDia.addDays(1).toString("yyyy-MM-dd")));
    ASSERT_GT(enPaquetes, 6);
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
    testsupport::ProgramHome home;
    escribirCarpetas(carpetas);
    testsupport::FbServer servidor;
    ASSERT_TRUE(servidor.ok()) << servidor.error().toStdString();
    apuntarAlServidor(parametros, sitios, srv);
    parametros.RutaBDV7 = servidor.path(sitios.central.gestion);
    parametros.RutaBDHistorico = servidor.path(sitios.central.historico);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    dt.Conexiones.UsuarioBD = servidor.user();
    dt.Conexiones.ClaveBD = servidor.password();

    TResumenComprobacionFTP primera;
    {
        PararServidorEn parar(servidor, QStringLiteral("Importando datos de Cabeceras de Ticket"),
                              QStringLiteral("Nº Registro: 4 de "));
        primera = ComprobarFTPCarpetas(dt.Contexto);
        ASSERT_TRUE(parar.parado) << primera.Lineas.join('\n').toStdString();
    }
    EXPECT_EQ(primera.Importados, 0) << primera.Lineas.join('\n').toStdString();
    EXPECT_EQ(primera.SinVisitar, QStringList({"TIENDA02", "TIENDA03"}));
    // A failure of the poll, counted in its closing line and among the lines the button shows.
    EXPECT_EQ(primera.Fallidos, 1) << primera.Lineas.join('\n').toStdString();
    EXPECT_EQ(primera.Fallos
                  .filter("paquete Envio.zip: no se ha importado: se ha perdido la conexión con la "
                          "base de datos")
                  .size(),
              1)
        << primera.Fallos.join('\n').toStdString();
    EXPECT_TRUE(primera.Lineas.last().contains("0 paquetes importados, 0 pendientes, 1 fallido."))
        << primera.Lineas.last().toStdString();
    ASSERT_TRUE(servidor.restart());

    const TResumenComprobacionFTP segunda = ComprobarFTPCarpetas(dt.Contexto);
    const QString lineas = segunda.Lineas.join('\n');
    EXPECT_EQ(segunda.Importados, 3) << lineas.toStdString();
    EXPECT_EQ(segunda.Fallos.size(), 0) << lineas.toStdString();
    EXPECT_TRUE(segunda.SinVisitar.isEmpty()) << lineas.toStdString();
    EXPECT_FALSE(lineas.contains("Error writing")) << lineas.toStdString();
    for (const QString& c : carpetas)
        EXPECT_EQ(ficheros(srv.root() + '/' + c), QStringList()) << c.toStdString();
    dt.Conexiones.ConectarBDV7(QString());
    dt.Conexiones.ConectarBDHistorico(QString());
    servidor.stop();
    // Each ticket once: what the cut package committed counts as already received.
    EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico) - antes, enPaquetes) << lineas.toStdString();
    net::tiemposRedPorDefecto() = {};
}

// A package imported that the server will not let go (DELE refused) counts as imported, once;
// the next poll does not fetch it again and says in one line that it is still there. A session
// the server closes (421) is said as such, and the poll logs in again for the next package.
TEST(ComprobacionFTP, AnImportedPackageTheServerKeepsIsNotFetchedAgainAndA421IsSaidAsSuch)
{
    TParametrosEnvio parametros;
    const TiemposRedRestaurados restaurar;
    using Corte = FtpQueSeCorta::Corte;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const auto escribir = [&](const QString& nombre, int dia) {
        return paqueteDelDia(parametros, sitios, datos.filePath(nombre), dia);
    };
    const QByteArray a = escribir("A.zip", -4), b = escribir("B.zip", -3), c = escribir("C.zip", -2);
    const QString tickets = QStringLiteral("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET");

    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    paquetes::ajustesCentral(parametros, sitios);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    net::tiemposRedPorDefecto() = {2, 2};
    dialogos_prueba::GuionDialogos guion; // any dialog fails the test
    {
        SCOPED_TRACE("DELE refused");
        FtpQueSeCorta srv(QStringLiteral("TIENDA01"),
                          {{"A.zip", a, Corte::BorradoRechazado}, {"B.zip", b, Corte::Ninguno}});
        ASSERT_TRUE(srv.ok());
        apuntarA(parametros, srv);
        const qint64 antes = entero(sitios.central.historico, tickets);
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        QString diario = leer(FicheroDiario());
        EXPECT_EQ(r.Importados, 2) << diario.toStdString();
        EXPECT_EQ(r.Pendientes, 0) << diario.toStdString();
        EXPECT_EQ(entero(sitios.central.historico, tickets), antes + 24);
        EXPECT_TRUE(diario.contains("Carpeta TIENDA01: paquete A.zip: importado: 12 tickets"))
            << diario.toStdString();
        // The step that failed, in a sentence of its own; the closing line tells it too.
        EXPECT_TRUE(
            diario.contains("1 movimiento de caja. No se ha podido borrar el paquete del servidor: 550 "
                            "Permiso denegado.") ||
            diario.contains("movimientos de caja. No se ha podido borrar el paquete del servidor: 550 "
                            "Permiso denegado."))
            << diario.toStdString();
        EXPECT_FALSE(diario.contains(".;")) << diario.toStdString();
        EXPECT_FALSE(diario.contains("Excepción")) << diario.toStdString();
        EXPECT_TRUE(diario.contains(
            "Comprobación FTP terminada: 2 paquetes importados (1 queda en el servidor), 0 pendientes."))
            << diario.toStdString();
        const auto subidasDeA = [&] {
            return srv.ordenes().filter(QRegularExpression("^STOR \\.A\\.zip\\.PROCESADO")).size();
        };
        EXPECT_EQ(subidasDeA(), 1) << srv.ordenes().join('\n').toStdString();

        // The next polls: the server gives no MDTM, so its bytes are fetched and compared;
        // the same bytes are not imported again, their copy does not go up again, one line each.
        for (int vuelta = 2; vuelta <= 3; ++vuelta) {
            QFile::remove(FicheroDiario());
            const TResumenComprobacionFTP otra = ComprobarFTPCarpetas(dt.Contexto);
            diario = leer(FicheroDiario());
            EXPECT_EQ(otra.Importados, 0) << diario.toStdString();
            EXPECT_EQ(otra.Pendientes, 0) << diario.toStdString();
            EXPECT_EQ(otra.SiguenEnServidor, 1) << diario.toStdString();
            EXPECT_TRUE(diario.contains(
                "Comprobación FTP terminada: 0 paquetes importados, 1 ya recibido, 0 pendientes."))
                << diario.toStdString();
            EXPECT_EQ(
                diario.count("paquete A.zip: ya importado; sigue en el servidor. No se ha podido borrar el "
                             "paquete del servidor: 550 Permiso denegado."),
                1)
                << diario.toStdString();
            EXPECT_EQ(subidasDeA(), 1) << srv.ordenes().join('\n').toStdString();
        }
        EXPECT_EQ(srv.ordenes().count("RETR B.zip"), 1);
        EXPECT_EQ(entero(sitios.central.historico, tickets), antes + 24);
        EXPECT_TRUE(guion.mostrados().empty());
    }
    {
        SCOPED_TRACE("421");
        FtpQueSeCorta srv(QStringLiteral("TIENDA01"),
                          {{"Corta.zip", b, Corte::Sesion421}, {"C.zip", c, Corte::Ninguno}});
        ASSERT_TRUE(srv.ok());
        parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
        QFile::remove(FicheroDiario());
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        const QString diario = leer(FicheroDiario());
        EXPECT_EQ(r.Importados, 1) << diario.toStdString();
        EXPECT_EQ(r.Pendientes, 0) << diario.toStdString();
        EXPECT_EQ(r.Fallidos, 1) << diario.toStdString();
        EXPECT_EQ(srv.conexiones(), 2);
        EXPECT_TRUE(
            diario.contains("\"Corta.zip\"; queda en el servidor. El servidor cerró la sesión: 421 Servicio "
                            "no disponible"))
            << diario.toStdString();
        EXPECT_FALSE(diario.contains("no responde")) << diario.toStdString();
        EXPECT_TRUE(srv.ordenes().contains("DELE C.zip"));
    }
}

// The local folder is full: the download or the check of its unpacking says so, and the
// package waits on the server; nothing is left in the folder.
namespace {

// A ZIP written by python's zipfile from the statements `miembros` (on `z`), as `destino`; its bytes.
QByteArray zipDePython(const QString& destino, const QString& miembros)
{
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"),
                           QStringLiteral("import zipfile,sys,os\n"
                                          "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n") +
                               miembros + QStringLiteral("\nz.close()"),
                           destino}) != 0)
        return {};
    QFile f(destino);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A poll of TIENDA01 over `paquetes` whose local folder is a disk of 64 KB: nothing imported,
// every package left on the server (no DELE), each of `sinEspacio` said as no room, none as a
// damaged package, and the folder left empty.
void sondeoSinEspacio(const paquetes::Sitios& sitios, const QList<FtpQueSeCorta::Paquete>& paquetes,
                      int segundos, const QStringList& sinEspacio)
{
    const TiemposRedRestaurados restaurar;
    TParametrosEnvio parametros;
    SondeoTienda01 sondeo(parametros, sitios, segundos, paquetes);
    ASSERT_TRUE(sondeo.srv.ok());
    testsupport::DiscoPequeno disco(CarpetaPaquetesFTP(), 64);
    if (!disco.ok())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(sondeo.dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, paquetes.size()) << diario.toStdString();
    const QString linea = QStringLiteral(": No hay espacio en %1: el paquete queda en el servidor.")
                              .arg(QDir::toNativeSeparators(CarpetaPaquetesFTP()));
    for (const QString& p : sinEspacio)
        EXPECT_TRUE(diario.contains("paquete " + p + linea)) << p.toStdString() << diario.toStdString();
    EXPECT_FALSE(diario.contains("dañado")) << diario.toStdString();
    for (const FtpQueSeCorta::Paquete& p : paquetes)
        EXPECT_FALSE(sondeo.srv.ordenes().contains("DELE " + QString::fromUtf8(p.nombre)));
    EXPECT_EQ(QDir(CarpetaPaquetesFTP()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace

// One package too big to download, one small that is a megabyte once unpacked.
TEST(ComprobacionFTP, AFullLocalDiskLeavesThePackageOnTheServer)
{
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    QByteArray grande(200 * 1024, '\0');
    for (qsizetype i = 0; i < grande.size(); ++i)
        grande[i] = char((i * 7919) ^ (i >> 3));
    const QByteArray ceros = zipDePython(datos.filePath("Ceros.zip"),
                                         QStringLiteral("z.writestr('Cabeceras_Ticket.QV', bytes(1<<20))"));
    ASSERT_FALSE(ceros.isEmpty());
    sondeoSinEspacio(sitios,
                     {{"Grande.zip", grande, FtpQueSeCorta::Corte::Ninguno},
                      {"Ceros.zip", ceros, FtpQueSeCorta::Corte::Ninguno}},
                     2, {QStringLiteral("Grande.zip"), QStringLiteral("Ceros.zip")});
}

// The first package's tables wait unpacked for its import, and the second one's download takes
// the rest of the local folder: its unpacking finds no room.
TEST(ComprobacionFTP, AFolderFilledByTheTablesOfAPackageWaitingForItsImportLeavesTheNextOneOnTheServer)
{
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    // 11 pages once unpacked, beside its own page; then 5 pages of bytes that do not compress.
    const QByteArray grande = zipDePython(datos.filePath("Grande.zip"),
                                          QStringLiteral("z.writestr('Totales_Ticket.QV', b'x')\n"
                                                         "z.writestr('Cabeceras_Ticket.QV', bytes(44*1024))\n"
                                                         "z.writestr('Lineas_Ticket.QV', b'x')"));
    const QByteArray relleno = zipDePython(
        datos.filePath("Relleno.zip"),
        QStringLiteral(
            "z.writestr(zipfile.ZipInfo('Relleno.bin'), os.urandom(16*1024), zipfile.ZIP_STORED)"));
    ASSERT_FALSE(grande.isEmpty() || relleno.isEmpty());
    sondeoSinEspacio(sitios,
                     {{"Grande.zip", grande, FtpQueSeCorta::Corte::Ninguno},
                      {"Relleno.zip", relleno, FtpQueSeCorta::Corte::Ninguno}},
                     5, {QStringLiteral("Relleno.zip")});
}

namespace {

// `zip` rewritten by python's zipfile: the members of `fuera` left out, the code `cambio` run on
// the bytes `b` of each member `n`, and the archive padded with a comment to `tamano` bytes (0:
// as it comes). Its bytes.
QByteArray rehacerZip(const QString& zip, const QString& destino, const QString& cambio, qint64 tamano = 0)
{
    const QString guion = QStringLiteral("import zipfile,sys\n"
                                         "src,dst,tam=sys.argv[1],sys.argv[2],int(sys.argv[3])\n"
                                         "z=zipfile.ZipFile(src)\n"
                                         "o=zipfile.ZipFile(dst,'w',zipfile.ZIP_DEFLATED)\n"
                                         "for i in z.infolist():\n"
                                         "  n=i.filename; b=z.read(n)\n"
                                         "%1\n"
                                         "  o.writestr(n,b)\n"
                                         "o.close()\n"
                                         "import os\n"
                                         "if tam:\n"
                                         "  falta=tam-os.path.getsize(dst)\n"
                                         "  assert 0<=falta<65535, falta\n"
                                         "  o=zipfile.ZipFile(dst,'a'); o.comment=b'x'*falta; o.close()\n"
                                         "  assert os.path.getsize(dst)==tam\n")
                              .arg(cambio);
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), guion, zip, destino, QString::number(tamano)}) != 0)
        return {};
    QFile f(destino);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A store with one package name (no date suffix) and a server that refuses DELE: each package of
// that name is imported once, and a new one of the same size and time is not taken for the old
// one; each keeps its own copy in PROCESADOS. A PROCESADOS that refuses the copy is told as that step,
// and the package stays.
TEST(ComprobacionFTP, ASameNamePackageOfEqualSizeWhileTheFirstStaysIsImportedAndArchivedApart)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QByteArray a = paqueteDelDia(parametros, sitios, datos.filePath("a.zip"), -2);
    const QByteArray b = paqueteDelDia(parametros, sitios, datos.filePath("b.zip"), -1);
    const qint64 tamano = std::max(a.size(), b.size()) + 40;
    const QByteArray a2 = rehacerZip(datos.filePath("a.zip"), datos.filePath("a2.zip"), "  pass", tamano);
    const QByteArray b2 = rehacerZip(datos.filePath("b.zip"), datos.filePath("b2.zip"), "  pass", tamano);
    ASSERT_EQ(a2.size(), b2.size());
    ASSERT_NE(a2, b2);

    FtpServer srv(FtpServer::Mode::User, true, "cmds_denied=DELE\n");
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    const QString envio = tienda + "/Envio.zip";
    const auto poner = [&](const QByteArray& bytes, const QDateTime& cuando) {
        QFile::remove(envio);
        QFile f(envio);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(cuando, QFileDevice::FileModificationTime);
        f.close();
        QFile::setPermissions(envio,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
    };
    const QDateTime minuto(QDate(2026, 12, 10), QTime(21, 30, 5), Qt::UTC);
    poner(a2, minuto);
    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    apuntarAlServidor(parametros, sitios, srv);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);

    TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 1) << diario.toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes + 12);
    EXPECT_TRUE(diario.contains(
        "Comprobación FTP terminada: 1 paquete importado (queda en el servidor), 0 pendientes."))
        << diario.toStdString();
    EXPECT_EQ(ficheros(tienda + "/PROCESADOS"), QStringList{"Envio.zip.PROCESADO"});

    // The same bytes: fetched and compared, not imported nor archived again.
    QFile::remove(FicheroDiario());
    r = ComprobarFTPCarpetas(dt.Contexto);
    diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    EXPECT_EQ(r.SiguenEnServidor, 1) << diario.toStdString();
    EXPECT_TRUE(
        diario.contains("paquete Envio.zip: ya importado; sigue en el servidor. No se ha podido borrar "
                        "el paquete del servidor: 550"))
        << diario.toStdString();
    EXPECT_EQ(ficheros(tienda + "/PROCESADOS"), QStringList{"Envio.zip.PROCESADO"});

    // The next day's package under that name, of the same size and the same time to the second:
    // only its bytes tell it from the first.
    poner(b2, minuto);
    QFile::remove(FicheroDiario());
    r = ComprobarFTPCarpetas(dt.Contexto);
    diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 1) << diario.toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes + 24) << diario.toStdString();
    const QStringList copias = ficheros(tienda + "/PROCESADOS");
    ASSERT_EQ(copias.size(), 2) << copias.join(' ').toStdString();
    QFile primera(tienda + "/PROCESADOS/Envio.zip.PROCESADO");
    ASSERT_TRUE(primera.open(QIODevice::ReadOnly));
    EXPECT_EQ(primera.readAll(), a2); // the earlier copy is kept as it was
    const QString otra = copias[0] == "Envio.zip.PROCESADO" ? copias[1] : copias[0];
    EXPECT_TRUE(QRegularExpression("^Envio\\.zip_\\d{8}-\\d{6}\\.PROCESADO$").match(otra).hasMatch())
        << otra.toStdString();
    QFile copia(tienda + "/PROCESADOS/" + otra);
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    EXPECT_EQ(copia.readAll(), b2);
}

TEST(ComprobacionFTP, AProcesadosThatRefusesTheCopyIsToldAsThatStepAndThePackageStays)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QByteArray a = paqueteDelDia(parametros, sitios, datos.filePath("A.zip"), -3);
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    srv.makeFolder(QStringLiteral("TIENDA01/PROCESADOS"), false);
    ASSERT_TRUE(sondeoprueba::dejarPaquete(tienda, datos.filePath("A.zip"), "A.zip"));
    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    apuntarAlServidor(parametros, sitios, srv);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
    for (int vuelta = 1; vuelta <= 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        QFile::remove(FicheroDiario());
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        const QString diario = leer(FicheroDiario());
        EXPECT_EQ(r.Importados, vuelta == 1 ? 1 : 0) << diario.toStdString();
        EXPECT_TRUE(
            diario.contains("No se ha podido copiar el paquete en PROCESADOS: 553 Could not create file."))
            << diario.toStdString();
        EXPECT_FALSE(diario.contains("borrar")) << diario.toStdString();
        EXPECT_EQ(ficheros(tienda), QStringList{"A.zip"}) << diario.toStdString();
        EXPECT_EQ(r.Fallos.size(), 1) << r.Fallos.join('\n').toStdString();
        EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes + 12);
    }
}

// A package leaves the store folder only once this poll has seen its copy in PROCESADOS: a row
// of the memory that says its copy is up while the folder lacks it sends the copy again first;
// an upload the server said it kept but does not list leaves the package where it is.
TEST(ComprobacionFTP, APackageLeavesTheServerOnlyOnceThisPollSawItsCopy)
{
    TParametrosEnvio parametros;
    const TiemposRedRestaurados restaurar;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QByteArray a = paqueteDelDia(parametros, sitios, datos.filePath("A.zip"), -3);
    const QString memorizados = QStringLiteral("SELECT COUNT(*) FROM PAQUETESFTPRECIBIDOS");
    {
        SCOPED_TRACE("the memory says archived, PROCESADOS lacks the copy");
        FtpServer srv(FtpServer::Mode::User);
        ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
        const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
        srv.makeFolder(QStringLiteral("TIENDA01/PROCESADOS"));
        ASSERT_TRUE(sondeoprueba::dejarPaquete(tienda, datos.filePath("A.zip"), "A.zip"));
        {
            // What a history restored from a backup newer than the server's folders says.
            TSitioPrueba previo;
            TMemoriaPaquetesFTP memoria(previo.Avisos);
            memoria.Abrir(sitios.central.historico, previo.Conexiones.UsuarioBD, previo.Conexiones.ClaveBD);
            const auto toma = memoria.Tomar(QStringLiteral("/TIENDA01"), QStringLiteral("A.zip"));
            ASSERT_TRUE(toma);
            TPaqueteRecordado r;
            r.tamano = a.size();
            r.huella = HuellaFichero(datos.filePath("A.zip"));
            r.archivado = true;
            r.nombreArchivado = QStringLiteral("A.zip.PROCESADO");
            toma->Recordar(r);
        }
        testsupport::ProgramHome home;
        escribirCarpetas({QStringLiteral("TIENDA01")});
        apuntarAlServidor(parametros, sitios, srv);
        TSitioPrueba dt{parametros};
        dt.Conexiones.Desatendido = true;
        const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        const QString diario = leer(FicheroDiario());
        EXPECT_TRUE(diario.contains("paquete A.zip: ya importado; ahora se ha borrado del servidor."))
            << diario.toStdString();
        EXPECT_EQ(r.YaRecibidos, 1) << diario.toStdString();
        EXPECT_EQ(ficheros(tienda), QStringList());
        ASSERT_EQ(ficheros(tienda + "/PROCESADOS"), QStringList{"A.zip.PROCESADO"});
        QFile copia(tienda + "/PROCESADOS/A.zip.PROCESADO");
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
        EXPECT_EQ(copia.readAll(), a);
        EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes); // not imported again
        EXPECT_EQ(entero(sitios.central.historico, memorizados), 0);
    }
    {
        SCOPED_TRACE("the upload is answered, its copy never listed");
        SondeoTienda01 sondeo(parametros, sitios, 5, {{"B.zip", a, FtpQueSeCorta::Corte::Ninguno}});
        ASSERT_TRUE(sondeo.srv.ok());
        sondeo.srv.pierdeSubidas = true;
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(sondeo.dt.Contexto);
        const QString diario = leer(FicheroDiario());
        const QStringList ordenes = sondeo.srv.ordenes();
        EXPECT_TRUE(ordenes.filter(QRegularExpression("^STOR ")).size() >= 1)
            << ordenes.join('\n').toStdString();
        EXPECT_FALSE(ordenes.contains("DELE B.zip")) << ordenes.join('\n').toStdString();
        EXPECT_TRUE(diario.contains("No se ha podido copiar el paquete en PROCESADOS: la copia no aparece en "
                                    "/TIENDA01/PROCESADOS"))
            << diario.toStdString();
        EXPECT_EQ(r.Importados, 1) << diario.toStdString(); // imported, and still on the server
    }
}

// The memory's table cannot be read: the poll says once, with the table and the reason, that it
// cannot run safely, and fetches nothing.
TEST(ComprobacionFTP, AMemoryThatCannotBeReadStopsThePollBeforeAnyPackage)
{
    TParametrosEnvio parametros;
    const TiemposRedRestaurados restaurar;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QByteArray a = paqueteDelDia(parametros, sitios, datos.filePath("A.zip"), -4);
    {
        fb::Database h;
        h.attach(sitios.central.historico);
        h.executeImmediate(QStringLiteral("RECREATE TABLE PAQUETESFTPRECIBIDOS (OTRA INTEGER)"));
        h.detach();
    }
    SondeoTienda01 sondeo(parametros, sitios, 2, {{"A.zip", a, FtpQueSeCorta::Corte::Ninguno}});
    ASSERT_TRUE(sondeo.srv.ok());
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(sondeo.dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(
        diario.count("no se puede comprobar con seguridad. No se puede usar la tabla PAQUETESFTPRECIBIDOS "
                     "de la base de datos " +
                     sitios.central.historico),
        1)
        << diario.toStdString();
    // The engine's words on a line of their own.
    EXPECT_TRUE(diario.contains("(los paquetes recibidos por FTP): / ")) << diario.toStdString();
    EXPECT_EQ(r.Fallos.size(), 1) << r.Fallos.join('\n').toStdString();
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    EXPECT_TRUE(sondeo.srv.ordenes().filter("RETR").isEmpty())
        << sondeo.srv.ordenes().join('\n').toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes);
}

// The memory refuses every change (a trigger raising an exception) while the server refuses
// DELE: said once a poll in Spanish with the engine's words; the package is imported once, and
// its copy in PROCESADOS is never made again.
TEST(ComprobacionFTP, AMemoryThatCannotBeWrittenAddsNoSecondCopy)
{
    TParametrosEnvio parametros;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QByteArray a = paqueteDelDia(parametros, sitios, datos.filePath("A.zip"), -3);
    {
        TSitioPrueba previo;
        TMemoriaPaquetesFTP memoria(previo.Avisos);
        memoria.Abrir(sitios.central.historico, previo.Conexiones.UsuarioBD, previo.Conexiones.ClaveBD);
    }
    {
        fb::Database h;
        h.attach(sitios.central.historico);
        h.executeImmediate(QStringLiteral("CREATE EXCEPTION EXMEMORIAPRUEBA 'memoria de prueba cerrada'"));
        h.executeImmediate(QStringLiteral("CREATE TRIGGER TRMEMORIAPRUEBA FOR PAQUETESFTPRECIBIDOS BEFORE "
                                          "UPDATE OR DELETE AS BEGIN EXCEPTION EXMEMORIAPRUEBA; END"));
        h.detach();
    }
    FtpServer srv(FtpServer::Mode::User, true, "cmds_denied=DELE\n");
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString tienda = srv.makeFolder(QStringLiteral("TIENDA01"));
    ASSERT_TRUE(sondeoprueba::dejarPaquete(tienda, datos.filePath("A.zip"), "A.zip"));
    testsupport::ProgramHome home;
    escribirCarpetas({QStringLiteral("TIENDA01")});
    apuntarAlServidor(parametros, sitios, srv);
    TSitioPrueba dt{parametros};
    dt.Conexiones.Desatendido = true;
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
    for (int vuelta = 1; vuelta <= 3; ++vuelta) {
        SCOPED_TRACE(vuelta);
        QFile::remove(FicheroDiario());
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
        const QString diario = leer(FicheroDiario());
        EXPECT_EQ(diario.count("No se puede usar la tabla PAQUETESFTPRECIBIDOS"), 1) << diario.toStdString();
        EXPECT_TRUE(diario.contains("(los paquetes recibidos por FTP): / ")) << diario.toStdString();
        EXPECT_TRUE(diario.contains("memoria de prueba cerrada")) << diario.toStdString();
        EXPECT_EQ(r.Importados, vuelta == 1 ? 1 : 0) << diario.toStdString();
        EXPECT_EQ(r.YaRecibidos, vuelta == 1 ? 0 : 1) << diario.toStdString();
        EXPECT_EQ(ficheros(tienda + "/PROCESADOS"), QStringList{"A.zip.PROCESADO"}) << diario.toStdString();
        EXPECT_EQ(ficheros(tienda), QStringList{"A.zip"});
        EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes + 12);
    }
}

// One NUL byte between the rows of the headers file, in a small file and in one read from the
// disk a piece at a time: refused, named, left on the server; nothing of it is imported. A
// headers file that lost a row cleanly is caught by the totals' count.
TEST(ComprobacionFTP, APackageWithANulInItsHeadersOrFewerTicketsThanItsTotalsStaysOnTheServer)
{
    TParametrosEnvio parametros;
    const TiemposRedRestaurados restaurar;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    paqueteDelDia(parametros, sitios, datos.filePath("dia.zip"), -1);
    const QString cabeceras = "  if n.upper()=='CABECERAS_TICKET.QV':\n";
    const QByteArray nulPequeno = rehacerZip(
        datos.filePath("dia.zip"), datos.filePath("p.zip"),
        cabeceras + "    i=b.index(b'<ROW ',b.index(b'<ROW ')+1); b=b[:i]+b'\\0'+b[i:]");
    // Blanks between the rows make it large; the NUL lies in a late piece.
    const QByteArray nulGrande = rehacerZip(
        datos.filePath("dia.zip"), datos.filePath("g.zip"),
        cabeceras +
            "    b=b.replace(b'<ROW ', b' '*300000+b'<ROW '); i=b.rindex(b'<ROW '); "
            "b=b[:i]+b'\\0'+b[i:]");
    const QByteArray menos = rehacerZip(
        datos.filePath("dia.zip"), datos.filePath("m.zip"),
        cabeceras + "    i=b.index(b'<ROW '); j=b.index(b'<ROW ',i+1); b=b[:i]+b[j:]");
    ASSERT_FALSE(nulPequeno.isEmpty());
    ASSERT_GT(nulGrande.size(), 0);
    ASSERT_FALSE(menos.isEmpty());
    using Corte = FtpQueSeCorta::Corte;
    SondeoTienda01 sondeo(parametros, sitios, 5,
                          {{"NulPequeno.zip", nulPequeno, Corte::Ninguno},
                           {"NulGrande.zip", nulGrande, Corte::Ninguno},
                           {"Menos.zip", menos, Corte::Ninguno}});
    ASSERT_TRUE(sondeo.srv.ok());
    TSitioPrueba& dt = sondeo.dt;
    const FtpQueSeCorta& srv = sondeo.srv;
    const qint64 antes = paquetes::ticketsEn(sitios.central.historico);
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, 3) << diario.toStdString();
    EXPECT_EQ(paquetes::ticketsEn(sitios.central.historico), antes) << diario.toStdString();
    for (const char* p : {"NulPequeno.zip", "NulGrande.zip", "Menos.zip"}) {
        EXPECT_FALSE(srv.ordenes().contains(QStringLiteral("DELE ") + p)) << p;
        EXPECT_TRUE(diario.contains(
            QStringLiteral("paquete %1: no se ha importado del todo; queda en el servidor").arg(p)))
            << p << diario.toStdString();
    }
    EXPECT_EQ(diario.count("Cabeceras_Ticket.QV\" no es válido"), 2) << diario.toStdString();
    EXPECT_TRUE(diario.contains("Totales_Ticket.QV dice 12 tickets y Cabeceras_Ticket.QV trae 11"))
        << diario.toStdString();
}

// The database refuses every ticket's lines (a column too short for them): the import names
// no repeat and no missing customer for what it left out, so the package stays on the server
// for the next poll instead of passing for imported.
TEST(ComprobacionFTP, APackageWhoseRowsTheDatabaseRefusedStaysOnTheServer)
{
    TParametrosEnvio parametros;
    const TiemposRedRestaurados restaurar;
    QTemporaryDir datos;
    const paquetes::Sitios sitios = paquetes::crearSitios(datos.path());
    const QByteArray a = paqueteDelDia(parametros, sitios, datos.filePath("A.zip"), -2);
    ASSERT_FALSE(a.isEmpty());
    {
        fb::Database db;
        db.attach(sitios.central.historico);
        db.executeImmediate("ALTER TABLE HISTORICOLINEASTICKET DROP NOMBREARTICULO");
        db.executeImmediate("ALTER TABLE HISTORICOLINEASTICKET ADD NOMBREARTICULO VARCHAR(3)");
        db.detach();
    }
    SondeoTienda01 sondeo(parametros, sitios, 5, {{"A.zip", a, FtpQueSeCorta::Corte::Ninguno}});
    ASSERT_TRUE(sondeo.srv.ok());
    TSitioPrueba& dt = sondeo.dt;
    const FtpQueSeCorta& srv = sondeo.srv;
    const TResumenComprobacionFTP r = ComprobarFTPCarpetas(dt.Contexto);
    const QString diario = leer(FicheroDiario());
    EXPECT_EQ(r.Importados, 0) << diario.toStdString();
    EXPECT_EQ(r.Pendientes, 1) << diario.toStdString();
    EXPECT_FALSE(srv.ordenes().contains("DELE A.zip")) << srv.ordenes().join('\n').toStdString();
    EXPECT_TRUE(diario.contains("La base de datos rechazó una fila de la tabla HISTORICOLINEASTICKET"))
        << diario.toStdString();
    EXPECT_EQ(r.Fallos.filter("paquete A.zip: no se ha importado del todo; queda en el servidor").size(), 1)
        << r.Fallos.join('\n').toStdString();
    EXPECT_EQ(ficheros(CarpetaPaquetesFTP()), QStringList()) << diario.toStdString();
}

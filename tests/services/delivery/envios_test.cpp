// links: tramexa_services_deliverywindows tramexa_services_progresozip
#include "NetServers.h"
#include "TestSupport.h"
#include "services/settings/ConfiguracionEMail.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ParametrosEnvio.h"
#include "services/settings/VariosTablas.h"
#include "services/delivery/VariosEnvios.h"
#include "platform/ini/IniFile.h"
#include "platform/net/FtpCliente.h"
#include "platform/net/MensajeMime.h"
#include "platform/sys/Sistema.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace testsupport;
using dialogos_prueba::GuionDialogos;

namespace {

// Writes `datos` to `ruta`, replacing any existing file. ASSERT_TRUE in a void helper returns only
// from this helper, so a failed open still lets the calling test run on to its own checks.
void escribir(const QString& ruta, const QByteArray& datos)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(datos);
}

// Gives an empty array when the file cannot be opened, so a file that was never uploaded shows up
// as a mismatch in the caller's EXPECT_EQ rather than as an error here.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets its own program home, where the ini files and the package live. It also gets a
// GuionDialogos that records every dialog, which is how the tests check that errors reach the
// caller without a box. `parametros` is what the folder upload reads its server address from.
class Envios : public ::testing::Test {
protected:
    ProgramHome home;
    GuionDialogos guion;
    TParametrosEnvio parametros;

    // Sets the process-wide default network times for every test. TearDown puts back a
    // default-constructed value and clears the default CA file, so a test that changes either one
    // does not leak into the next.
    void SetUp() override { net::tiemposRedPorDefecto() = {3, 5}; }
    void TearDown() override
    {
        net::tiemposRedPorDefecto() = {};
        net::ficheroCAPorDefecto().clear();
    }

    // Writes each pair as key CarpetaN under section Conexion of Envio_TPV.ini and points the
    // upload at the local port. The numbers are the N of the keys, so a missing number leaves a
    // gap in the folder list: {0,1,2,3,5} has no Carpeta4.
    void carpetas(int puerto, const QList<QPair<int, QString>>& claves)
    {
        ini::IniFile f(home.file(QStringLiteral("Envio_TPV.ini")));
        for (const auto& [n, valor] : claves)
            f.writeString(QStringLiteral("Conexion"), QStringLiteral("Carpeta%1").arg(n), valor);
        f.save();
        parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(puerto);
    }

    // Always writes under the name Articulos_y_Precios.zip, replacing the previous package. The
    // uploads keep that name on the server, and the tests look for it there.
    QString paquete(const QByteArray& datos = "PK paquete")
    {
        const QString ruta = home.file(QStringLiteral("Articulos_y_Precios.zip"));
        escribir(ruta, datos);
        return ruta;
    }
};

} // namespace

// What the client itself says when it cannot get a session with those credentials.
QString errorDeSesion(const QString& direccion, const QString& usuario, const QString& clave)
{
    // Opens a session with the client alone, splitting the address the same way the tests give it.
    // The message of the ErrorRed it throws is the reference the upload's errors are compared
    // with.
    net::CuentaFtp cuenta;
    SepararServidorFTP(direccion, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = usuario;
    cuenta.clave = clave;
    try {
        net::FtpCliente(cuenta).comprobarCarpeta(QString());
    } catch (const net::ErrorRed& e) {
        return e.message();
    }
    // Empty when the session and the folder check succeed.
    return QString();
}

TEST_F(Envios, UploadToOneFolderAndItsFailures)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    const QString t1 = srv.makeFolder(QStringLiteral("TIENDA01"));
    const QString fichero = paquete();
    const QString direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());

    // Empty user and password; the test server accepts them.
    EnviarFicheroFTP(fichero, {}, {}, direccion, QStringLiteral("TIENDA01"));
    EXPECT_EQ(leer(t1 + QStringLiteral("/Articulos_y_Precios.zip")), QByteArray("PK paquete"));
    // A store folder the server has not got yet is made, as the poll makes it.
    EnviarFicheroFTP(fichero, {}, {}, direccion, QStringLiteral("TIENDA01/NUEVA/CAJA"));
    EXPECT_EQ(leer(t1 + QStringLiteral("/NUEVA/CAJA/Articulos_y_Precios.zip")), QByteArray("PK paquete"));

    // Where it cannot be made (the server's root is not writable) the server's reply says why.
    try {
        EnviarFicheroFTP(fichero, {}, {}, direccion, QStringLiteral("NO_EXISTE"));
        ADD_FAILURE() << "a missing folder took the file";
    } catch (const net::ErrorRed& e) {
        // The error is exactly two lines. The first names the folder and the server; the second
        // carries the server's reply, here a 550.
        const QStringList lineas = e.message().split(u'\n');
        ASSERT_EQ(lineas.size(), 2) << e.message().toStdString();
        EXPECT_EQ(lineas[0],
                  QStringLiteral("No se ha podido crear la carpeta NO_EXISTE en el servidor ") + direccion);
        EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("Respuesta del servidor: 550 ")))
            << e.message().toStdString();
    }
    // A dead server: the client's own text, once.
    const QString muerto = QStringLiteral("127.0.0.1:%1").arg(freePort());
    try {
        EnviarFicheroFTP(fichero, {}, {}, muerto, QStringLiteral("TIENDA01"));
        ADD_FAILURE() << "a dead server took the file";
    } catch (const net::ErrorRed& e) {
        // The upload passes on the client's own connect error unchanged. The count below makes
        // sure the connect phrase appears once, so no second title is wrapped around it.
        EXPECT_EQ(e.message(), errorDeSesion(muerto, {}, {}));
        EXPECT_TRUE(
            e.message().startsWith(QStringLiteral("No se ha podido conectar con el servidor ") + muerto))
            << e.message().toStdString();
        EXPECT_EQ(e.message().count(QStringLiteral("No se ha podido conectar")), 1);
    }
    // None of the failures above opened a dialog; they reached the test only as exceptions.
    EXPECT_TRUE(guion.mostrados().empty());
}

// A server that refuses the session in its own words ("500 OOPS ..." of a misconfigured
// vsftpd): the upload's error is the client's, with that reply, and no second title.
TEST_F(Envios, ARefusalAtLoginKeepsTheServersWords)
{
    // The peer greets with this refusal line. The upload must fail with the very message the bare
    // client gives for the same address.
    ScriptedPeer peer("500 OOPS: vsftpd: refusing to run with writable root inside chroot()", {});
    ASSERT_TRUE(peer.ok());
    const QString direccion = QStringLiteral("127.0.0.1:%1").arg(peer.port());
    try {
        EnviarFicheroFTP(paquete(), {}, {}, direccion, QStringLiteral("T0"));
        ADD_FAILURE() << "the upload went through";
    } catch (const net::ErrorRed& e) {
        EXPECT_EQ(e.message(), errorDeSesion(direccion, {}, {}));
        // At most one occurrence of the connect phrase: the refusal is not reported twice.
        EXPECT_LE(e.message().count(QStringLiteral("No se ha podido conectar")), 1);
    }
}

TEST_F(Envios, AnUploadClearsOnlyOurOwnLeftOversOlderThanADay)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    const QString t1 = srv.makeFolder(QStringLiteral("TIENDA01"));
    // Named like the client's temporary files but stamped long ago, so it is older than a day and
    // is the only leftover the upload may delete.
    const QString viejo = QStringLiteral(".Articulos_y_Precios.zip.20200101000000-0badcafe.part");
    // A temporary name made now by the client itself, so it is under a day old and must survive
    // the upload.
    const QString joven = net::FtpCliente::nombreTemporal(QStringLiteral("Articulos_y_Precios.zip"));
    // Names the client's temporary-name pattern does not produce: a plain `.part` file and an
    // unrelated file. They stay whatever their age.
    const QStringList ajenos{QStringLiteral(".Articulos_y_Precios.zip.part"), QStringLiteral("notas.txt")};
    for (const QString& n : QStringList{viejo, joven} + ajenos)
        escribir(t1 + QLatin1Char('/') + n, "resto");
    const QString fichero = paquete();
    EnviarFicheroFTP(fichero, {}, {}, QStringLiteral("127.0.0.1:%1").arg(srv.port()),
                     QStringLiteral("TIENDA01"));
    EXPECT_EQ(leer(t1 + QStringLiteral("/Articulos_y_Precios.zip")), QByteArray("PK paquete"));
    // QDir::Hidden is needed because every leftover starts with a dot; without it they would be
    // missing from the list whether deleted or not.
    QStringList quedan = QDir(t1).entryList(QDir::Files | QDir::Hidden);
    quedan.sort();
    QStringList esperado = QStringList{QStringLiteral("Articulos_y_Precios.zip"), joven} + ajenos;
    esperado.sort();
    // After the upload the folder holds the new package plus everything except `viejo`.
    EXPECT_EQ(quedan, esperado);
}

TEST_F(Envios, ARefusedLoginGivesTheServersReplyOnASecondLine)
{
    net::tiemposRedPorDefecto() = {20, 20}; // the login phase counts as connecting; vsftpd delays refusals
    // User mode makes the server check a real login; srv.user() is the account that exists there.
    FtpServer srv(FtpServer::Mode::User);
    ASSERT_TRUE(srv.ok()) << srv.log().toStdString();
    const QString direccion = QStringLiteral("127.0.0.1:%1").arg(srv.port());
    try {
        // A wrong password for a real user is refused at login, before any folder is touched.
        EnviarFicheroFTP(paquete(), srv.user(), QStringLiteral("mala"), direccion, QString());
        ADD_FAILURE() << "a wrong password logged in";
    } catch (const net::ErrorRed& e) {
        const QStringList lineas = e.message().split(u'\n');
        // The refusal gives two lines: the first names the server, the second quotes the 530
        // reply. The error's code is printed if the count is wrong.
        ASSERT_EQ(lineas.size(), 2) << e.message().toStdString() << " code " << e.codigo();
        EXPECT_TRUE(lineas[0].contains(direccion)) << e.message().toStdString();
        EXPECT_TRUE(lineas[1].startsWith(QStringLiteral("Respuesta del servidor: 530 ")))
            << e.message().toStdString();
        // Same text the bare client gives for these credentials.
        EXPECT_EQ(e.message(), errorDeSesion(direccion, srv.user(), QStringLiteral("mala")));
    }
}

TEST_F(Envios, StoreFolderWalkStopsAtGapAndSkipsProcesados)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    QStringList locales;
    for (const char* c : {"T0", "PROCESADOS", "procesados", "T2", "T4"})
        locales << srv.makeFolder(QLatin1String(c));
    // Keys 0, 1, 2, 3 and 5. The walk stops at the missing Carpeta4, so T4 is never reached.
    // PROCESADOS is skipped, but lower-case "procesados" gets the file, as `esperado` shows.
    carpetas(srv.port(), {{0, "T0"}, {1, "PROCESADOS"}, {2, "procesados"}, {3, "T2"}, {5, "T4"}});
    // The list starts non-empty; it must come back empty, so the function clears it before
    // walking.
    QStringList fallos{QStringLiteral("antes")};
    // True only when no folder failed.
    EXPECT_TRUE(EnviarFicheroCarpetasFTP(parametros, paquete(), &fallos));
    EXPECT_TRUE(fallos.isEmpty());
    const bool esperado[] = {true, false, true, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(QFile::exists(locales[i] + QStringLiteral("/Articulos_y_Precios.zip")), esperado[i]) << i;
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Envios, RefusedFolderInTheMiddleIsReportedAndTheRestStillGetTheFile)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    const QString t0 = srv.makeFolder(QStringLiteral("T0"));
    // A folder the server will not let the client write into, placed between two that work.
    srv.makeFolder(QStringLiteral("CERRADA"), /*writable=*/false);
    const QString t2 = srv.makeFolder(QStringLiteral("T2"));
    carpetas(srv.port(), {{0, "T0"}, {1, "CERRADA"}, {2, "T2"}});
    QStringList fallos;
    // False because one folder failed, yet the walk goes on past it to T2.
    EXPECT_FALSE(EnviarFicheroCarpetasFTP(parametros, paquete(), &fallos));
    EXPECT_TRUE(QFile::exists(t0 + QStringLiteral("/Articulos_y_Precios.zip")));
    EXPECT_TRUE(QFile::exists(t2 + QStringLiteral("/Articulos_y_Precios.zip")));
    ASSERT_EQ(fallos.size(), 1);
    // Each failure entry is "folder: message", with the server's 553 reply inside the message.
    EXPECT_TRUE(fallos[0].startsWith(QStringLiteral("CERRADA: "))) << fallos[0].toStdString();
    EXPECT_TRUE(fallos[0].contains(QStringLiteral("Respuesta del servidor: 553 ")))
        << fallos[0].toStdString();
    EXPECT_TRUE(guion.mostrados().empty()); // the caller tells the user
}

// The store has not fetched the last package yet: it stays as it is, and that folder fails,
// so the export's date does not move on and the next package still holds those rows.
TEST_F(Envios, AnUnfetchedPackageIsNotReplaced)
{
    FtpServer srv;
    ASSERT_TRUE(srv.ok());
    const QString t0 = srv.makeFolder(QStringLiteral("T0"));
    const QString t1 = srv.makeFolder(QStringLiteral("T1"));
    const QString tiendas = srv.makeFolder(QStringLiteral("Tiendas"));
    // T0 already holds a package of the same name that the store has not fetched.
    escribir(t0 + QStringLiteral("/Articulos_y_Precios.zip"), "sin recoger");
    // A package of another name does not block T1.
    escribir(t1 + QStringLiteral("/Clientes.zip"), "otro paquete");
    carpetas(srv.port(), {{0, "T0"}, {1, "T1"}, {2, "Tiendas/T2"}});
    QStringList fallos;
    // False because T0 fails, although T1 and Tiendas/T2 both get the new package.
    EXPECT_FALSE(EnviarFicheroCarpetasFTP(parametros, paquete(), &fallos));
    EXPECT_EQ(leer(t0 + QStringLiteral("/Articulos_y_Precios.zip")), QByteArray("sin recoger"));
    EXPECT_EQ(leer(t1 + QStringLiteral("/Articulos_y_Precios.zip")), QByteArray("PK paquete"));
    EXPECT_EQ(leer(tiendas + QStringLiteral("/T2/Articulos_y_Precios.zip")), QByteArray("PK paquete"));
    // Exactly one failure: T0, with the text TextoPaqueteSinRecoger builds for that folder and
    // file name.
    EXPECT_EQ(
        fallos,
        QStringList{QStringLiteral("T0: ") +
                    TextoPaqueteSinRecoger(QStringLiteral("T0"), QStringLiteral("Articulos_y_Precios.zip"))});
    EXPECT_TRUE(fallos[0].contains(QStringLiteral("aún no ha recogido")));
}

TEST_F(Envios, DeadServerFailsEveryFolderWithOneAttempt)
{
    // No server listens on this port, and all three folders point at it.
    carpetas(freePort(), {{0, "T0"}, {1, "T1"}, {2, "T2"}});
    // One scripted answer, ready in case a box appears.
    guion.aceptar();
    QStringList fallos;
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_FALSE(EnviarFicheroCarpetasFTP(parametros, paquete(), &fallos));
    // The whole walk over three folders must end within 5000 ms, and each folder is still reported
    // below with the connect error.
    EXPECT_LT(reloj.elapsed(), 5000);
    ASSERT_EQ(fallos.size(), 3);
    for (const QString& f : fallos)
        EXPECT_TRUE(f.contains(QStringLiteral("No se ha podido conectar con el servidor 127.0.0.1:")))
            << f.toStdString();
}

TEST_F(Envios, PackingReportsItsResultAndUnpackingRestoresTheFiles)
{
    const QString carpeta = home.file(QStringLiteral("XML"));
    QDir().mkpath(carpeta);
    // The DIBAL CSV flag the packing call receives below.
    parametros.Generar_Fichero_CSV_DIBAL = true;
    QStringList esperados;
    for (QStringView t : TablasArticulosZIP) {
        escribir(carpeta + QLatin1Char('/') + t.toString() + QStringLiteral(".QV"),
                 QByteArray("<DATAPACKET/>") + t.toString().toLatin1());
        esperados << t.toString() + QStringLiteral(".QV");
    }
    esperados.sort();
    // A table file not in the list; it must stay out of the archive and on disk.
    escribir(carpeta + QStringLiteral("/CLIENTES.QV"), "<DATAPACKET/>CLIENTES");
    const QString zip = carpeta + QStringLiteral("/Articulos_y_Precios.zip");
    ASSERT_TRUE(ComprimirFicherosTraspaso(zip, false, parametros.Generar_Fichero_CSV_DIBAL));
    QProcess unzip;
    // `unzip -Z1` prints only the entry names, one per line. They are compared unsorted against
    // the sorted list, so the archive must hold them in that order.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zip});
    unzip.waitForFinished();
    EXPECT_EQ(QString::fromLatin1(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), esperados);
    // Packed table files are gone; the customers' one was not part of the package.
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("/ARTICULOS.QV")));
    EXPECT_TRUE(QFile::exists(carpeta + QStringLiteral("/CLIENTES.QV")));

    // Unpacking for someone at the screen shows the progress window and brings the main window
    // back; the FTP poll's unpacking (not visible) does neither.
    struct VentanasMostradas : QObject {
        // Counts Show events of progress windows, whichever object shows them.
        int progreso = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->inherits("TFormProgresoZIP"))
                ++progreso;
            // Returning false lets every event through; the filter only watches.
            return false;
        }
    } mostradas;
    // Installed on the application, so it sees the show of any window, including ones created
    // inside DescomprimirFichero.
    qApp->installEventFilter(&mostradas);
    QMainWindow principal;
    principal.showMinimized();
    // The unpacking with false as its second argument: no progress window, and the main window
    // stays minimized.
    EXPECT_TRUE(DescomprimirFichero(zip, false));
    EXPECT_EQ(mostradas.progreso, 0);
    EXPECT_TRUE(principal.isMinimized());
    QFile::remove(carpeta + QStringLiteral("/DATOSDIBAL.QV"));
    // With the default argument it shows one progress window and brings the minimized main window
    // back.
    EXPECT_TRUE(DescomprimirFichero(zip));
    EXPECT_EQ(mostradas.progreso, 1);
    EXPECT_FALSE(principal.isMinimized());
    qApp->removeEventFilter(&mostradas);
    EXPECT_EQ(leer(carpeta + QStringLiteral("/DATOSDIBAL.QV")), QByteArray("<DATAPACKET/>DATOSDIBAL"));

    // An archive that cannot be written is a failure the caller hears of.
    guion.siempre(mrOk);
    // The folders on this path do not exist, so the archive cannot be written. The call returns
    // false and shows a box, which `siempre(mrOk)` answers however many times it comes.
    EXPECT_FALSE(ComprimirFicherosTraspaso(home.file(QStringLiteral("no/existe/C.zip")), true, false));
    EXPECT_FALSE(guion.mostrados().empty());
}

TEST_F(Envios, EnviarEMailSendsThePackageAtOnce)
{
    // Local SMTP sink that offers STARTTLS.
    SmtpSink sink(SmtpSink::Tls::StartTls);
    ASSERT_TRUE(sink.ok()) << sink.log().toStdString();
    // Makes the client trust the sink's certificate. TearDown clears it again.
    net::ficheroCAPorDefecto() = sink.caFile();
    {
        // Only footers 1 and 3 are set, so the body check below can tell set footers from unset
        // ones.
        ini::IniFile mail(home.file(QStringLiteral("Mail.ini")));
        mail.writeString("Smtp", "ServerName", "127.0.0.1");
        mail.writeString("Smtp", "ServerPort", QString::number(sink.port()));
        mail.writeString("Email", "PersonalEmail", "tienda01@example.com");
        mail.writeString("Email", "NamePersonalEmail", "Tienda Uno");
        mail.writeString("Email", "PieMensaje1", "Pie uno");
        mail.writeString("Email", "PieMensaje3", "Pie tres");
        mail.save();
        ini::IniFile lista(FicheroListaDireccionesEMail());
        // Preset to 5; after the send it must read 2, so EnviarEMail overwrites it.
        lista.writeInteger("Configuracion", "IndiceFiltroQRDefecto", 5);
        lista.save();
    }
    // 5000 bytes, so the attachment can be compared byte for byte after MIME decoding.
    const QString zip = paquete(QByteArray(5000, 'Z'));
    EnviarEMail(parametros.Correo, QStringLiteral("central@example.com"), zip,
                QStringLiteral("Envío tienda 01"), QStringLiteral("texto"));

    // The send stores the address, the attachment path and the text in the address list file.
    ini::IniFile lista(FicheroListaDireccionesEMail());
    EXPECT_EQ(lista.readString("Configuracion", "DireccionEMail"), QStringLiteral("central@example.com"));
    EXPECT_EQ(lista.readString("Configuracion", "NombreArchivo"), zip);
    EXPECT_EQ(lista.readString("Configuracion", "TextoEMail"), QStringLiteral("texto"));
    EXPECT_EQ(lista.readInteger("Configuracion", "IndiceFiltroQRDefecto", 0), 2);

    const QList<QByteArray> recibidos = sink.waitForMessages(1);
    ASSERT_EQ(recibidos.size(), 1);
    const net::MensajeRecibido m = net::analizarMensaje(recibidos[0]);
    EXPECT_EQ(m.asunto.toStdString(), "Envío tienda 01");
    EXPECT_EQ(m.para.toStdString(), "central@example.com");
    EXPECT_TRUE(m.de.contains(QStringLiteral("tienda01@example.com")));
    EXPECT_TRUE(m.acuse.contains(QStringLiteral("tienda01@example.com")));
    EXPECT_EQ(m.organizacion, QStringLiteral("Vorlan7SQL"));
    // When the user name is known, it must not appear in the local part of the Message-ID.
    if (!sys::userName().isEmpty()) {
        EXPECT_FALSE(m.idMensaje.section(QLatin1Char('@'), 0, 0).contains(sys::userName()));
    }
    ASSERT_EQ(m.partes.size(), 2);
    QStringList lineas = m.partes[0].texto.split(QLatin1Char('\n'));
    ASSERT_EQ(lineas.size(), 33); // two empty lines, thirty footers, the final line break
    EXPECT_EQ(lineas[0], QString());
    EXPECT_EQ(lineas[1], QString());
    EXPECT_EQ(lineas[2], QStringLiteral("Pie uno"));
    EXPECT_EQ(lineas[3], QStringLiteral(" "));
    EXPECT_EQ(lineas[4], QStringLiteral("Pie tres"));
    EXPECT_EQ(lineas[31], QStringLiteral(" "));
    EXPECT_TRUE(m.partes[1].adjunto);
    EXPECT_EQ(m.partes[1].nombreFichero, QStringLiteral("Articulos_y_Precios.zip"));
    EXPECT_EQ(m.partes[1].datos, QByteArray(5000, 'Z'));
    EXPECT_TRUE(guion.mostrados().empty());
}

TEST_F(Envios, EnviarEMailFailuresReachTheCaller)
{
    SmtpSink sink(SmtpSink::Tls::StartTls);
    ASSERT_TRUE(sink.ok());
    net::ficheroCAPorDefecto() = sink.caFile();
    const int muerto = freePort();
    // First a dead port, then the live sink with a recipient it refuses.
    for (int puerto : {muerto, sink.port()}) {
        ini::IniFile mail(home.file(QStringLiteral("Mail.ini")));
        mail.writeString("Smtp", "ServerName", "127.0.0.1");
        mail.writeString("Smtp", "ServerPort", QString::number(puerto));
        mail.writeString("Email", "PersonalEmail", "tienda01@example.com");
        mail.save();
        // Clears what the previous round recorded.
        guion.limpiar();
        // A dead server and a refused recipient alike: no box here, the caller says it once.
        const QString destino = puerto == muerto ? QStringLiteral("central@example.com")
                                                 : QStringLiteral("no es una dirección");
        // Both failures come out as ErrorRed, with no dialog.
        EXPECT_THROW(EnviarEMail(parametros.Correo, destino, paquete(), QStringLiteral("x"), QString()),
                     net::ErrorRed)
            << puerto;
        EXPECT_TRUE(guion.mostrados().empty());
    }
    // The refused recipient means nothing was delivered.
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(Envios, EnviarEMailWithoutAddressOpensTheManagerOnly)
{
    // Runs once the event loop turns, which happens inside the modal window EnviarEMail opens, and
    // closes that window.
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    EnviarEMail(parametros.Correo, QString(), paquete(), QStringLiteral("x"), QStringLiteral("y"));
    // Without an address only the manager opened; no send ran, so the list file was never written.
    EXPECT_FALSE(QFile::exists(FicheroListaDireccionesEMail()));
}

TEST(SepararServidorFTP, HostAndPort)
{
    struct Caso {
        const char* direccion;
        const char* host;
        int puerto;
    };
    // Without a port, 21. A numeric port is used as given. Brackets are removed from an IPv6 host.
    // A port that is not a number also gives 21.
    for (const Caso& c :
         {Caso{"ftp.example.com", "ftp.example.com", 21}, Caso{"10.0.0.1:2121", "10.0.0.1", 2121},
          Caso{"[::1]:2100", "::1", 2100}, Caso{"host:abc", "host", 21}}) {
        QString host;
        // Preset to 0, so the 21 in the expected results comes from the function.
        int puerto = 0;
        SepararServidorFTP(QString::fromLatin1(c.direccion), host, puerto);
        EXPECT_EQ(host.toStdString(), c.host);
        EXPECT_EQ(puerto, c.puerto);
    }
}

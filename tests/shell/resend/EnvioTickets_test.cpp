// links: tramexa_sitiodemo tramexa_shell_upgrade tramexa_transfer_tickets
// The whole send of the demo store: to the local FTP and SMTP servers, recorded and marked;
// its faults, which send and mark nothing; the repetition of a send; and the package loaded
// at the demo head office.
#include "../../transfer/tickets/TiendaPrueba.h"
#include "NetServers.h"
#include "platform/ini/IniFile.h"
#include "platform/net/MensajeMime.h"
#include "services/dialogs/DialogosPrueba.h"
#include "services/settings/ConfiguracionEMail.h"
#include "shell/resend/RepeticionEnvios.h"
#include "transfer/engine/Avisos.h"
#include "transfer/tickets/ExportacionTickets.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <chrono>
#include <thread>

using namespace tiendaprueba;
using dialogos_prueba::GuionDialogos;

namespace {

// Returns an empty array when the file cannot be opened. That is why byte comparisons first check
// that the source is not empty.
QByteArray leer(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EnvioTickets : public ::testing::Test {
protected:
    TiendaDemo tienda;
    testsupport::FtpServer ftp;
    testsupport::SmtpSink smtp{testsupport::SmtpSink::Tls::StartTls};
    GuionDialogos guion;
    QString carpetaFtp;

    void SetUp() override
    {
        ASSERT_TRUE(ftp.ok()) << ftp.log().toStdString();
        ASSERT_TRUE(smtp.ok()) << smtp.log().toStdString();
        // The network defaults and the CA file are process-wide settings. TearDown resets them so
        // later tests do not inherit them.
        net::tiemposRedPorDefecto() = {3, 5};
        net::ficheroCAPorDefecto() = smtp.caFile();
        // The folder name matches FTP_Carpeta below, so uploads arrive in carpetaFtp.
        carpetaFtp = ftp.makeFolder(QStringLiteral("TIENDA0001"));
        // Points the store's Mail.ini at the local SMTP sink and gives it a sender address.
        ini::IniFile mail(tienda.home.file(QStringLiteral("Mail.ini")));
        mail.writeString("Smtp", "ServerName", "127.0.0.1");
        mail.writeString("Smtp", "ServerPort", QString::number(smtp.port()));
        mail.writeString("Email", "PersonalEmail", "tienda0001@example.com");
        mail.save();
        tienda.parametros.EMail = QStringLiteral("central@example.com");
        tienda.parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(ftp.port());
        tienda.parametros.FTP_Carpeta = QStringLiteral("TIENDA0001");
        guion.registrarSinLanzar();
    }
    void TearDown() override
    {
        // Any dialog the script had no answer for fails the test here.
        for (const QString& f : guion.fallos())
            ADD_FAILURE() << "unexpected dialog: " << f.toStdString();
        net::tiemposRedPorDefecto() = {};
        net::ficheroCAPorDefecto().clear();
        // Clears the search-window hook, which only one test sets.
        TCustomQvDBEditLookup::ejecutarVentana = nullptr;
    }

    qint64 marcados() const
    {
        // Counts the store's tickets that carry a send number, that is, the tickets already marked
        // by a send.
        return tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO IS NOT NULL");
    }

    bool enviarDia(TFormExportacionTickets& w, std::function<void(TFormInformacionEnvio&)> antes = {})
    {
        // Restricts the export to kUltimoDia and loads its rows. The info window is then scripted,
        // with antes applied to it, before EnviarVentas reports whether the send succeeded.
        w.FijarFechas(kUltimoDia, kUltimoDia);
        w.CargarDatos();
        ResponderEnvio(std::move(antes));
        return w.EnviarVentas();
    }

    // A send that failed: one clear box (after the mail client's own, when it refused),
    // nothing recorded, nothing marked, nothing in the FTP folder but what was there.
    void sinEnvio(TFormExportacionTickets& w, const char* fragmento, int cajas = 1)
    {
        // A failure leaves its cause in FalloEnvio. The number of boxes shown must match cajas,
        // and every queued answer must have been used.
        EXPECT_TRUE(w.FalloEnvio.contains(QString::fromUtf8(fragmento))) << w.FalloEnvio.toStdString();
        EXPECT_EQ(int(guion.mostrados().size()), cajas);
        EXPECT_EQ(guion.pendientes(), 0);
        EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
        EXPECT_EQ(marcados(), 0);
        EXPECT_EQ(
            tienda.entero("SELECT COUNT(*) FROM HISTORICOMOVIMIENTOSCAJA WHERE NUMERO_ENVIO IS NOT NULL"), 0);
        guion.limpiar();
    }
};

// Rows of every file, ENVIADO and NUMERO_ENVIO aside (a repetition reads the marked rows).
std::map<QString, std::vector<QStringList>> contenido(const Paquete& p)
{
    // The map is keyed by file name, with one list per row of "column=value" strings in file
    // order.
    std::map<QString, std::vector<QStringList>> c;
    for (const auto& [nombre, tabla] : p.ficheros) {
        for (const TFilaTraspaso& f : tabla.filas) {
            QStringList fila;
            for (int i = 0; i < f.columnCount(); ++i)
                if (f.nombre(i).compare("ENVIADO", Qt::CaseInsensitive) != 0 &&
                    f.nombre(i).compare("NUMERO_ENVIO", Qt::CaseInsensitive) != 0)
                    fila << f.nombre(i) + "=" + f.valores[size_t(i)].toString();
            c[nombre].push_back(fila);
        }
        // Indexing the map creates an empty entry, so a file without rows still counts in the
        // map's size.
        if (tabla.filas.empty())
            c[nombre];
    }
    return c;
}

} // namespace

TEST_F(EnvioTickets, StoreSendsByFtpAndMailAndTheHeadOfficeLoadsIt)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    ASSERT_TRUE(enviarDia(w)) << w.FalloEnvio.toStdString();
    EXPECT_TRUE(guion.mostrados().empty());
    const QString archivo =
        tienda.valor("SELECT RUTA_FICHERO FROM ENVIOS_CENTRAL WHERE IDENVIOS = 1").toString();
    const QString nombre = QFileInfo(archivo).fileName();
    const QByteArray bytes = leer(archivo);
    ASSERT_FALSE(bytes.isEmpty());
    // The file uploaded by FTP is byte-for-byte the package written locally.
    EXPECT_EQ(leer(carpetaFtp + "/" + nombre), bytes);
    const QList<QByteArray> correos = smtp.waitForMessages(1);
    ASSERT_EQ(correos.size(), 1);
    const net::MensajeRecibido m = net::analizarMensaje(correos[0]);
    EXPECT_EQ(m.para, "central@example.com");
    EXPECT_TRUE(m.asunto.startsWith("Envío de Tickets: Tienda 0001 (")) << m.asunto.toStdString();
    const auto adjunto = std::find_if(m.partes.begin(), m.partes.end(),
                                      [](const auto& p) { return p.adjunto; });
    ASSERT_NE(adjunto, m.partes.end()) << correos[0].left(3000).toStdString();
    EXPECT_EQ(adjunto->nombreFichero, nombre);
    EXPECT_EQ(adjunto->datos, bytes);
    const qint64 delDia = tienda.entero(
        "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = '2026-12-10'");
    // Every ticket of the sent day carries send number 1 and ENVIADO = 1, and no other ticket is
    // marked.
    EXPECT_EQ(
        tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE NUMERO_ENVIO = 1 AND ENVIADO = 1"),
        delDia);
    EXPECT_EQ(marcados(), delDia);

    // The repetition of send 1 packs the same rows again, records and marks nothing.
    const Paquete original = LeerPaquete(archivo);
    QString repetido;
    // Replaces the send-information window's run. It checks the default reference, presses the
    // window's own button under a new file name and keeps the path that button wrote.
    TFormInformacionEnvio::ejecutarVentana = [&repetido](TFormInformacionEnvio& f) {
        f.FormShow();
        EXPECT_EQ(f.findChild<QLineEdit*>("EditReferencia")->text(), "Envío de Tickets");
        SinEntregas(f);
        f.findChild<QLineEdit*>("EditNombreFichero")->setText("Repeticion");
        f.BitBtn1Click();
        repetido = f.ArchivoEnviado;
        return f.result();
    };
    {
        TFormRepeticionEnvios r(tienda.dt.Contexto);
        r.findChild<QLineEdit*>("qvDBEditLookupBuscarEnvio")->setText("1");
        // Accepts the one box expected, the notice that the repetition is complete.
        guion.aceptar();
        r.BitBtnAceptarClick();
        EXPECT_TRUE(r.Repetido);
        ASSERT_EQ(guion.mostrados().size(), 1u);
        // What went: the send, its tickets and the file.
        const QString texto = guion.ultimo().texto;
        EXPECT_TRUE(
            texto.startsWith(QString("Repetición de envío completada.\r\nEnvío 1: %1 tickets").arg(delDia)))
            << texto.toStdString();
        EXPECT_TRUE(!repetido.isEmpty() &&
                    texto.endsWith(", fichero " + QDir::toNativeSeparators(repetido) + "."))
            << texto.toStdString();
        guion.limpiar();
    }
    ASSERT_FALSE(repetido.isEmpty());
    // The repeated package holds the same rows in every file as the original. Only ENVIADO and
    // NUMERO_ENVIO are left out of the comparison.
    EXPECT_EQ(contenido(LeerPaquete(repetido)), contenido(original));
    EXPECT_EQ(contenido(original).size(), 6u);
    // A repetition adds no send record and marks no further tickets.
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 1);
    EXPECT_EQ(marcados(), delDia);

    // The head office loads the package it fetched from the FTP folder.
    traspasos::TAvisosRegistrados avisos;
    tienda.dt.Avisos.Receptor = &avisos;
    // Any box shown while the head office loads the package is answered with OK.
    guion.siempre(mrOk);
    sitiodemo::OpcionesSitio oc;
    oc.tipo = sitiodemo::TipoSitio::Central;
    oc.escriturasForzadas = false;
    const sitiodemo::RutasSitio central = sitiodemo::crearBasesSitio(tienda.home.file("central"), oc);
    QTemporaryDir recibido;
    TUnZip unzip;
    // Unpacks the archive from the FTP folder, as the head office would fetch it.
    unzip.setArcName(carpetaFtp + "/" + nombre);
    unzip.setExtrPath(recibido.path());
    ASSERT_TRUE(unzip.Execute());
    // The store's management connection is dropped and the parameters are pointed at the head
    // office's databases before the package is loaded.
    tienda.dt.Conexiones.ConectarBDV7(QString());
    tienda.parametros.RutaBDV7 = central.gestion;
    tienda.parametros.RutaBDHistorico = central.historico;
    tienda.parametros.NombreFicheroZIP = recibido.filePath(nombre);
    ASSERT_TRUE(tienda.dt.Conexiones.ConectarBDHistorico(central.historico));
    tienda.dt.TicketsRecepcion.CargarPaqueteTickets(recibido.path());
    const TResultadoImportacion r = tienda.dt.TicketsRecepcion.ImportarTickets();
    tienda.dt.TicketsRecepcion.ImportarMovimientosCaja();
    // Commits the load before tienda.valor counts the rows through its own connection to the head
    // office's history database.
    tienda.dt.Conexiones.IBTransactionHistorico.commit();
    EXPECT_EQ(r.TicketsProcesados, delDia) << avisos.Todo().toStdString();
    EXPECT_EQ(r.TicketsDescartados, 0);
    EXPECT_TRUE(r.CajasDesconocidas.isEmpty()) << r.CajasDesconocidas.join(",").toStdString();
    EXPECT_EQ(tienda.valor("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET", central.historico).toLongLong(),
              delDia);
}

TEST_F(EnvioTickets, FailedSendsRecordAndMarkNothing)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    // Keeps the live server address so that each case can restore it.
    const QString vivo = tienda.parametros.FTP_Direccion;

    // FTP server down (no mail chosen): the title says what failed, the text why, once.
    tienda.parametros.EMail.clear();
    // freePort gives a port with nothing listening on it, so the FTP connection fails.
    tienda.parametros.FTP_Direccion = QStringLiteral("127.0.0.1:%1").arg(testsupport::freePort());
    guion.aceptar();
    EXPECT_FALSE(enviarDia(w));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().titulo, "No se ha podido enviar el fichero por FTP");
    EXPECT_TRUE(guion.ultimo().texto.startsWith("No se ha podido conectar con el servidor 127.0.0.1:"))
        << guion.ultimo().texto.toStdString();
    // The delivery that failed is named only once in FalloEnvio.
    EXPECT_EQ(w.FalloEnvio.count("No se ha podido enviar el fichero por FTP"), 1)
        << w.FalloEnvio.toStdString();
    sinEnvio(w, "No se ha podido conectar con el servidor 127.0.0.1:");
    tienda.parametros.FTP_Direccion = vivo;

    // The SMTP server refuses the recipient (no FTP chosen): one box, which delivery failed and why.
    tienda.parametros.EMail = QStringLiteral("no es una dirección");
    tienda.parametros.FTP_Direccion.clear();
    guion.aceptar();
    EXPECT_FALSE(enviarDia(w));
    sinEnvio(w, "por E-mail");
    tienda.parametros.EMail.clear();
    tienda.parametros.FTP_Direccion = vivo;

    // The package cannot be written (a folder stands where the archive goes); its table files go.
    QDir(tienda.intercambio).mkpath("Bloqueado.zip");
    guion.aceptar();
    EXPECT_FALSE(enviarDia(w, [](TFormInformacionEnvio& f) {
        f.findChild<QLineEdit*>("EditNombreFichero")->setText("Bloqueado");
    }));
    sinEnvio(w, "Bloqueado.zip");
    EXPECT_TRUE(QDir(carpetaFtp).entryList(QDir::Files).isEmpty());
    // The per-table .QV files written for the package are removed as well.
    EXPECT_TRUE(QDir(tienda.intercambio).entryList({"*.QV"}, QDir::Files).isEmpty());

    // A package of the same name the head office has not fetched yet stays as it is.
    {
        // A package left in the FTP folder under the name the next send will use.
        QFile viejo(carpetaFtp + "/Pendiente.zip");
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("sin recoger");
    }
    guion.aceptar();
    EXPECT_FALSE(enviarDia(w, [](TFormInformacionEnvio& f) {
        f.findChild<QLineEdit*>("EditNombreFichero")->setText("Pendiente");
    }));
    sinEnvio(w, "pida a la central que borre ese fichero del servidor");
    // The pending package is not overwritten.
    EXPECT_EQ(leer(carpetaFtp + "/Pendiente.zip"), QByteArray("sin recoger"));
}

// What can refuse the send is asked first: nothing is packed, mailed, uploaded or recorded.
TEST_F(EnvioTickets, RefusalsComeBeforeAnythingIsPackedOrDelivered)
{
    {
        QFile viejo(carpetaFtp + "/Pendiente.zip");
        ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
        viejo.write("sin recoger");
    }
    struct Caso {
        const char* nombre;
        QString carpetaFtp;
        QString referencia, observaciones;
        const char* fallo;
    } casos[] = {
        {"SinCarpeta", "", "", "", "FTP_Carpeta"},
        {"Euro", "TIENDA0001", "Envío 10 €", "", "El carácter \"€\" de \"Referencia\""},
        {"Euro", "TIENDA0001", "", "Caja 2 😀 revisada", "El carácter \"😀\" de \"Observaciones\""},
        {"Pendiente", "TIENDA0001", "", "", "de un envío anterior"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fallo);
        TFormExportacionTickets w(tienda.dt.Contexto);
        // Only the first case empties the FTP folder parameter. The other cases set it back.
        tienda.parametros.FTP_Carpeta = c.carpetaFtp;
        guion.aceptar();
        EXPECT_FALSE(enviarDia(w, [&c](TFormInformacionEnvio& f) {
            f.findChild<QLineEdit*>("EditNombreFichero")->setText(QString::fromLatin1(c.nombre));
            // Without a reference in the case, the window keeps its default reference.
            if (!c.referencia.isEmpty())
                f.findChild<QLineEdit*>("EditReferencia")->setText(c.referencia);
            f.findChild<QLineEdit*>("EditObservaciones")->setText(c.observaciones);
            // The server shown is the one the upload uses.
            EXPECT_TRUE(f.findChild<QLineEdit*>("EditFTP")->isReadOnly());
        }));
        sinEnvio(w, c.fallo);
        EXPECT_TRUE(QDir(tienda.intercambio).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(smtp.messages().isEmpty());
        EXPECT_EQ(QDir(carpetaFtp).entryList(QDir::Files), QStringList{"Pendiente.zip"});
        // The server root stays empty as well, so nothing was uploaded outside the store's folder.
        EXPECT_TRUE(QDir(ftp.root()).entryList(QDir::Files).isEmpty());
    }
    EXPECT_EQ(leer(carpetaFtp + "/Pendiente.zip"), QByteArray("sin recoger"));

    // A delivery that fails after packing keeps no package: the tickets go in the next one.
    tienda.parametros.FTP_Carpeta = QStringLiteral("TIENDA0001");
    tienda.parametros.FTP_Direccion.clear();
    // Mail is the only delivery here, with an address the server refuses.
    tienda.parametros.EMail = QStringLiteral("no es una dirección");
    TFormExportacionTickets w(tienda.dt.Contexto);
    guion.aceptar(); // one box: the mail shows none of its own
    EXPECT_FALSE(enviarDia(w));
    sinEnvio(w, "por E-mail");
    // The package written for the failed delivery is removed, so nothing is left in the exchange
    // folder.
    EXPECT_TRUE(QDir(tienda.intercambio).entryList(QDir::Files).isEmpty());
}

// Mail refused, upload done: the package reached the head office, so the send is recorded and
// its tickets marked, and the box names the delivery that failed.
TEST_F(EnvioTickets, OneDeliveryThroughIsASendAndTheFailedOneIsNamed)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    // The mail fails while FTP still works.
    tienda.parametros.EMail = QStringLiteral("no es una dirección");
    guion.aceptar(); // one box: the mail shows none of its own
    ASSERT_TRUE(enviarDia(w)) << w.FalloEnvio.toStdString();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_EQ(guion.ultimo().titulo, "No se ha podido enviar el fichero por E-mail");
    EXPECT_TRUE(
        guion.ultimo().texto.contains("El fichero sí se ha enviado por FTP: el envío queda registrado."))
        << guion.ultimo().texto.toStdString();
    // The title is not said again in the text.
    EXPECT_FALSE(guion.ultimo().texto.contains("No se ha podido enviar el fichero"))
        << guion.ultimo().texto.toStdString();
    guion.limpiar();
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 1);
    // The tickets marked are exactly the ones the form counted as sent.
    EXPECT_EQ(marcados(), w.TicketsEnviados);
    EXPECT_GT(w.TicketsEnviados, 0);
    EXPECT_EQ(QDir(carpetaFtp).entryList(QDir::Files).size(), 1);
}

// The record and the marks are one transaction that waits for a row another program holds;
// when the wait is over, the store hears that the package was delivered and what comes next.
TEST_F(EnvioTickets, AHeldRowIsWaitedForAndADeliveredSendThatCannotBeRecordedSaysSo)
{
    tienda.parametros.EMail.clear();
    // Rewrites one ticket of the sent day with its own value. Run in another transaction, it holds
    // that row without changing any data.
    const QString sql = "UPDATE HISTORICOCABECERASTICKET SET TOTALTICKET = TOTALTICKET WHERE IDTICKET = "
                        "(SELECT MIN(IDTICKET) FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = "
                        "'2026-12-10')";
    const qint64 delDia = tienda.entero(
        "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = '2026-12-10'");
    // Held for a second: the send waits and goes through whole.
    {
        TFormExportacionTickets w(tienda.dt.Contexto);
        // The first case allows a wait of 10, the second a wait of 1. Here the hold ends after one
        // second, while in the second case it lasts until the send has returned.
        w.Envio.Opciones().EsperaBloqueo = 10;
        fb::Database otro;
        otro.attach(tienda.rutas.historico);
        fb::Transaction tr(otro);
        tr.start();
        otro.executeImmediate(tr, sql);
        // A second thread rolls back the other transaction after one second, which frees the row
        // while the send is waiting on it.
        std::thread soltar([&tr] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            tr.rollback();
        });
        const bool ok = enviarDia(w);
        // The thread is joined before the other connection detaches, so its rollback has finished
        // by then.
        soltar.join();
        otro.detach();
        ASSERT_TRUE(ok) << w.FalloEnvio.toStdString();
        EXPECT_EQ(marcados(), delDia);
        EXPECT_TRUE(guion.mostrados().empty());
    }
    // Held for longer than the wait: delivered, not recorded, nothing marked, and said so.
    tienda.ejecutar("DELETE FROM ENVIOS_CENTRAL");
    tienda.ejecutar("UPDATE HISTORICOCABECERASTICKET SET ENVIADO = 0, NUMERO_ENVIO = NULL");
    tienda.ejecutar("UPDATE HISTORICOMOVIMIENTOSCAJA SET ENVIADO = NULL, NUMERO_ENVIO = NULL");
    tienda.ejecutar("UPDATE TPV_HISTORICOVALES SET ENVIADO = NULL, NUMERO_ENVIO = NULL");
    for (const QString& f : QDir(carpetaFtp).entryList(QDir::Files))
        QFile::remove(carpetaFtp + "/" + f);
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.Envio.Opciones().EsperaBloqueo = 1;
    fb::Database otro;
    otro.attach(tienda.rutas.historico);
    fb::Transaction tr(otro);
    tr.start();
    otro.executeImmediate(tr, sql);
    guion.aceptar();
    EXPECT_FALSE(enviarDia(w));
    // The rollback comes only after the send has returned, so the hold outlasts the wait.
    tr.rollback();
    otro.detach();
    EXPECT_TRUE(
        w.FalloEnvio.contains("se ha entregado a la central, pero no se ha podido registrar el envío"))
        << w.FalloEnvio.toStdString();
    EXPECT_TRUE(w.FalloEnvio.contains("el próximo envío los incluirá de nuevo"));
    ASSERT_EQ(guion.mostrados().size(), 1u);
    guion.limpiar();
    // The package was delivered even though the send could not be recorded.
    EXPECT_EQ(QDir(carpetaFtp).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 0);
    EXPECT_EQ(marcados(), 0);
}

// A refused "Aceptar" leaves both windows open with what was typed: one box, then the
// corrected send goes; a name typed with ".zip" gets no second one.
TEST_F(EnvioTickets, ARefusedSendKeepsBothWindowsOpenForTheCorrection)
{
    tienda.parametros.EMail.clear();
    TFormExportacionTickets w(tienda.dt.Contexto);
    w.FijarFechas(kUltimoDia, kUltimoDia);
    int cerrada = 0;
    // Counts how many times the export window closes.
    QObject::connect(&w, &QDialog::finished, [&cerrada] { ++cerrada; });
    int intentos = 0;
    TFormInformacionEnvio::ejecutarVentana = [&](TFormInformacionEnvio& f) {
        f.FormShow();
        // The typed name already ends in ".zip". The upload below is "Envio.zip", not a name with
        // ".zip" added twice.
        f.findChild<QLineEdit*>("EditNombreFichero")->setText("Envio.zip");
        f.findChild<QLineEdit*>("EditObservaciones")->setText("Caja 2 € revisada");
        int fin = 0;
        QObject::connect(&f, &QDialog::finished, [&fin] { ++fin; });
        // The first press is refused because of the "€" in the observations. The window stays open
        // with its text, after one box.
        f.BitBtn1Click();
        ++intentos;
        EXPECT_EQ(fin, 0); // still open
        EXPECT_EQ(f.findChild<QLineEdit*>("EditObservaciones")->text(), "Caja 2 € revisada");
        EXPECT_EQ(guion.mostrados().size(), 1u);
        f.findChild<QLineEdit*>("EditObservaciones")->setText("Caja 2 revisada");
        // The second press, with the "€" removed, sends and closes the window once.
        f.BitBtn1Click();
        ++intentos;
        EXPECT_EQ(fin, 1);
        return f.result();
    };
    // Two answers are queued: one for the refusal box and one for the final notice of the export.
    guion.aceptar(2); // the refusal, then the end notice
    w.findChild<QPushButton*>("BitBtnAceptar")->click();
    EXPECT_EQ(intentos, 2);
    ASSERT_EQ(guion.mostrados().size(), 2u);
    EXPECT_TRUE(guion.mostrados()[0].texto.contains("Cámbielo o quítelo y vuelva a aceptar"));
    EXPECT_TRUE(guion.ultimo().texto.startsWith("Exportación de ventas terminada: "))
        << guion.ultimo().texto.toStdString();
    guion.limpiar();
    EXPECT_EQ(cerrada, 1);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(QDir(carpetaFtp).entryList(QDir::Files), QStringList{"Envio.zip"});
    EXPECT_EQ(tienda.valor("SELECT OBSERVACIONES FROM ENVIOS_CENTRAL").toString(), "Caja 2 revisada");

    // Refused and then cancelled: the export window stays, with no second box.
    TFormExportacionTickets otra(tienda.dt.Contexto);
    int otraCerrada = 0;
    QObject::connect(&otra, &QDialog::finished, [&otraCerrada] { ++otraCerrada; });
    // An empty FTP folder parameter makes the window refuse the send.
    tienda.parametros.FTP_Carpeta.clear();
    TFormInformacionEnvio::ejecutarVentana = [](TFormInformacionEnvio& f) {
        f.FormShow();
        f.BitBtn1Click();
        // After the refusal the info window is closed with reject. The export window must still
        // not close, and no second box may appear.
        f.reject();
        return f.result();
    };
    guion.aceptar();
    otra.findChild<QPushButton*>("BitBtnAceptar")->click();
    ASSERT_EQ(guion.mostrados().size(), 1u);
    EXPECT_TRUE(guion.ultimo().texto.contains("No está configurada la carpeta FTP"));
    guion.limpiar();
    EXPECT_EQ(otraCerrada, 0);
    EXPECT_EQ(otra.TextoEstado(), "  Proceso no completado ...");
}

TEST_F(EnvioTickets, TicketRungUpAfterThePackageWasWrittenStaysUnsent)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    tienda.parametros.EMail.clear();
    // The pointer is captured so the finished handler, which runs later, can reach the store.
    TiendaDemo* t = &tienda;
    ASSERT_TRUE(enviarDia(w, [t](TFormInformacionEnvio& f) {
        // Once the window has written and packed the files, a ticket is rung up.
        QObject::connect(&f, &QDialog::finished, [t] {
            t->ejecutar(
                "INSERT INTO HISTORICOCABECERASTICKET (IDTICKET, TIENDA, CAJA, SERIETICKET, NUMEROTICKET, "
                "FECHAALTA, TOTALTICKET, TOTALCOBRADO) SELECT 999999, TIENDA, CAJA, SERIETICKET, 999999, "
                "FECHAALTA, 1, 1 FROM HISTORICOCABECERASTICKET WHERE IDTICKET = (SELECT MIN(IDTICKET) FROM "
                "HISTORICOCABECERASTICKET WHERE f_StripTime(FECHAALTA) = '2026-12-10')");
        });
    })) << w.FalloEnvio.toStdString();
    EXPECT_TRUE(
        tienda.valor("SELECT NUMERO_ENVIO FROM HISTORICOCABECERASTICKET WHERE IDTICKET = 999999").isNull());
    // All of the day's tickets are marked except the one added after packing.
    EXPECT_EQ(marcados(),
              tienda.entero("SELECT COUNT(*) FROM HISTORICOCABECERASTICKET WHERE "
                            "f_StripTime(FECHAALTA) = '2026-12-10'") -
                  1);
    // The next send takes it.
    w.CargarDatos();
    EXPECT_EQ(w.qvRxMDatos.recordCount(), 1);
}

TEST_F(EnvioTickets, RepetitionWindowOpensTheSearchAndShowsTheChosenSend)
{
    TFormExportacionTickets w(tienda.dt.Contexto);
    tienda.parametros.EMail.clear();
    tienda.parametros.FTP_Direccion.clear();
    // With neither mail nor FTP set, the send still succeeds and records send 1 for the repetition
    // window.
    ASSERT_TRUE(enviarDia(w));
    int busquedas = 0;
    QString fecha;
    // Replaces the search window's run. It counts the openings, reads the date of the first
    // result, saves a screenshot and returns Rejected, so nothing is chosen.
    TCustomQvDBEditLookup::ejecutarVentana = [&busquedas, &fecha](TqvScan& s) {
        ++busquedas;
        s.show(); // runs the first search
        if (const data::Field* f = s.qvQueryScan->findField("FECHA_ENVIO"))
            fecha = f->displayText();
        const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(s.grab().save(dir + "/TqvScan_envios.png"));
        return int(QDialog::Rejected);
    };
    TFormRepeticionEnvios r(tienda.dt.Contexto);
    r.show();
    QApplication::processEvents();
    // Opening the repetition window opens the search once by itself.
    EXPECT_EQ(busquedas, 1);
    // Date and time: two sends of one day are told apart.
    EXPECT_EQ(
        fecha,
        tienda.valor("SELECT FECHA_ENVIO FROM ENVIOS_CENTRAL").toDateTime().toString("dd/MM/yyyy HH:mm:ss"));
    r.MostrarEnvio(1);
    QApplication::processEvents();
    EXPECT_EQ(r.findChild<QLineEdit*>("qvDBEditReferencia")->text(),
              tienda.valor("SELECT REFERENCIA FROM ENVIOS_CENTRAL").toString());
    EXPECT_EQ(r.findChild<QLineEdit*>("qvDBEditRuta")->text(),
              tienda.valor("SELECT RUTA_FICHERO FROM ENVIOS_CENTRAL").toString());
    const QString dir = qEnvironmentVariable("TRAMEXA_BUILD_DIR", QDir::tempPath()) +
        QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(r.grab().save(dir + QStringLiteral("/TFormRepeticionEnvios.png")));

    // Each way a repetition does not happen: one box (a failed delivery's is the send window's,
    // with its cause, and no second one repeats it), and the e-mail address stays.
    const QString vivo = QStringLiteral("127.0.0.1:%1").arg(ftp.port());
    const struct {
        const char* numero;
        const char* tienda;
        bool abreEnvio;
        bool ftpCaido;
        const char* aviso;
    } casos[] = {
        {"uno", "0001", false, false, "'uno' no es un valor entero válido"},
        {"99", "0001", false, false, "El envío 99 no tiene tickets de esta tienda"},
        {"1", "0002", false, false, "El envío 1 no tiene tickets de esta tienda"},
        {"1", "0001", true, false, "Repetición cancelada por el usuario"},
        {"1", "0001", true, true, "No se ha podido conectar con el servidor"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.aviso);
        tienda.parametros.CodigoTienda = QString::fromLatin1(c.tienda);
        // The address is set again on each pass, and it must survive even the case where the
        // window unchecks mail.
        tienda.parametros.EMail = QStringLiteral("central@example.com");
        tienda.parametros.FTP_Direccion = c.ftpCaido
            ? QStringLiteral("127.0.0.1:%1").arg(testsupport::freePort())
            : vivo;
        bool abierta = false;
        // Rejects the send window, except in the FTP-down case. There it unchecks mail and
        // accepts, so only the failing upload runs.
        TFormInformacionEnvio::ejecutarVentana = [&abierta, &c](TFormInformacionEnvio& f) {
            abierta = true;
            f.FormShow();
            if (!c.ftpCaido) {
                f.reject();
                return f.result();
            }
            f.findChild<QCheckBox*>("CheckBoxEMail")->setChecked(false);
            f.BitBtn1Click();
            return f.result();
        };
        r.findChild<QLineEdit*>("qvDBEditLookupBuscarEnvio")->setText(QString::fromLatin1(c.numero));
        // Exactly one box is expected per case.
        guion.aceptar(1);
        r.BitBtnAceptarClick();
        EXPECT_FALSE(r.Repetido);
        EXPECT_EQ(abierta, c.abreEnvio);
        ASSERT_EQ(guion.mostrados().size(), 1u);
        EXPECT_TRUE(guion.ultimo().texto.contains(QString::fromUtf8(c.aviso)))
            << guion.ultimo().texto.toStdString();
        EXPECT_EQ(tienda.parametros.EMail, "central@example.com");
        EXPECT_EQ(guion.pendientes(), 0);
        guion.limpiar();
    }
    // None of the failed repetitions added a send record.
    EXPECT_EQ(tienda.entero("SELECT COUNT(*) FROM ENVIOS_CENTRAL"), 1);
}

/*
 * Builds a store's sales package and records its send. EntregarPaqueteVentas checks the texts and
 * the FTP folder, writes the six table files, zips them, and tries each delivery chosen.
 * TEnvioVentas works on the history database. It lists the pending tickets for a date range,
 * prepares the totals query, and hands delivery to a callback from Enviar. It then records the
 * send and marks its tickets in one retried transaction. The history database is opened once and
 * released by Cerrar, which also runs from the destructor.
 */
#include "transfer/roads/EnvioVentas.h"
#include "transfer/roads/AperturaHistorico.h"
#include "platform/fb/FbDatabase.h"
#include "platform/net/ErrorRed.h"
#include "platform/net/FtpCliente.h"
#include "services/delivery/VariosEnvios.h"
#include "platform/error/TextosError.h" // TextoError
#include "services/progress/Diario.h"
#include "services/zip/Zip.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/engine/SentenciasTraspasos.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

namespace {

// Display format for every money field, in the pending list and in the totals query.
const QString kFormatoImporte = QStringLiteral("#,##0.00");

QDateTime inicioDia(const QDate& d)
{
    // Midnight at the start of the day, in UTC, used for both ends of the pending range.
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

void borrarFicheros(const QString& carpeta)
{
    // The folder is joined to each name with no separator added, so it must already end in one. A
    // file that is not there is simply skipped.
    for (const QString& f : FicherosPaqueteVentas())
        QFile::remove(carpeta + f);
}

// The table files of a send go once it is packed or has failed, whichever way it ends.
struct BorrarFicherosAlSalir {
    QString carpeta;
    // Off by default, so a guard built without it deletes nothing.
    bool activo = false;
    ~BorrarFicherosAlSalir()
    {
        if (activo)
            borrarFicheros(carpeta);
    }
};

// The server refused or could not be reached: its own text says why, with the server named.
QString motivoConexion(const net::ErrorRed& e, const QString& servidor)
{
    // A message that already begins with this title is returned as it is, so a server named twice
    // never happens.
    const QString titulo = QStringLiteral("No se ha podido conectar con el servidor ");
    if (e.message().startsWith(titulo))
        return e.message();
    QString t = titulo + servidor;
    if (!e.message().isEmpty())
        t += QStringLiteral(": ") + e.message();
    // The server's own reply is added only when the text does not already contain it.
    if (!e.respuesta().isEmpty() && !t.contains(e.respuesta()))
        t += QStringLiteral("\r\nRespuesta del servidor: ") + e.respuesta();
    return t;
}

// A package of the same name still in the FTP folder has not been fetched by the head office
// yet: replacing it would lose the tickets it holds.
bool comprobarPaqueteFTP(const TPaqueteVentas& p, const QString& archivo, QString& fallo,
                         traspasos::TReceptorAvisos& avisos)
{
    net::CuentaFtp cuenta;
    // The address may carry a port, which is split off into the account.
    SepararServidorFTP(p.FTPDireccion, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = p.FTPUsuario;
    cuenta.clave = p.FTPClave;
    net::FtpCliente ftp(cuenta);
    try {
        // Only this connection step has its error reworded with the server's name. A failure while
        // listing propagates unchanged to the caller's catch.
        ftp.comprobarCarpeta(QString());
    } catch (const net::ErrorRed& e) {
        throw net::ErrorRed(motivoConexion(e, p.FTPDireccion), e.codigo(), e.respuesta());
    }
    // Only the file name is compared, not the local path of the archive.
    const QString nombre = QFileInfo(archivo).fileName();
    const QStringList nombres = ftp.listarNombres(p.FTPCarpeta);
    ftp.desconectar();
    for (const QString& n : nombres) {
        // Listings may return paths: only the part after the last '/' is compared. For example,
        // "Tienda/Envio.zip" matches an archive "Envio.zip".
        if (n.section(QLatin1Char('/'), -1) == nombre) {
            // All the store knows is that the file is there: the head office may have imported
            // it and been refused its deletion.
            fallo = QStringLiteral("La carpeta FTP \"%1\" tiene todavía el fichero %2 de un envío anterior "
                                   "(la central puede haberlo importado ya sin poder borrarlo). No se ha "
                                   "enviado para no sustituirlo: pida a la central que borre ese fichero del "
                                   "servidor, o active el sufijo de fecha (Sufijo_Fecha) para que cada envío "
                                   "tenga un nombre propio.")
                        .arg(p.FTPCarpeta, nombre);
            avisos.Fallo(QStringLiteral("No se ha enviado el fichero por FTP"), fallo);
            // Returning false here means the folder was reachable but held the name. A connection
            // failure throws instead.
            return false;
        }
    }
    return true;
}

// Texts that reach the send record, a store folder for the upload, and no package of the same
// name waiting on the server. Sets the reason and shows it when the send cannot go.
bool comprobarAntesDeEnviar(const TPaqueteVentas& p, const QString& archivo, QString& fallo,
                            traspasos::TReceptorAvisos& avisos)
{
    // Every rejection both sets the caller's reason and shows it, then yields false for a direct
    // return.
    const auto rechazar = [&fallo, &avisos](const QString& corto, const QString& motivo) {
        fallo = motivo;
        avisos.Fallo(corto, motivo);
        return false;
    };
    const struct {
        const QString& etiqueta;
        const QString& texto;
    } textos[] = {{p.EtiquetaReferencia, p.Referencia}, {p.EtiquetaObservaciones, p.Observaciones}};
    for (const auto& t : textos) {
        // A negative index means every character fits Latin-1.
        const qsizetype i = fb::firstNonLatin1(t.texto);
        if (i >= 0)
            return rechazar(QStringLiteral("Envío no realizado"),
                            QStringLiteral("El carácter \"%1\" de \"%2\" no se puede guardar en el registro "
                                           "del envío. Cámbielo o quítelo y vuelva a aceptar.")
                                .arg(t.texto.mid(i, t.texto[i].isHighSurrogate() ? 2 : 1), t.etiqueta));
    }
    // Without an FTP delivery, the folder and server checks do not apply.
    if (!p.PorFTP)
        return true;
    if (p.FTPCarpeta.trimmed().isEmpty())
        return rechazar(QStringLiteral("Envío no realizado"),
                        QStringLiteral("No está configurada la carpeta FTP de la tienda (FTP_Carpeta, "
                                       "sección [Conexion] de %1): el fichero no se envía, porque en la "
                                       "raíz del servidor la central no lo recoge.")
                            .arg(FicheroConfiguracionEnvios()));
    try {
        // Any exception from the connection, the listing or the disconnection ends up here as a
        // rejection, so nothing has been written yet.
        return comprobarPaqueteFTP(p, archivo, fallo, avisos);
    } catch (const std::exception& e) {
        // The box's title says what failed; its text says why, once.
        const QString motivo = TextoError(e);
        fallo = QStringLiteral("No se ha podido enviar el fichero por FTP: ") + motivo;
        avisos.Fallo(QStringLiteral("No se ha podido enviar el fichero por FTP"),
                     motivo + QStringLiteral("\r\nNo se ha enviado nada."));
        return false;
    }
}

} // namespace

const QStringList& FicherosPaqueteVentas()
{
    // Built on the first call and kept for the life of the program. The order is the order the
    // files are packed in.
    static const QStringList ficheros = {
        QStringLiteral("Clientes.QV"),         QStringLiteral("Vales.QV"),
        QStringLiteral("Cabeceras_Ticket.QV"), QStringLiteral("Lineas_Ticket.QV"),
        QStringLiteral("Totales_Ticket.QV"),   QStringLiteral("Movimientos_Caja.QV")};
    return ficheros;
}

// Each early return leaves the flags telling how far it got. Rechazado means nothing was written.
// Empaquetado means the zip exists. Entregado means at least one delivery went through.
TEntregaVentas EntregarPaqueteVentas(TDatosTicketsEnvio& tickets, const TPaqueteVentas& p)
{
    TEntregaVentas r;
    traspasos::TReceptorAvisos& avisos = traspasos::AvisosDe(p.Avisos);
    const auto paso = [&p](const QString& texto) {
        if (p.Paso)
            p.Paso(texto);
    };
    const QString& carpeta = p.Carpeta;
    // The window shows ".ZIP" after the name: a typed "Envio.zip" is "Envio".
    QString nombre = p.Nombre.trimmed();
    // The suffix is matched in any case: "Envio.ZIP" becomes "Envio", and the archive is always
    // written as carpeta + "Envio.zip".
    if (nombre.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        nombre.chop(4);
    const QString archivo = carpeta + nombre + QStringLiteral(".zip");
    // The checks run before the folder is created, so a rejected send leaves no trace on disk.
    if (!comprobarAntesDeEnviar(p, archivo, r.Fallo, avisos)) {
        r.Rechazado = true;
        return r;
    }
    // An empty folder is refused because the archive path would otherwise be relative to the
    // working directory.
    if (carpeta.isEmpty() || !QDir().mkpath(carpeta)) {
        r.Fallo = QStringLiteral("No se puede usar la carpeta \"%1\" para el fichero de envío.").arg(carpeta);
        avisos.Fallo(QStringLiteral("Envío no realizado"), r.Fallo);
        r.Rechazado = true;
        return r;
    }
    // From here on, any return removes the table files, including a failure of the generation or
    // of the zip.
    BorrarFicherosAlSalir borrar{carpeta, true};
    if (!tickets.GenerarFicherosEnvio(carpeta, avisos)) {
        // The engine already showed why; the files written so far are not sent.
        r.Fallo = QStringLiteral("No se han podido generar los ficheros del envío.");
        return r;
    }

    QStringList miembros;
    // Only files the engine actually wrote are packed. A table the engine did not write is left
    // out, and the send still goes.
    for (const QString& f : FicherosPaqueteVentas())
        if (QFileInfo::exists(carpeta + f))
            miembros << carpeta + f;
    if (p.Empaquetando)
        p.Empaquetando(int(miembros.size()));
    QStringList erroresZip;
    TZip zip;
    zip.setOverwrite(true);
    // The packer's progress and errors go to the caller and to a local list, without stopping the
    // packing.
    zip.OnProgress = [&p](QObject*, qint16 porcentaje) {
        if (p.ProgresoZip)
            p.ProgresoZip(porcentaje);
    };
    zip.OnError = [&erroresZip](QObject*, const QString& texto) { erroresZip << texto; };
    zip.Files() = miembros;
    zip.setArcName(archivo);
    paso(QStringLiteral("Generando fichero ZIP"));
    bool empaquetado = false;
    try {
        // A packer that throws counts as a failure too, and its message is added to the collected
        // ones.
        empaquetado = zip.Execute();
    } catch (const std::exception& e) {
        erroresZip << QString::fromUtf8(e.what());
    }
    if (!empaquetado) {
        // A half-written archive is removed so it cannot be taken for a finished package.
        QFile::remove(archivo);
        r.Fallo = QStringLiteral("No se ha podido generar el fichero %1.").arg(archivo);
        // The packer's own words come last, after what it means for the send.
        avisos.Fallo(QStringLiteral("No se ha podido generar el fichero ZIP"),
                     (QStringList{r.Fallo + QStringLiteral(" No se ha enviado nada.")} + erroresZip)
                         .join(QStringLiteral("\r\n")));
        return r;
    }
    r.Empaquetado = true;
    r.Referencia = p.Referencia;
    r.Observaciones = p.Observaciones;
    r.EMail = p.EMail;
    r.ArchivoEnviado = archivo;
    // The files are removed as soon as they are packed, before the slower deliveries. The guard's
    // later pass finds nothing left to delete.
    borrarFicheros(carpeta);

    paso(QStringLiteral("Fichero generado. Enviando ...."));
    // Each delivery chosen is tried: the package reached the head office when one went through.
    QStringList entregadas, fallidas, motivos;
    // A failing delivery does not stop the next one. Its reason is kept both bare, in motivos, and
    // as a full line, in FallosEntrega.
    const auto entregar = [&](const QString& via, const std::function<void()>& hacer) {
        try {
            hacer();
            entregadas << via;
        } catch (const std::exception& e) {
            fallidas << via;
            motivos << TextoError(e);
            r.FallosEntrega
                << QStringLiteral("No se ha podido enviar el fichero por %1: %2").arg(via, motivos.last());
        }
    };
    // The box's title names the delivery that failed; its text says why, once.
    const auto porque = [&] {
        // With one failure the bare reason is enough, since the title names the delivery. With
        // two, each line names its own.
        return fallidas.size() == 1 ? motivos.first() : r.FallosEntrega.join(QStringLiteral("\r\n"));
    };
    if (p.PorEMail)
        entregar(QStringLiteral("E-mail"), [&] {
            EnviarEMail(tickets.Sitio().Parametros.Correo, p.EMail, archivo, p.Referencia, p.Observaciones);
        });
    if (p.PorFTP)
        entregar(QStringLiteral("FTP"),
                 [&] { EnviarFicheroFTP(archivo, p.FTPUsuario, p.FTPClave, p.FTPDireccion, p.FTPCarpeta); });
    // Only when every chosen delivery failed. If neither delivery was chosen, both lists stay
    // empty, so the send falls through to Entregado.
    if (!fallidas.isEmpty() && entregadas.isEmpty()) {
        // The tickets stay unsent and go in the next package: this one is not kept.
        QFile::remove(archivo);
        r.ArchivoEnviado.clear();
        r.Fallo = r.FallosEntrega.join(QStringLiteral("\r\n"));
        avisos.Fallo(fallidas.size() == 1
                         ? QStringLiteral("No se ha podido enviar el fichero por %1").arg(fallidas.first())
                         : QStringLiteral("No se ha podido enviar el fichero"),
                     porque() + QStringLiteral("\r\nEl envío no se ha completado."));
        // The lines already went into Fallo. Clearing them keeps a caller from reporting them
        // twice.
        r.FallosEntrega.clear();
        return r;
    }
    // Partial delivery: for example, e-mail failed and FTP went through. The title reads "...por
    // E-mail" and the text tells the user to repeat the send by e-mail.
    if (!fallidas.isEmpty())
        avisos.Fallo(
            QStringLiteral("No se ha podido enviar el fichero por %1")
                .arg(fallidas.join(QStringLiteral(" ni por "))),
            porque() +
                QStringLiteral("\r\nEl fichero sí se ha enviado por %1: el envío queda registrado. "
                               "Para enviarlo también por %2, use \"Repetición de envíos\".")
                    .arg(entregadas.join(QStringLiteral(" y ")), fallidas.join(QStringLiteral(" y "))));
    paso(QStringLiteral("Envio completado"));
    r.Entregado = true;
    return r;
}

// The pending list is a local dataset whose columns are fixed here. CargarPendientes fills only
// the columns the history query shares with it by name.
TEnvioVentas::TEnvioVentas(TContextoSitio& sitio, TOpcionesEnvioVentas opciones)
    : sitio_(sitio), opciones_(std::move(opciones)), sinUsuario_(sitio.Conexiones, opciones_.Desatendido)
{
    pendientes_.setObjectName(QStringLiteral("qvRxMDatos"));
    // Kept as a column but hidden from the grid.
    pendientes_.addField(QStringLiteral("EnviarSN"), data::FieldType::SmallInt)->setVisible(false);
    pendientes_.addField(QStringLiteral("FECHAALTA"), data::FieldType::DateTime);
    pendientes_.addField(QStringLiteral("NUMEROTICKETS"), data::FieldType::Integer);
    pendientes_.addField(QStringLiteral("CODIGOSERIE"), data::FieldType::String, 2);
    pendientes_.addField(QStringLiteral("CODIGOCAJA"), data::FieldType::String, 4);
    pendientes_.addField(QStringLiteral("NOMBRECAJA"), data::FieldType::String, 35);
    pendientes_.addField(QStringLiteral("CODIGOTIENDA"), data::FieldType::String, 4);
    pendientes_.addField(QStringLiteral("NOMBRETIENDA"), data::FieldType::String, 35);
    for (const char* n : {"TOTALTICKET", "TOTALCOBRADO", "TOTALCOBRADOTARJETA", "TOTALCOBRADOCREDITO"})
        pendientes_.addField(QLatin1String(n), data::FieldType::Float)->setDisplayFormat(kFormatoImporte);

    totales_.setObjectName(QStringLiteral("qTotalesTickets"));
    // The totals are read forward only, in chunks of 100 rows, on the history transaction.
    totales_.UniDirectional = true;
    totales_.setBufferChunks(100);
    totales_.setTransaction(&sitio_.Conexiones.IBTransactionHistorico);
    // Fetching the receiver here makes a missing one fail at construction rather than midway
    // through a send.
    avisos(); // a road without a receiver stops here, not at its first notice
}

bool TEnvioVentas::Abrir()
{
    // abierto_ records a successful open, so later calls do not reopen. A failure is reported
    // through the receiver and returns false.
    return traspasos::AbrirHistoricoUnaVez(sitio_, abierto_,
                                           [this](const std::exception& e) { avisos().Fallo(e); });
}

traspasos::TReceptorAvisos& TEnvioVentas::avisos() const
{
    return traspasos::AvisosDe(opciones_.Avisos);
}

TEnvioVentas::~TEnvioVentas()
{
    // Cerrar reports its own errors instead of throwing, which keeps the destructor from throwing.
    Cerrar();
}

void TEnvioVentas::Cerrar()
{
    if (cerrado_)
        return;
    // Set before the work, so a failure during closing is not retried by a later call or by the
    // destructor.
    cerrado_ = true;
    try {
        if (totales_.active())
            totales_.close();
        // An empty name releases the history connection, which is done only when this object
        // opened it.
        if (abierto_) // never opened: the connections are as they were
            sitio_.Conexiones.ConectarBDHistorico(QString());
    } catch (const std::exception& e) {
        avisos().Fallo(e);
    }
}

bool TEnvioVentas::CargarPendientes()
{
    // A history database that did not open was told once: the list is not read from it.
    if (!Abrir()) {
        // A failed read forgets the loaded range, so Enviar will try loading again.
        cargado_.reset();
        return false;
    }
    try {
        // The totals query runs on the same transaction. It is closed before the pending query
        // opens.
        if (totales_.active())
            totales_.close();
        historico_.AbrirPendientesEnvio(inicioDia(opciones_.Desde), inicioDia(opciones_.Hasta));
        data::DataSet& q = historico_.qPendientesEnvio;
        pendientes_.close();
        pendientes_.open();
        pendientes_.emptyTable();
        // Controls stay disabled while the rows are copied. The guard below re-enables them on
        // every way out, including an exception.
        pendientes_.disableControls();
        struct Desbloqueo {
            data::DataSet& ds;
            ~Desbloqueo() { ds.enableControls(); }
        } desbloqueo{pendientes_};
        for (q.first(); !q.eof(); q.next()) {
            pendientes_.append();
            for (int i = 0; i < q.fieldCount(); ++i) {
                const data::Field* f = q.field(i);
                // Columns of the query with no field of the same name in the list are skipped.
                if (pendientes_.ExisteCampo(f->name()))
                    pendientes_.fieldByName(f->name())->setValue(f->value());
            }
            pendientes_.post();
        }
        pendientes_.first();
        // The range is recorded only after every row went in. Enviar compares it to decide whether
        // to reload.
        cargado_ = std::make_pair(opciones_.Desde, opciones_.Hasta);
        return true;
    } catch (const std::exception& e) {
        // A row left half appended by the exception is dropped.
        if (pendientes_.editing())
            pendientes_.cancel();
        cargado_.reset();
        avisos().Fallo(e);
        return false;
    }
}

// Either pointer may be null when only the other bound, or only the answer, is wanted.
bool TEnvioVentas::RangoCargado(QDate* desde, QDate* hasta) const
{
    if (!cargado_)
        return false;
    if (desde)
        *desde = cargado_->first;
    if (hasta)
        *hasta = cargado_->second;
    return true;
}

void TEnvioVentas::PrepararConsultas()
{
    if (!Abrir())
        return;
    try {
        // A repetition rebuilds the statements of an earlier send by its number. Otherwise they
        // select the pending tickets of the range.
        if (opciones_.NumeroEnvio != 0)
            tickets_.RellenarSentenciasRepeticion(opciones_.NumeroEnvio);
        else
            tickets_.RellenarSentenciasEnvio(opciones_.Desde, opciones_.Hasta);
        // Commits the transaction's work while keeping it open, before the totals query is rebuilt
        // on it.
        if (sitio_.Conexiones.IBTransactionHistorico.inTransaction())
            sitio_.Conexiones.IBTransactionHistorico.commitRetaining();
        totales_.close();
        totales_.unprepare();
        // The statement lines are joined with CRLF. The store code is always bound, and the send
        // number only for a repetition.
        totales_.setSelectSql(tickets_.SQLTotalesTicket.join(QStringLiteral("\r\n")));
        totales_.setParam(QStringLiteral("ParCodigoTienda"), sitio_.Parametros.CodigoTienda);
        if (opciones_.NumeroEnvio != 0)
            totales_.setParam(QStringLiteral("ParNumeroEnvio"), opciones_.NumeroEnvio);
        totales_.open();
        // Ticket counts show as whole numbers. Every other column of the totals uses the money
        // format.
        for (int i = 0; i < totales_.fieldCount(); ++i)
            totales_.field(i)->setDisplayFormat(
                totales_.field(i)->name().compare(QLatin1String("NUMEROTICKETS"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("#,##0")
                    : kFormatoImporte);
    } catch (const std::exception& e) {
        avisos().Fallo(e);
    }
}

QString TEnvioVentas::Referencia() const
{
    // The store code and today's date in day-month-year order, with dashes. Repetitions do not use
    // this text.
    return QStringLiteral("Envío de Tickets: Tienda %1 (%2)")
        .arg(sitio_.Parametros.CodigoTienda, QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
}

TResultadoEnvioVentas
TEnvioVentas::Enviar(const std::function<TEntregaVentas(const QString& referencia)>& entregar)
{
    TResultadoEnvioVentas r;
    // Its result is not checked here. A failed open was already reported, and the calls below fail
    // on their own.
    Abrir();
    const bool repeticion = opciones_.NumeroEnvio != 0;
    if (repeticion) {
        // A send of another store, or none: six empty table files would be no repetition.
        qint64 tickets = 0;
        try {
            tickets = tickets_.TicketsDelEnvio(opciones_.NumeroEnvio);
        } catch (const std::exception& e) {
            r.Fallo = TextoError(e);
            r.Avisado = true;
            avisos().Fallo(e);
            return r;
        }
        // Not marked Avisado, because nothing has been shown yet. The caller is left to say it.
        if (tickets == 0) {
            r.Fallo =
                QStringLiteral("El envío %1 no tiene tickets de esta tienda").arg(opciones_.NumeroEnvio);
            return r;
        }
    } else if (!cargado_ || cargado_->first != opciones_.Desde || cargado_->second != opciones_.Hasta) {
        // The list shown is the range sent: loaded again when the range changed since.
        if (!CargarPendientes()) {
            r.Fallo = QStringLiteral("No se han podido leer los tickets pendientes de envío.");
            r.Avisado = true;
            return r;
        }
    }
    PrepararConsultas();
    // The callback builds and delivers the package. A repetition gets a plain reference without
    // store or date.
    const TEntregaVentas entrega = entregar(repeticion ? QStringLiteral("Envío de Tickets") : Referencia());
    if (!entrega.Entregado) {
        // An undelivered send with no reason is taken as a cancellation by the user. Avisado
        // follows whether a reason was already given.
        r.Fallo = entrega.Fallo.isEmpty() ? QStringLiteral("Envío cancelado por el usuario") : entrega.Fallo;
        r.Avisado = !entrega.Fallo.isEmpty();
        totales_.close();
        return r;
    }
    r.Entregado = true;
    r.ArchivoEnviado = entrega.ArchivoEnviado;
    // The address actually used is kept in the parameters for the next send.
    sitio_.Parametros.EMail = entrega.EMail;
    // A repetition is neither recorded again nor re-marked. It reports the send number it
    // repeated.
    if (repeticion) {
        r.Enviado = true;
        r.NumeroEnvio = opciones_.NumeroEnvio;
        r.TicketsEnviados = int(tickets_.IdsTicketsPaquete.size());
        totales_.close();
        return r;
    }
    try {
        // Only a first send gets a new record. Its number comes back from the insert.
        r.NumeroEnvio = registrar(entrega);
        r.TicketsEnviados = int(tickets_.IdsTicketsPaquete.size());
        r.Enviado = true;
    } catch (const std::exception& e) {
        // Delivered but not recorded: the tickets stay pending and go again in the next send,
        // where the head office discards what it already has.
        r.Fallo = QStringLiteral("El fichero %1 se ha entregado a la central, pero no se ha podido "
                                 "registrar el envío ni marcar sus tickets: %2\r\nLos tickets siguen "
                                 "pendientes: el próximo envío los incluirá de nuevo y la central "
                                 "descartará los que ya tiene.")
                      .arg(QFileInfo(entrega.ArchivoEnviado).fileName(), TextoError(e));
        r.Avisado = true;
        avisos().Fallo(QStringLiteral("Envío entregado pero no registrado"), r.Fallo);
    }
    totales_.close();
    return r;
}

namespace {

bool bloqueo(const std::exception& e)
{
    // Only Firebird errors are checked. Any other exception is never treated as a lock.
    const auto* bd = dynamic_cast<const fb::FbError*>(&e);
    return bd &&
        (bd->hasCode(fb::isc::lock_conflict) || bd->hasCode(fb::isc::deadlock) ||
         bd->hasCode(fb::isc::update_conflict));
}

} // namespace

// The record of the send and the marks of its rows, in one transaction: both or neither. A row
// another program holds is waited for a while, then the whole is tried again until the wait
// is over.
int TEnvioVentas::registrar(const TEntregaVentas& entrega)
{
    // The transaction waits for locked rows instead of failing at once. Its per-statement wait and
    // the outer retry limit both use EsperaBloqueo seconds, at least 1. For example, a value of 0
    // gives a 1 s lock wait and a 1000 ms retry limit.
    fb::TransactionParams params;
    params.nowait = false;
    params.lockTimeout = std::max(1, opciones_.EsperaBloqueo);
    fb::Transaction tr(sitio_.Conexiones.IBDBHistorico, params);
    QElapsedTimer reloj;
    reloj.start();
    const qint64 limite = qint64(std::max(1, opciones_.EsperaBloqueo)) * 1000;
    for (;;) {
        try {
            // Each retry starts the transaction afresh after the rollback below.
            tr.start();
            int numero = 0;
            {
                fb::Statement st(tr);
                st.prepare(SentenciaRegistrarEnvio());
                // The reference is cut to its first 50 characters.
                st.setString(QStringLiteral("REFERENCIA"), entrega.Referencia.left(50));
                st.setValue(QStringLiteral("FECHA_ENVIO"), QDateTime::currentDateTime());
                const struct {
                    const char* columna;
                    const char* total;
                } totales[] = {{"TOTAL_EFECTIVO", "TOTALCOBRADO"},
                               {"TOTAL_TARJETA", "TOTALCOBRADOTARJETA"},
                               {"TOTAL_CREDITO", "TOTALCOBRADOCREDITO"},
                               {"TOTAL_TICKETS", "TOTALTICKET"}};
                for (const auto& t : totales) {
                    // Each total comes from the current row of the totals query. If the query is
                    // closed or a value is null, 0.0 is stored.
                    const data::Field* f = totales_.active() ? totales_.findField(QLatin1String(t.total))
                                                             : nullptr;
                    st.setValue(QLatin1String(t.columna), f && !f->isNull() ? f->asFloat() : 0.0);
                }
                st.setString(QStringLiteral("RUTA_FICHERO"), entrega.ArchivoEnviado);
                st.setString(QStringLiteral("OBSERVACIONES"), entrega.Observaciones);
                st.execute();
                // The insert returns the new send's number in its first column. With no row
                // returned, the number is 0.
                numero = st.fetch() ? traspasos::IdDe(st.value(0)) : 0;
                st.closeCursor();
            }
            // The marking runs in the same transaction, so a failure here also undoes the record.
            MarcarTicketsEnviados(numero, &tr);
            tr.commit();
            return numero;
        } catch (const std::exception& e) {
            try {
                // The rollback's own failure is swallowed, so the original error is what gets
                // rethrown.
                if (tr.inTransaction())
                    tr.rollback();
            } catch (const std::exception&) {
                // The first failure is the one to tell.
            }
            // Errors other than locks end at once. A lock is retried every 200 ms until the limit
            // has passed since the first attempt.
            if (!bloqueo(e) || reloj.elapsed() >= limite)
                throw;
            QThread::msleep(200);
        }
    }
}

void TEnvioVentas::MarcarTicketsEnviados(int numeroEnvio, fb::Transaction* transaccion)
{
    // The status text is optional and is shown only when the caller supplied a callback.
    if (opciones_.Estado)
        opciones_.Estado(QStringLiteral("  Marcando Tickets enviados ..."));
    tickets_.MarcarEnviadosPaquete(numeroEnvio, transaccion);
}

namespace {

// Whether a package statement selects any row: its FROM and WHERE lines, without its columns
// and its order.
bool hayFilas(TContextoSitio& sitio, const QStringList& lineas)
{
    // Lines before the first one beginning with FROM are dropped, and so is every ORDER BY line.
    // For example, "SELECT a", "FROM T", "WHERE x", "ORDER BY a" become "SELECT FIRST 1 1", "FROM
    // T", "WHERE x".
    QStringList cuerpo;
    for (const QString& linea : lineas) {
        const QString l = linea.trimmed();
        if (cuerpo.isEmpty() && !l.startsWith(QLatin1String("FROM "), Qt::CaseInsensitive))
            continue;
        if (!l.startsWith(QLatin1String("ORDER BY"), Qt::CaseInsensitive))
            cuerpo << linea;
    }
    // A statement with no FROM line cannot be cut down, so it is taken as selecting rows.
    if (cuerpo.isEmpty())
        return true;
    TqvIBQuery q;
    q.setTransaction(&sitio.Conexiones.IBTransactionHistorico);
    q.setSelectSql(QStringLiteral("SELECT FIRST 1 1\r\n") + cuerpo.join(QStringLiteral("\r\n")));
    // The store code is the only parameter bound, so the statements must need no other.
    q.setParam(QStringLiteral("ParCodigoTienda"), sitio.Parametros.CodigoTienda);
    q.open();
    const bool hay = !q.isEmpty();
    q.close();
    return hay;
}

} // namespace

bool TEnvioVentas::PaqueteVacio()
{
    // Vouchers and cash movements go in every package whose range holds them: a range with
    // only those is still a send.
    try {
        // The first statement that selects a row ends the search. A package is empty only when all
        // three select nothing.
        for (const QStringList* l :
             {&tickets_.SQLCabecerasTicket, &tickets_.SQLMovimientosCaja, &tickets_.SQLVales})
            if (hayFilas(sitio_, *l))
                return false;
    } catch (const std::exception&) {
        // A failing check counts as not empty, so the send goes on and the package's own writing
        // reports the error.
        return false; // not known: the package's own writing tells what fails
    }
    return true;
}

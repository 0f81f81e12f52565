#include "transfer/roads/EnvioVentas.h"
#include "platform/fb/FbDatabase.h"
#include "platform/net/ErrorRed.h"
#include "platform/net/FtpCliente.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/zip/Zip.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kFormatoImporte = QStringLiteral("#,###.##");

QDateTime inicioDia(const QDate& d)
{
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

// A delivery error as the user reads it.
QString textoError(const std::exception& e)
{
    const auto* red = dynamic_cast<const net::ErrorRed*>(&e);
    return red ? red->message() : QString::fromUtf8(e.what());
}

void borrarFicheros(const QString& carpeta)
{
    for (const QString& f : FicherosPaqueteVentas())
        QFile::remove(carpeta + f);
}

// A package of the same name still in the FTP folder has not been fetched by the head office
// yet: replacing it would lose the tickets it holds.
bool comprobarPaqueteFTP(const TPaqueteVentas& p, const QString& archivo, QString& fallo)
{
    net::CuentaFtp cuenta;
    SepararServidorFTP(p.FTPDireccion, cuenta.servidor, cuenta.puerto);
    cuenta.usuario = p.FTPUsuario;
    cuenta.clave = p.FTPClave;
    net::FtpCliente ftp(cuenta);
    try {
        ftp.comprobarCarpeta(QString());
    } catch (const net::ErrorRed& e) {
        throw net::ErrorRed(QStringLiteral("No se ha podido conectar con el servidor ") + p.FTPDireccion,
                            e.codigo());
    }
    const QString nombre = QFileInfo(archivo).fileName();
    const QStringList nombres = ftp.listarNombres(p.FTPCarpeta);
    ftp.desconectar();
    for (const QString& n : nombres) {
        if (n.section(QLatin1Char('/'), -1) == nombre) {
            fallo = QStringLiteral("La carpeta FTP \"%1\" ya tiene un fichero %2 que la central aún no ha "
                                   "recogido. No se ha enviado para no sustituirlo.")
                        .arg(p.FTPCarpeta, nombre);
            MostrarAviso(QStringLiteral("No se ha enviado el fichero por FTP"), fallo);
            return false;
        }
    }
    return true;
}

// Texts that reach the send record, a store folder for the upload, and no package of the same
// name waiting on the server. Sets the reason and shows it when the send cannot go.
bool comprobarAntesDeEnviar(const TPaqueteVentas& p, const QString& archivo, QString& fallo)
{
    const auto rechazar = [&fallo](const QString& corto, const QString& motivo) {
        fallo = motivo;
        MostrarAviso(corto, motivo);
        return false;
    };
    const struct {
        const QString& etiqueta;
        const QString& texto;
    } textos[] = {{p.EtiquetaReferencia, p.Referencia}, {p.EtiquetaObservaciones, p.Observaciones}};
    for (const auto& t : textos) {
        const qsizetype i = fb::firstNonLatin1(t.texto);
        if (i >= 0)
            return rechazar(QStringLiteral("Envío no realizado"),
                            QStringLiteral("El carácter \"%1\" de \"%2\" no se puede guardar en el registro "
                                           "del envío. Cámbielo o quítelo y vuelva a aceptar.")
                                .arg(t.texto.mid(i, t.texto[i].isHighSurrogate() ? 2 : 1), t.etiqueta));
    }
    if (!p.PorFTP)
        return true;
    if (p.FTPCarpeta.trimmed().isEmpty())
        return rechazar(QStringLiteral("Envío no realizado"),
                        QStringLiteral("No está configurada la carpeta FTP de la tienda (FTP_Carpeta, "
                                       "sección [Conexion] de %1): el fichero no se envía, porque en la "
                                       "raíz del servidor la central no lo recoge.")
                            .arg(FicheroConfiguracionEnvios()));
    try {
        return comprobarPaqueteFTP(p, archivo, fallo);
    } catch (const std::exception& e) {
        const QString motivo = textoError(e);
        return rechazar(QStringLiteral("No se ha podido enviar el fichero por FTP"),
                        QStringLiteral("No se ha podido enviar el fichero por FTP: ") + motivo +
                            QStringLiteral("\r\nNo se ha enviado nada."));
    }
}

} // namespace

const QStringList& FicherosPaqueteVentas()
{
    static const QStringList ficheros = {
        QStringLiteral("Clientes.QV"),         QStringLiteral("Vales.QV"),
        QStringLiteral("Cabeceras_Ticket.QV"), QStringLiteral("Lineas_Ticket.QV"),
        QStringLiteral("Totales_Ticket.QV"),   QStringLiteral("Movimientos_Caja.QV")};
    return ficheros;
}

TEntregaVentas EntregarPaqueteVentas(TDatosTickets& tickets, const TPaqueteVentas& p)
{
    TEntregaVentas r;
    const auto paso = [&p](const QString& texto) {
        if (p.Paso)
            p.Paso(texto);
    };
    const QString& carpeta = p.Carpeta;
    const QString archivo = carpeta + p.Nombre + QStringLiteral(".zip");
    if (!comprobarAntesDeEnviar(p, archivo, r.Fallo))
        return r;
    if (carpeta.isEmpty() || !QDir().mkpath(carpeta)) {
        r.Fallo = QStringLiteral("No se puede usar la carpeta \"%1\" para el fichero de envío.").arg(carpeta);
        MostrarAviso(QStringLiteral("Envío no realizado"), r.Fallo);
        return r;
    }
    if (!tickets.GenerarFicherosEnvio(carpeta)) {
        // The engine already showed why; the files written so far are not sent.
        borrarFicheros(carpeta);
        r.Fallo = QStringLiteral("No se han podido generar los ficheros del envío.");
        return r;
    }

    QStringList miembros;
    for (const QString& f : FicherosPaqueteVentas())
        if (QFileInfo::exists(carpeta + f))
            miembros << carpeta + f;
    if (p.Empaquetando)
        p.Empaquetando(int(miembros.size()));
    QStringList erroresZip;
    TZip zip;
    zip.setOverwrite(true);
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
        empaquetado = zip.Execute();
    } catch (const std::exception& e) {
        erroresZip << QString::fromUtf8(e.what());
    }
    if (!empaquetado) {
        QFile::remove(archivo);
        r.Fallo = QStringLiteral("No se ha podido generar el fichero %1.").arg(archivo);
        MostrarAviso(QStringLiteral("No se ha podido generar el fichero ZIP"),
                     (QStringList{r.Fallo} + erroresZip).join(QStringLiteral("\r\n")) +
                         QStringLiteral("\r\nNo se ha enviado nada."));
        return r;
    }
    r.Empaquetado = true;
    r.Referencia = p.Referencia;
    r.Observaciones = p.Observaciones;
    r.EMail = p.EMail;
    r.ArchivoEnviado = archivo;
    for (const QString& f : miembros)
        QFile::remove(f);

    paso(QStringLiteral("Fichero generado. Enviando ...."));
    QString via;
    try {
        if (p.PorEMail) {
            via = QStringLiteral("E-mail");
            EnviarEMail(p.EMail, archivo, p.Referencia, p.Observaciones);
        }
        if (p.PorFTP) {
            via = QStringLiteral("FTP");
            EnviarFicheroFTP(archivo, p.FTPUsuario, p.FTPClave, p.FTPDireccion, p.FTPCarpeta);
        }
    } catch (const std::exception& e) {
        const QString motivo = textoError(e);
        // The tickets stay unsent and go in the next package: this one is not kept.
        QFile::remove(archivo);
        r.ArchivoEnviado.clear();
        r.Fallo = QStringLiteral("No se ha podido enviar el fichero por %1: %2").arg(via, motivo);
        MostrarAviso(QStringLiteral("No se ha podido enviar el fichero por %1").arg(via),
                     motivo + QStringLiteral("\r\nEl envío no se ha completado."));
        return r;
    }
    paso(QStringLiteral("Envio completado"));
    r.Entregado = true;
    return r;
}

TEnvioVentas::TEnvioVentas(TContextoSitio& sitio, TOpcionesEnvioVentas opciones)
    : sitio_(sitio), opciones_(std::move(opciones)), sinUsuario_(sitio.Conexiones, opciones_.Desatendido)
{
    pendientes_.setObjectName(QStringLiteral("qvRxMDatos"));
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
    totales_.UniDirectional = true;
    totales_.setBufferChunks(100);
    totales_.setTransaction(&sitio_.Conexiones.IBTransactionHistorico);
    try {
        sitio_.Conexiones.ConectarBDHistorico(sitio_.Parametros.RutaBDHistorico);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

TEnvioVentas::~TEnvioVentas()
{
    Cerrar();
}

void TEnvioVentas::Cerrar()
{
    if (cerrado_)
        return;
    cerrado_ = true;
    try {
        if (totales_.active())
            totales_.close();
        sitio_.Conexiones.ConectarBDHistorico(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

bool TEnvioVentas::CargarPendientes()
{
    try {
        if (totales_.active())
            totales_.close();
        historico_.AbrirPendientesEnvio(inicioDia(opciones_.Desde), inicioDia(opciones_.Hasta));
        data::DataSet& q = historico_.qPendientesEnvio;
        pendientes_.close();
        pendientes_.open();
        pendientes_.emptyTable();
        pendientes_.disableControls();
        struct Desbloqueo {
            data::DataSet& ds;
            ~Desbloqueo() { ds.enableControls(); }
        } desbloqueo{pendientes_};
        for (q.first(); !q.eof(); q.next()) {
            pendientes_.append();
            for (int i = 0; i < q.fieldCount(); ++i) {
                const data::Field* f = q.field(i);
                if (pendientes_.ExisteCampo(f->name()))
                    pendientes_.fieldByName(f->name())->setValue(f->value());
            }
            pendientes_.post();
        }
        pendientes_.first();
        return true;
    } catch (const std::exception& e) {
        if (pendientes_.editing())
            pendientes_.cancel();
        MostrarErrorBD(e);
        return false;
    }
}

void TEnvioVentas::PrepararConsultas()
{
    try {
        tickets_.RellenarSentenciasEnvio(opciones_.Desde, opciones_.Hasta);
        if (sitio_.Conexiones.IBTransactionHistorico.inTransaction())
            sitio_.Conexiones.IBTransactionHistorico.commitRetaining();
        totales_.close();
        totales_.unprepare();
        totales_.setSelectSql(tickets_.SQLTotalesTicket.join(QStringLiteral("\r\n")));
        totales_.setParam(QStringLiteral("ParCodigoTienda"), sitio_.Parametros.CodigoTienda);
        totales_.open();
        for (int i = 0; i < totales_.fieldCount(); ++i)
            totales_.field(i)->setDisplayFormat(kFormatoImporte);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

QString TEnvioVentas::Referencia() const
{
    return QStringLiteral("Envío de Tickets: Tienda %1 (%2)")
        .arg(sitio_.Parametros.CodigoTienda, QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
}

TResultadoEnvioVentas
TEnvioVentas::Enviar(const std::function<TEntregaVentas(const QString& referencia)>& entregar)
{
    TResultadoEnvioVentas r;
    try {
        PrepararConsultas();
        const TEntregaVentas entrega = entregar(Referencia());
        if (!entrega.Entregado) {
            r.Fallo = entrega.Fallo.isEmpty() ? QStringLiteral("Envío cancelado por el usuario")
                                              : entrega.Fallo;
        } else {
            sitio_.Parametros.EMail = entrega.EMail;
            TqvIBDataSet& envios = historico_.qvIBDataSetEnvios;
            envios.close();
            envios.open();
            envios.append();
            envios.fieldByName(QStringLiteral("REFERENCIA"))->setValue(entrega.Referencia.left(50));
            envios.fieldByName(QStringLiteral("RUTA_FICHERO"))->setValue(entrega.ArchivoEnviado);
            envios.fieldByName(QStringLiteral("OBSERVACIONES"))->setValue(entrega.Observaciones);
            envios.fieldByName(QStringLiteral("FECHA_ENVIO"))->setValue(QDateTime::currentDateTime());
            const struct {
                const char* columna;
                const char* total;
            } totales[] = {{"TOTAL_EFECTIVO", "TOTALCOBRADO"},
                           {"TOTAL_TARJETA", "TOTALCOBRADOTARJETA"},
                           {"TOTAL_CREDITO", "TOTALCOBRADOCREDITO"},
                           {"TOTAL_TICKETS", "TOTALTICKET"}};
            for (const auto& t : totales) {
                const data::Field* f = totales_.active() ? totales_.findField(QLatin1String(t.total))
                                                         : nullptr;
                envios.fieldByName(QLatin1String(t.columna))
                    ->setValue(f && !f->isNull() ? f->asFloat() : 0.0);
            }
            envios.post();
            const int numero = envios.fieldByName(QStringLiteral("IDENVIOS"))->asInteger();
            MarcarTicketsEnviados(numero);
            envios.close();
            r.TicketsEnviados = int(tickets_.IdsTicketsPaquete.size());
            r.Enviado = true;
        }
    } catch (const std::exception& e) {
        r = {};
        r.Fallo = QStringLiteral("No se ha podido registrar el envío: ") + QString::fromUtf8(e.what());
        MostrarErrorBD(e);
    }
    totales_.close();
    return r;
}

void TEnvioVentas::MarcarTicketsEnviados(int numeroEnvio)
{
    if (opciones_.Estado)
        opciones_.Estado(QStringLiteral("  Marcando Tickets enviados ..."));
    tickets_.MarcarEnviadosPaquete(numeroEnvio);
}

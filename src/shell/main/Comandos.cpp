#include "shell/main/Comandos.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include "platform/fb/FbError.h"
#include "shell/main/FormPrincipal.h"
#include <QDir>
#include "platform/sys/Senales.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "transfer/engine/DatosHistorico.h"
#include <QCoreApplication>
#include "services/credits/FormCreditos.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "transfer/engine/Avisos.h"
#include "services/progress/Diario.h"
#include "shell/ftp/ComprobacionFTP.h"
#include "transfer/tickets/ImportacionTickets.h"
#include "shell/config/ConfiguracionEnvios.h"
#include "shell/masters/MantenimientoHistorico.h"
#include "services/progress/HostPrincipal.h"
#include "services/skin/SkinQV.h"
#include "services/progress/Diario.h"
#include "shell/resend/RepeticionEnvios.h"
#include "transfer/tickets/ExportacionTickets.h"
#include "transfer/tickets/InformacionEnvio.h"
#include "transfer/roads/EnvioVentas.h"

namespace {

// Both connections are closed after the window, whatever happened in it; each on its own.
void CerrarConexiones(TConexionesSitio& dt)
{
    try {
        dt.ConectarBDHistorico(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    try {
        dt.ConectarBDV7(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

} // namespace

namespace comandos {

bool BasesDisponibles(TContextoSitio& sitio, QWidget* principal, const QString& ventana, bool historico,
                      bool v7)
{
    TConexionesSitio& dt = sitio.Conexiones;
    struct Base {
        bool pedida;
        bool esHistorico;
        const char* nombre;
    };
    for (const Base& b :
         {Base{historico, true, "de Histórico"}, Base{v7, false, "de gestión (Vorlan7 SQL)"}}) {
        if (!b.pedida)
            continue;
        fb::Database& db = b.esHistorico ? dt.IBDBHistorico : dt.IBDBVorlan7SQL;
        if (db.connected())
            continue;
        const QString ruta = b.esHistorico ? sitio.Parametros.RutaBDHistorico : sitio.Parametros.RutaBDV7;
        const QString nombre = QString::fromUtf8(b.nombre);
        TextosAviso por;
        if (ruta.trimmed().isEmpty()) {
            por = {QStringLiteral("Falta la ruta de la base de datos %1").arg(nombre),
                   QStringLiteral("Indíquela en la configuración de envíos.")};
        } else {
            // Opened and closed again: the window opens its databases itself.
            try {
                const bool abierta = b.esHistorico ? dt.ConectarBDHistorico(ruta) : dt.ConectarBDV7(ruta);
                if (b.esHistorico)
                    dt.ConectarBDHistorico(QString());
                else
                    dt.ConectarBDV7(QString());
                if (abierta)
                    continue;
                por = {QStringLiteral("No se ha podido abrir la base de datos %1").arg(nombre),
                       QDir::toNativeSeparators(ruta)};
            } catch (const fb::FbError& e) {
                por = TextosErrorBD(e);
            } catch (const std::exception& e) {
                por = TextosError(e);
            }
        }
        const QString texto = QStringLiteral(
                                  "No se puede abrir %1.\r\n%2.\r\n%3\r\n\r\n¿Desea abrir ahora la "
                                  "configuración de envíos?")
                                  .arg(ventana, por.corto, por.largo);
        if (ConfirmarProceso(QStringLiteral("Base de datos no disponible"), texto)) {
            if (auto* p = qobject_cast<TFormPrincipal*>(principal))
                p->Envios1Click();
            else
                ConfigurarEnvios(sitio, principal);
        }
        return false;
    }
    return true;
}

void ConfigurarEnvios(TContextoSitio& sitio, QWidget* principal, const QString& motivo)
{
    TConexionesSitio& dt = sitio.Conexiones;
    try {
        // The window is where a wrong path gets mended: it opens also when the history
        // database cannot be reached (its store lookup then finds nothing).
        // Its failure is said in the window, not in a box after the one that offered it.
        QString porque = motivo;
        try {
            dt.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
        } catch (const std::exception& e) {
            if (porque.isEmpty())
                porque = TextoError(e);
        }
        TFormConfiguracionEnvios ventana(sitio, principal);
        ventana.CargarConfiguracion(sitio.Parametros.RutaBDV7, sitio.Parametros.RutaBDHistorico,
                                    sitio.Parametros.CodigoTienda, sitio.Parametros.NombreTienda);
        ventana.MostrarMotivo(porque);
        ventana.exec();
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    CerrarConexiones(dt);
}

void MantenimientoHistorico(TContextoSitio& sitio, QWidget* principal)
{
    if (!BasesDisponibles(sitio, principal, QStringLiteral("los Maestros de Histórico"), true, true))
        return;
    TConexionesSitio& dt = sitio.Conexiones;
    try {
        if (dt.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico) &&
            dt.ConectarBDV7(sitio.Parametros.RutaBDV7)) {
            TDatosHistorico historico(sitio);
            historico.tTiendasHistorico.open();
            const auto id = [](data::DataSet& ds, const char* campo) {
                return ds.active() && !ds.isEmpty() ? int(ds.fieldByName(QLatin1String(campo))->asInteger())
                                                    : 0;
            };
            historico.AbrirCajasTienda(id(historico.tTiendasHistorico, "IDTIENDAS"));
            historico.AbrirSeriesCaja(id(historico.tCajasHistorico, "IDCAJAS"));
            TFormMantenimientoHistorico ventana(sitio, historico, principal);
            ventana.exec();
        }
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    CerrarConexiones(dt);
}

void ExportarArticulosPrecios(TContextoSitio& sitio, QWidget* principal)
{
    if (!BasesDisponibles(sitio, principal, QStringLiteral("la exportación de artículos y precios"), false,
                          true))
        return;
    TFormExportacionArticulosV7SQL ventana(sitio, principal);
    ventana.exec();
}

void ExportarClientes(TContextoSitio& sitio, QWidget* principal)
{
    if (!BasesDisponibles(sitio, principal, QStringLiteral("la exportación de clientes"), false, true))
        return;
    TFormExportacionClientesV7SQL ventana(sitio, principal);
    ventana.exec();
}

void ImportarTickets(TContextoSitio& sitio, QWidget* principal)
{
    if (!BasesDisponibles(sitio, principal, QStringLiteral("la importación de ventas"), true, false))
        return;
    TFormImportacionTickets ventana(sitio, principal);
    ventana.exec();
}

void GenerarAlbaranes(TContextoSitio& sitio, TDatosInformes& informes, QWidget* principal)
{
    if (!BasesDisponibles(sitio, principal, QStringLiteral("la generación de albaranes"), true, true))
        return;
    TConexionesSitio& dt = sitio.Conexiones;
    // The window opens no database: both are connected here (no other command leaves them
    // open) and closed afterwards, also on error.
    try {
        dt.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
        dt.ConectarBDV7(sitio.Parametros.RutaBDV7);
        TFormGeneracionAlbaranTickets ventana(informes, principal);
        ventana.exec();
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    AsignarCursorPantalla(crDefault);
    try {
        dt.ConectarBDHistorico(QString());
        dt.ConectarBDV7(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

void RepeticionEnvios(TContextoSitio& sitio, QWidget* principal)
{
    if (!BasesDisponibles(sitio, principal, QStringLiteral("la repetición de envíos"), true, false))
        return;
    TFormRepeticionEnvios ventana(sitio, principal);
    ventana.exec();
}

void Creditos(QWidget* principal)
{
    TFormCreditos creditos(principal);
    // The window takes the main window's skin, before it shows and again once it closed.
    auto* skin = HostPrincipal::Actual() ? qobject_cast<TSkinQV*>(HostPrincipal::Actual()->SkinDataQV())
                                         : nullptr;
    if (skin)
        skin->AplicarSkin(&creditos);
    creditos.exec();
    if (skin)
        skin->AplicarSkin(&creditos);
}

bool ImportarDatos(TContextoSitio& sitio, QWidget* principal, int tipoImportacion)
{
    if (!BasesDisponibles(sitio, principal,
                          tipoImportacion == 2 ? QStringLiteral("la importación de clientes")
                                               : QStringLiteral("la importación de artículos y precios"),
                          false, true))
        return false;
    TFormImportacionDatosV7SQL ventana(sitio, principal);
    ventana.TipoImportacion = tipoImportacion;
    ventana.exec();
    return ventana.ResultadoTraspaso;
}

bool ExportarVentas(TContextoSitio& sitio, QWidget* principal, bool automatico, const QDate& desde,
                    const QDate& hasta)
{
    if (!automatico) {
        if (!BasesDisponibles(sitio, principal, QStringLiteral("la exportación de ventas"), true, true))
            return false;
        TFormExportacionTickets ventana(sitio, principal);
        return ventana.exec() == QDialog::Accepted && ventana.FalloEnvio.isEmpty();
    }
    // Job "2": the road loads and sends; only the send window asks the user.
    const QString rango = QStringLiteral("el %1 y el %2")
                              .arg(desde.toString(QStringLiteral("dd/MM/yyyy")),
                                   hasta.toString(QStringLiteral("dd/MM/yyyy")));
    // Until the send window opens nobody answers: the road's notices go to the log.
    traspasos::TAvisosDiario diario;
    TOpcionesEnvioVentas opciones;
    opciones.Desde = desde;
    opciones.Hasta = hasta;
    opciones.Desatendido = true;
    opciones.Avisos = &diario;
    TEnvioVentas envio(sitio, std::move(opciones));
    if (!envio.CargarPendientes()) {
        // The load already said why; nothing is sent over tickets that could not be read.
        MostrarMensajeDlg(
            QStringLiteral("Exportación de ventas no realizada: no se han podido leer los tickets "
                           "pendientes de envío entre %1.")
                .arg(rango),
            mtError, mbOK);
        return false;
    }
    // Cash movements and vouchers of the range go even when no ticket is pending.
    envio.PrepararConsultas();
    if (envio.PaqueteVacio()) {
        MostrarMensajeDlg(
            QStringLiteral("No hay tickets, movimientos de caja ni vales que enviar entre %1: no "
                           "se envía nada.")
                .arg(rango),
            mtInformation, mbOK);
        return true;
    }
    // From the send window on a person answers: its boxes and the end notice are shown too,
    // and still written to the log.
    TVentanasConUsuario conUsuario;
    traspasos::TAvisosDialogos dialogos;
    envio.Opciones().Avisos = &dialogos;
    const TResultadoEnvioVentas r = envio.Enviar([principal, &sitio, &envio](const QString& referencia) {
        return EntregarVentas(principal, sitio, envio.Tickets(), referencia);
    });
    if (!r.Enviado) {
        // A stop signal closed the send window: the run says so, not that the send failed.
        if (sys::stopSignal())
            return false;
        // A failure the send showed already gets no second box.
        // The clerk's own cancel is no warning.
        if (!r.Avisado)
            MostrarMensajeDlg(QStringLiteral("Exportación de ventas no realizada: ") + r.Fallo,
                              r.Fallo == QStringLiteral("Envío cancelado por el usuario") ? mtInformation
                                                                                          : mtWarning,
                              mbOK);
        return false;
    }
    MostrarMensajeDlg(QStringLiteral("Exportación de ventas terminada: %1 (entre %2).")
                          .arg(CuentaTraspaso(r.TicketsEnviados, QStringLiteral("ticket enviado"),
                                              QStringLiteral("tickets enviados")))
                          .arg(rango),
                      mtInformation, mbOK);
    return true;
}

TFinComprobacionFTP ComprobarFTP(TContextoSitio& sitio, QWidget*)
{
    // Never a box: whatever escapes the poll goes to the log too.
    try {
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(sitio);
        return {r.Lineas.isEmpty() ? QString() : r.Lineas.last(), r.Fallos};
    } catch (const std::exception& e) {
        const QString linea = QStringLiteral("Comprobación FTP: ") + TextoError(e);
        EscribirDiario(linea);
        return {linea, {}};
    }
}

} // namespace comandos

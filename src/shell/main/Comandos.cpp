#include "shell/main/Comandos.h"
#include "platform/sys/Senales.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "transfer/engine/DatosTraspasos.h"
#include "services/settings/ParametrosEnvio.h"
#include <QCoreApplication>
#include "services/credits/FormCreditos.h"
#include "services/dialogs/DialogosDesatendidos.h"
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
void CerrarConexiones(TDatosTraspasos& dt)
{
    try {
        dt.ConectarBDHistorico(QString());
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    try {
        dt.ConectarBDV7(QString(), false);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

} // namespace

namespace comandos {

void NoDisponible(QWidget*, const QString& ventana)
{
    MostrarMensajeDlg(
        QStringLiteral("La ventana \"%1\" aún no está disponible en esta versión.").arg(ventana),
        mtInformation, mbOK);
}

void ConfigurarEnvios(QWidget* principal, const QString& motivo)
{
    TDatosTraspasos& dt = *DatosTraspasos;
    try {
        // The window is where a wrong path gets mended: it opens also when the history
        // database cannot be reached (its store lookup then finds nothing).
        try {
            dt.ConectarBDHistorico(ParametrosEnvio.RutaBDHistorico);
        } catch (const std::exception& e) {
            MostrarErrorBD(e);
        }
        TFormConfiguracionEnvios ventana(*DatosTraspasos, principal);
        ventana.CargarConfiguracion(ParametrosEnvio.RutaBDV7, ParametrosEnvio.RutaBDHistorico,
                                    ParametrosEnvio.CodigoTienda, ParametrosEnvio.NombreTienda);
        ventana.MostrarMotivo(motivo);
        ventana.exec();
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    CerrarConexiones(dt);
}

void MantenimientoHistorico(QWidget* principal)
{
    // Without a path the connection would just stay closed and the window never open.
    for (const auto& [ruta, nombre] : {std::pair{ParametrosEnvio.RutaBDHistorico, "de Histórico"},
                                       std::pair{ParametrosEnvio.RutaBDV7, "de gestión (Vorlan7 SQL)"}})
        if (ruta.trimmed().isEmpty()) {
            MostrarMensajeDlg(QStringLiteral("No se pueden abrir los Maestros de Histórico: falta la ruta de "
                                             "la base de datos %1.\r\nIndíquela en la configuración de "
                                             "envíos.")
                                  .arg(QString::fromUtf8(nombre)),
                              mtWarning, mbOK);
            return;
        }
    TDatosTraspasos& dt = *DatosTraspasos;
    try {
        if (dt.ConectarBDHistorico(ParametrosEnvio.RutaBDHistorico) &&
            dt.ConectarBDV7(ParametrosEnvio.RutaBDV7, false)) {
            dt.tTiendasHistorico.open();
            const auto id = [](data::DataSet& ds, const char* campo) {
                return ds.active() && !ds.isEmpty() ? int(ds.fieldByName(QLatin1String(campo))->asInteger())
                                                    : 0;
            };
            dt.AbrirCajasTienda(id(dt.tTiendasHistorico, "IDTIENDAS"));
            dt.AbrirSeriesCaja(id(dt.tCajasHistorico, "IDCAJAS"));
            TFormMantenimientoHistorico ventana(dt, dt, principal);
            ventana.exec();
        }
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    CerrarConexiones(dt);
}

void ExportarArticulosPrecios(QWidget* principal)
{
    TFormExportacionArticulosV7SQL ventana(*DatosTraspasos, principal);
    ventana.exec();
}

void ExportarClientes(QWidget* principal)
{
    TFormExportacionClientesV7SQL ventana(*DatosTraspasos, principal);
    ventana.exec();
}

void ImportarTickets(QWidget* principal)
{
    TFormImportacionTickets ventana(*DatosTraspasos, principal);
    ventana.exec();
}

void GenerarAlbaranes(QWidget* principal)
{
    if (!DatosTraspasos)
        return;
    // The reports data module stays for the rest of the run once made: the results table
    // keeps the notes of the last run.
    if (!DatosInformes)
        DatosInformes = new TDatosInformes(*DatosTraspasos, *DatosTraspasos, QCoreApplication::instance());
    TDatosTraspasos& dt = *DatosTraspasos;
    // The window opens no database: both are connected here (no other command leaves them
    // open) and closed afterwards, also on error.
    try {
        dt.ConectarBDHistorico(ParametrosEnvio.RutaBDHistorico);
        dt.ConectarBDV7(ParametrosEnvio.RutaBDV7, false);
        TFormGeneracionAlbaranTickets ventana(principal);
        ventana.exec();
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    AsignarCursorPantalla(crDefault);
    try {
        dt.ConectarBDHistorico(QString());
        dt.ConectarBDV7(QString(), false);
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
}

void RepeticionEnvios(QWidget* principal)
{
    TFormRepeticionEnvios ventana(*DatosTraspasos, principal);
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

bool ImportarDatos(QWidget* principal, int tipoImportacion)
{
    TFormImportacionDatosV7SQL ventana(*DatosTraspasos, principal);
    ventana.TipoImportacion = tipoImportacion;
    ventana.exec();
    return ventana.ResultadoTraspaso;
}

bool ExportarVentas(QWidget* principal, bool automatico, const QDate& desde, const QDate& hasta)
{
    if (!automatico) {
        TFormExportacionTickets ventana(*DatosTraspasos, principal);
        return ventana.exec() == QDialog::Accepted && ventana.FalloEnvio.isEmpty();
    }
    // Job "2": the road loads and sends; only the send window asks the user.
    const QString rango = QStringLiteral("el %1 y el %2")
                              .arg(desde.toString(QStringLiteral("dd/MM/yyyy")),
                                   hasta.toString(QStringLiteral("dd/MM/yyyy")));
    TOpcionesEnvioVentas opciones;
    opciones.Desde = desde;
    opciones.Hasta = hasta;
    opciones.Desatendido = true;
    TEnvioVentas envio(*DatosTraspasos, std::move(opciones));
    if (!envio.CargarPendientes()) {
        // The load already said why; nothing is sent over tickets that could not be read.
        MostrarMensajeDlg(
            QStringLiteral("Exportación de ventas no realizada: no se han podido leer los tickets "
                           "pendientes de envío entre %1.")
                .arg(rango),
            mtError, mbOK);
        return false;
    }
    if (envio.Pendientes().isEmpty()) {
        MostrarMensajeDlg(
            QStringLiteral("No hay tickets pendientes de envío entre %1: no se envía nada.").arg(rango),
            mtInformation, mbOK);
        return true;
    }
    // From the send window on a person answers: its boxes and the end notice are shown too,
    // and still written to the log.
    TVentanasConUsuario conUsuario;
    traspasos::TAvisosDialogos dialogos;
    traspasos::TAvisosInstalados avisos(dialogos);
    const TResultadoEnvioVentas r = envio.Enviar([principal, &envio](const QString& referencia) {
        return EntregarVentas(principal, *DatosTraspasos, envio.Tickets(), referencia);
    });
    if (!r.Enviado) {
        // A stop signal closed the send window: the run says so, not that the send failed.
        if (sys::stopSignal())
            return false;
        MostrarMensajeDlg(QStringLiteral("Exportación de ventas no realizada: ") + r.Fallo, mtWarning, mbOK);
        return false;
    }
    MostrarMensajeDlg(QStringLiteral("Exportación de ventas terminada: %1 tickets enviados (entre %2).")
                          .arg(r.TicketsEnviados)
                          .arg(rango),
                      mtInformation, mbOK);
    return true;
}

TFinComprobacionFTP ComprobarFTP(QWidget*)
{
    // Never a box: whatever escapes the poll goes to the log too.
    try {
        const TResumenComprobacionFTP r = ComprobarFTPCarpetas(*DatosTraspasos);
        return {r.Lineas.isEmpty() ? QString() : r.Lineas.last(), r.Fallos};
    } catch (const std::exception& e) {
        const QString linea = QStringLiteral("Comprobación FTP: ") + QString::fromUtf8(e.what());
        EscribirDiario(linea);
        return {linea, {}};
    }
}

} // namespace comandos

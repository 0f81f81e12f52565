#include "shell/main/Comandos.h"
#include "transfer/masters/ExportacionArticulosV7SQL.h"
#include "transfer/masters/ExportacionClientesV7SQL.h"
#include "transfer/masters/ImportacionDatosV7SQL.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "transfer/engine/DatosTraspasos.h"
#include "services/settings/ParametrosEnvio.h"
#include <QCoreApplication>
#include "services/credits/FormCreditos.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/HostPrincipal.h"
#include "services/skin/SkinQV.h"
#include "services/progress/Diario.h"
#include "shell/resend/RepeticionEnvios.h"
#include "transfer/tickets/ExportacionTickets.h"

namespace comandos {

void NoDisponible(QWidget*, const QString& ventana)
{
    MostrarMensajeDlg(
        QStringLiteral("La ventana \"%1\" aún no está disponible en esta versión.").arg(ventana),
        mtInformation, mbOK);
}

void ConfigurarEnvios(QWidget* principal)
{
    NoDisponible(principal, QStringLiteral("Configuración de envíos"));
}

void MantenimientoHistorico(QWidget* principal)
{
    NoDisponible(principal, QStringLiteral("Maestros de Histórico"));
}

void ExportarArticulosPrecios(QWidget* principal)
{
    TFormExportacionArticulosV7SQL ventana(principal);
    ventana.exec();
}

void ExportarClientes(QWidget* principal)
{
    TFormExportacionClientesV7SQL ventana(principal);
    ventana.exec();
}

void ImportarTickets(QWidget* principal)
{
    NoDisponible(principal, QStringLiteral("Importar Cierre de Tienda"));
}

void GenerarAlbaranes(QWidget* principal)
{
    if (!DatosTraspasos)
        return;
    // The reports data module stays for the rest of the run once made: the results table
    // keeps the notes of the last run.
    if (!DatosInformes)
        DatosInformes = new TDatosInformes(*DatosTraspasos, QCoreApplication::instance());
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
    TFormRepeticionEnvios ventana(principal);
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

bool ImportarDatos(QWidget* principal, int tipoImportacion, bool automatico)
{
    if (automatico) {
        // The job runs the start button's work without showing the window.
        TFormImportacionDatosV7SQL ventana(nullptr);
        ventana.TipoImportacion = tipoImportacion;
        return ventana.BitBtnIniciarTraspasoClick();
    }
    TFormImportacionDatosV7SQL ventana(principal);
    ventana.TipoImportacion = tipoImportacion;
    ventana.exec();
    return ventana.ResultadoTraspaso;
}

bool ExportarVentas(QWidget* principal, bool automatico, const QDate& desde, const QDate& hasta)
{
    TFormExportacionTickets ventana(principal);
    if (!automatico)
        return ventana.exec() == QDialog::Accepted && ventana.FalloEnvio.isEmpty();
    // Job "2": the window stays hidden; only the send window asks the user.
    ventana.FijarFechas(desde, hasta);
    ventana.CargarDatos();
    const bool enviado = ventana.EnviarVentas();
    if (!enviado)
        EscribirDiario(QStringLiteral("Exportación de ventas no realizada: ") + ventana.FalloEnvio);
    return enviado;
}

void ComprobarFTP(QWidget*) {}

} // namespace comandos

#include "shell/main/Comandos.h"
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "transfer/engine/DatosTraspasos.h"
#include "services/settings/ParametrosEnvio.h"
#include <QCoreApplication>
#include "services/dialogs/VariosDialogos.h"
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
    NoDisponible(principal, QStringLiteral("Exportar Artículos y Precios"));
}

void ExportarClientes(QWidget* principal)
{
    NoDisponible(principal, QStringLiteral("Exportar Clientes"));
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
    NoDisponible(principal, QStringLiteral("Créditos"));
}

bool ImportarDatos(QWidget* principal, int tipoImportacion, bool automatico)
{
    if (!automatico)
        NoDisponible(principal,
                     tipoImportacion == 1 ? QStringLiteral("Actualizar Artículos y Precios")
                                          : QStringLiteral("Actualizar Clientes"));
    return false;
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

// Program start: the application, the data modules, the main window, then the message loop or
// the command-line job.
#include "services/delivery/EnvioEMail.h"
#include "services/dialogs/DialogoLogin.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/VentanasDialogoPantalla.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/progress/PantallaProgresoVentanas.h"
#include "services/progresozip/VentanaProgresoZIP.h"
#include "shell/main/ArgumentosInicio.h"
#include "shell/main/FormPrincipal.h"
#include "shell/main/InicioPrograma.h"
#include "shell/main/ManejadorErrores.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosTraspasos.h"
#include "transfer/roads/DatosInformes.h"
#include "components/search/qvScanArticulos.h"
#include "platform/fb/FbEngine.h"
#include "platform/sys/Senales.h"
#include "transfer/engine/DatosTraspasosAvisos.h"

#include "platform/sys/Sistema.h"
#include <QLockFile>
#include <cstdio>

namespace {

QString nombreTrabajo(TTrabajo t)
{
    switch (t) {
    case TTrabajo::ExportarVentas:
        return QStringLiteral("Trabajo 2 (exportación de ventas)");
    case TTrabajo::ImportarArticulos:
        return QStringLiteral("Trabajo 3 (importación de artículos y precios)");
    case TTrabajo::ImportarClientes:
        return QStringLiteral("Trabajo 4 (importación de clientes)");
    case TTrabajo::Ninguno:
        break;
    }
    return QString();
}

// A command-line job: no box opens (each becomes a line of "Tramexa.log"), the job's own
// windows aside (the send window of "2"); the exit code says whether it went well.
int ejecutarTrabajo(const TArgumentosInicio& argumentos)
{
    TDialogosDesatendidos desatendido(EscribirDiario);
    traspasos::TAvisosDiario diario;
    traspasos::TAvisosInstalados instalado(diario);
    const QString nombre = nombreTrabajo(argumentos.Trabajo);
    EscribirDiario(nombre + QStringLiteral(": inicio"));
    if (!argumentos.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", argumentos.Error.toLocal8Bit().constData());
        MostrarMensajeDlg(argumentos.Error + QStringLiteral("\r\nEl trabajo no se realiza."), mtError, mbOK);
        EscribirDiario(nombre + QStringLiteral(": no realizado"));
        return 2;
    }
    DatosTraspasos->Desatendido = true;

    bool correcto = false;
    try {
        TFormPrincipal principal(argumentos);
        principal.show();
        // A signal during the start-up: the job does not begin.
        correcto = sys::stopSignal() == 0 && principal.EjecutarTrabajo() && !principal.ErrorInicio();
    } catch (const traspasos::TDetenido&) {
        correcto = false;
    }
    if (const int senal = sys::stopSignal()) {
        EscribirDiario(nombre + QStringLiteral(": detenido por una señal (%1)").arg(sys::signalName(senal)));
        return 1;
    }
    correcto = correcto && desatendido.errores() == 0 && diario.Errores() == 0 && ErroresAplicacion() == 0;
    EscribirDiario(
        nombre +
        (correcto ? QStringLiteral(": terminado correctamente") : QStringLiteral(": terminado con errores")));
    return correcto ? 0 : 1;
}

// No core file: the process holds the FTP, mail and database passwords in memory.
void desactivarVolcados()
{
    sys::disableCoreDumps();
}

// One interactive copy per program folder: two would share its settings and databases. The
// jobs run beside the open program (scheduled), so they take no lock.
std::unique_ptr<QLockFile> bloquearCarpeta(bool& otraCopia)
{
    QString mensaje;
    std::unique_ptr<QLockFile> bloqueo = BloquearCarpetaPrograma(sys::programFolder(), mensaje);
    otraCopia = !bloqueo && !mensaje.isEmpty();
    if (otraCopia) {
        std::fprintf(stderr, "%s\n", mensaje.toLocal8Bit().constData());
        MostrarMensajeDlg(mensaje, mtError, mbOK);
    }
    return bloqueo;
}

// SIGTERM, SIGINT and SIGHUP stop the run politely. The database library puts its own handlers
// in at its first connection (and then never ends the program), so it is made to do that now
// and ours go back in after it; the window closes as through "Salir" and a job stops at its
// next row or step.
void atenderSenales(sys::StopSignals& senales)
{
    fb::loadEngine();
    sys::StopSignals::take();
    QObject::connect(&senales, &sys::StopSignals::received, &senales, [](int) {
        if (FormPrincipal)
            FormPrincipal->Detener();
        // Also ends a modal window's loop (the send window of job "2").
        QCoreApplication::exit(0);
    });
}

int ejecutar(int argc, char** argv)
{
    TAplicacionTramexa aplicacion(argc, argv);
    InstalarIdiomaEspanol(aplicacion);
    sys::StopSignals senales;
    atenderSenales(senales);
    InstalarAvisosAplicacion();
    InstalarVentanasDialogoPantalla();
    InstalarPantallaProgresoVentanas();
    InstalarVentanaProgresoZIP();
    InstalarEnvioEMailVentanas();
    const TArgumentosInicio argumentos = LeerArgumentos(aplicacion.arguments().mid(1));

    TDatosTraspasos datosTraspasos;
    TDatosInformes datosInformes(datosTraspasos, datosTraspasos);
    DatosInformes = &datosInformes;
    // Lookup edits marked for articles open the article search window.
    RegistrarBusquedaArticulos();

    if (argumentos.Trabajo != TTrabajo::Ninguno)
        return ejecutarTrabajo(argumentos);

    bool otraCopia = false;
    const std::unique_ptr<QLockFile> bloqueo = bloquearCarpeta(otraCopia);
    if (otraCopia)
        return 1;
    datosTraspasos.PedirLogin = PedirLoginBD;
    TFormPrincipal principal(argumentos);
    principal.show();
    return aplicacion.exec();
}

} // namespace

int main(int argc, char** argv)
{
    desactivarVolcados();
    // Recorded from the first line on; the event loop hears of it once it runs.
    sys::StopSignals::take();
    const int codigo = ejecutar(argc, argv);
    // Every connection is closed by now: the embedded engine ends cleanly too.
    fb::shutdownEngine();
    return codigo;
}

// Program start: the application, the data modules, the main window, then the message loop or
// the command-line job. The jobs "3" and "4" run on a core application, with no window at all.
#include "services/delivery/EnvioEMail.h"
#include "services/dialogs/DialogoLogin.h"
#include "services/dialogs/VentanasDialogoPantalla.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "services/progress/PantallaProgresoVentanas.h"
#include "services/progresozip/VentanaProgresoZIP.h"
#include "shell/trabajos/ArgumentosInicio.h"
#include "shell/trabajos/Trabajos.h"
#include "shell/main/FormPrincipal.h"
#include "shell/main/InicioPrograma.h"
#include "shell/main/ManejadorErrores.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/ContextoSitio.h"
#include "platform/fb/FbEngine.h"
#include "platform/sys/Senales.h"
#include "transfer/engine/DatosTraspasosAvisos.h"

#include "platform/sys/Sistema.h"
#include <QLockFile>
#include <QCoreApplication>
#include <cstdio>

namespace {

// Job "2" runs through the main window, whose start-up it shares with the window; its send
// window asks the person, so from there on its boxes are shown too.
int ejecutarTrabajoVentas(TContextoSitio& sitio, const TArgumentosInicio& argumentos)
{
    return EjecutarTrabajo(sitio, argumentos, [&sitio, &argumentos] {
        TFormPrincipal principal(sitio, argumentos);
        principal.show();
        // A signal during the start-up: the job does not begin.
        return sys::stopSignal() == 0 && principal.EjecutarTrabajo() && !principal.ErrorInicio() &&
            ErroresAplicacion() == 0;
    });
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

// ventanas: a widget application, with the windows that show the dialogs, progress, packing
// and mail installed; without them (the jobs "3" and "4") no display is needed.
int ejecutar(QCoreApplication& aplicacion, bool ventanas)
{
    InstalarIdiomaEspanol(aplicacion);
    sys::StopSignals senales;
    atenderSenales(senales);
    InstalarAvisosAplicacion();
    if (ventanas) {
        InstalarVentanasDialogoPantalla();
        InstalarPantallaProgresoVentanas();
        InstalarVentanaProgresoZIP();
        InstalarEnvioEMailVentanas();
    }
    const TArgumentosInicio argumentos = LeerArgumentos(aplicacion.arguments().mid(1));

    // The program's one site: its databases, its settings and its mode.
    TContextoSitio sitio;

    switch (argumentos.Trabajo) {
    case TTrabajo::ExportarVentas:
        return ejecutarTrabajoVentas(sitio, argumentos);
    case TTrabajo::ImportarArticulos:
    case TTrabajo::ImportarClientes:
        // Also with windows when Qt's own options came first ("-platform offscreen 3").
        return EjecutarImportacionMaestros(sitio, argumentos);
    case TTrabajo::Ninguno:
        break;
    }

    bool otraCopia = false;
    const std::unique_ptr<QLockFile> bloqueo = bloquearCarpeta(otraCopia);
    if (otraCopia)
        return 1;
    sitio.Conexiones.PedirLogin = PedirLoginBD;
    TFormPrincipal principal(sitio, argumentos);
    principal.show();
    return QCoreApplication::exec();
}

// The first argument as the program got it, before any application reads its own options.
bool trabajoSinVentanas(int argc, char** argv)
{
    if (argc < 2)
        return false;
    const TTrabajo t = LeerArgumentos({QString::fromLocal8Bit(argv[1])}).Trabajo;
    return t == TTrabajo::ImportarArticulos || t == TTrabajo::ImportarClientes;
}

} // namespace

int main(int argc, char** argv)
{
    desactivarVolcados();
    // Recorded from the first line on; the event loop hears of it once it runs.
    sys::StopSignals::take();
    int codigo = 0;
    if (trabajoSinVentanas(argc, argv)) {
        QCoreApplication aplicacion(argc, argv);
        codigo = ejecutar(aplicacion, false);
    } else {
        TAplicacionTramexa aplicacion(argc, argv);
        codigo = ejecutar(aplicacion, true);
    }
    // Every connection is closed by now: the embedded engine ends cleanly too.
    fb::shutdownEngine();
    return codigo;
}

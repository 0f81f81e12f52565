// Program start: the application, the data modules, the main window, then the message loop or
// the command-line job.
#include "services/dialogs/DialogoLogin.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "shell/main/ArgumentosInicio.h"
#include "shell/main/FormPrincipal.h"
#include "shell/main/InicioPrograma.h"
#include "shell/main/ManejadorErrores.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosTraspasos.h"
#include "transfer/notes/DatosInformes.h"
#include "components/search/qvScanArticulos.h"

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
    {
        TFormPrincipal principal(argumentos);
        principal.show();
        correcto = principal.EjecutarTrabajo() && !principal.ErrorInicio();
    }
    correcto = correcto && desatendido.errores() == 0 && diario.Errores() == 0 && ErroresAplicacion() == 0;
    EscribirDiario(
        nombre +
        (correcto ? QStringLiteral(": terminado correctamente") : QStringLiteral(": terminado con errores")));
    return correcto ? 0 : 1;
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

} // namespace

int main(int argc, char** argv)
{
    TAplicacionTramexa aplicacion(argc, argv);
    InstalarIdiomaEspanol(aplicacion);
    InstalarAvisosAplicacion();
    const TArgumentosInicio argumentos = LeerArgumentos(aplicacion.arguments().mid(1));

    TDatosTraspasos datosTraspasos;
    TDatosInformes datosInformes(datosTraspasos);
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

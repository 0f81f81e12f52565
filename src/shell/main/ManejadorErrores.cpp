#include "shell/main/ManejadorErrores.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/zip/Zip.h"
#include "transfer/engine/DatosTraspasosAvisos.h"

namespace {
int errores = 0;
}

void ManejarErrorAplicacion(const std::exception& error)
{
    ++errores;
    try {
        MostrarErrorBD(error); // database errors by their code, anything else as "Excepción"
    } catch (const std::exception&) {
        // A box that cannot be shown must not take the program down with it.
    }
}

int ErroresAplicacion()
{
    return errores;
}

void InstalarAvisosAplicacion()
{
    AvisoZipSinManejador = [](const QString& mensaje) {
        CuadroMensaje(QStringLiteral("Aviso"), mensaje, mtWarning, mbOK);
    };
}

TAplicacionTramexa::TAplicacionTramexa(int& argc, char** argv) : QApplication(argc, argv) {}

bool TAplicacionTramexa::notify(QObject* receptor, QEvent* evento)
{
    try {
        return QApplication::notify(receptor, evento);
    } catch (const std::exception& e) {
        ManejarErrorAplicacion(e);
        return false;
    } catch (const traspasos::TDetenido&) {
        // A stop signal ended the work of this event: the run ends, no error to show.
        QCoreApplication::exit(0);
        return false;
    }
}

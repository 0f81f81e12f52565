#include "shell/trabajos/Trabajos.h"
#include "platform/sys/Senales.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/Diario.h"
#include "shell/trabajos/InicioSitio.h"
#include "transfer/engine/ContextoSitio.h"
#include "transfer/engine/DatosTraspasosAvisos.h"
#include "transfer/roads/ImportacionMaestros.h"
#include <cstdio>

QString NombreTrabajo(TTrabajo trabajo)
{
    switch (trabajo) {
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

int EjecutarTrabajo(TContextoSitio& sitio, const TArgumentosInicio& argumentos,
                    const std::function<bool()>& trabajo)
{
    // What the layers below the roads still show as boxes becomes lines of the log.
    TDialogosDesatendidos desatendido(EscribirDiario);
    const QString nombre = NombreTrabajo(argumentos.Trabajo);
    EscribirDiario(nombre + QStringLiteral(": inicio"));
    if (!argumentos.Error.isEmpty()) {
        std::fprintf(stderr, "%s\n", argumentos.Error.toLocal8Bit().constData());
        MostrarMensajeDlg(argumentos.Error + QStringLiteral("\r\nEl trabajo no se realiza."), mtError, mbOK);
        EscribirDiario(nombre + QStringLiteral(": no realizado"));
        return 2;
    }
    // The start-up opens the history database before any road: nobody is there to log in.
    sitio.Conexiones.Desatendido = true;

    bool correcto = false;
    try {
        correcto = trabajo();
    } catch (const traspasos::TDetenido&) {
        correcto = false;
    }
    if (const int senal = sys::stopSignal()) {
        EscribirDiario(nombre + QStringLiteral(": detenido por una señal (%1)").arg(sys::signalName(senal)));
        return 1;
    }
    EscribirDiario(
        nombre +
        (correcto ? QStringLiteral(": terminado correctamente") : QStringLiteral(": terminado con errores")));
    return correcto ? 0 : 1;
}

bool TrabajoPosible(const TInicioSitio& inicio)
{
    if (inicio.FaltaConfiguracion)
        return false; // said by the start-up
    if (inicio.Error) {
        // Its databases did not open: the job would work on what it could not read.
        MostrarMensajeDlg(
            QStringLiteral("El trabajo no se realiza: falló el inicio del programa (%1).").arg(inicio.Motivo),
            mtError, mbOK);
        return false;
    }
    return true;
}

int EjecutarImportacionMaestros(TContextoSitio& sitio, const TArgumentosInicio& argumentos)
{
    return EjecutarTrabajo(sitio, argumentos, [&sitio, &argumentos] {
        const TInicioSitio inicio = IniciarSitio(sitio, argumentos);
        // A signal during the start-up: the job does not begin.
        if (sys::stopSignal() != 0 || !TrabajoPosible(inicio))
            return false;
        // The road's notices and its closing text are lines of the log.
        traspasos::TAvisosDiario diario;
        bool hecho = false;
        try {
            // The window's default choices.
            TOpcionesImportacionMaestros opciones;
            opciones.TipoImportacion = argumentos.Trabajo == TTrabajo::ImportarClientes ? 2 : 1;
            opciones.Desatendido = true;
            opciones.Avisos = &diario;
            const TResultadoImportacionMaestros r =
                TImportacionMaestros(sitio, std::move(opciones)).Ejecutar();
            if (!r.Fin.isEmpty()) {
                if (r.TablasFallidas.isEmpty())
                    diario.Aviso(r.Fin);
                else
                    diario.Advertencia(r.Fin);
            }
            hecho = r.Completo;
        } catch (const std::exception& e) {
            diario.Fallo(e);
            hecho = false;
        }
        try {
            sitio.Conexiones.ConectarBDV7(QString());
        } catch (const std::exception&) {
            // Closing after the run: the run's own result and notices already stand.
        }
        return hecho;
    });
}

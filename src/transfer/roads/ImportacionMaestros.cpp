#include "transfer/roads/ImportacionMaestros.h"
#include "transfer/roads/SinUsuario.h"
#include "services/delivery/VariosEnvios.h"
#include "services/dialogs/DialogosDesatendidos.h"
#include "services/progress/Diario.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/VariosTablas.h"
#include "transfer/engine/AvisosContados.h"
#include "transfer/engine/DatosMaestros.h"
#include "transfer/engine/FicherosPaquete.h"
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

// Switches the store's price triggers back on when the run ends, however it ends.
struct TTriggersActivos {
    TConexionesSitio& bd;
    bool activo = false;
    void Activar()
    {
        // On a lost connection the switch back cannot reach the database either.
        if (!activo || bd.ConexionPerdida)
            return;
        activo = false;
        try {
            bd.ActivarTriggers(0);
        } catch (const std::exception& e) {
            traspasos::Avisos().Fallo(e);
        }
    }
    ~TTriggersActivos() { Activar(); }
};

// The folder without one trailing separator, as the window's folder edit gives it.
QString sinSeparador(QString t)
{
    t = t.trimmed();
    if (t.size() > 1 && (t.endsWith(QLatin1Char('/')) || t.endsWith(QLatin1Char('\\'))))
        t.chop(1);
    return t;
}

} // namespace

TImportacionMaestros::TImportacionMaestros(TContextoSitio& sitio, TOpcionesImportacionMaestros opciones)
    : sitio_(sitio), opciones_(std::move(opciones))
{
    if (opciones_.Carpeta.isEmpty())
        opciones_.Carpeta = sinSeparador(CarpetaPaquetesMaestros(sitio_.Parametros));
}

TResultadoImportacionMaestros TImportacionMaestros::Ejecutar()
{
    const TSinUsuario sinUsuario(sitio_.Conexiones, opciones_.Desatendido);
    TResultadoImportacionMaestros r;
    if (opciones_.TipoImportacion == 1 || opciones_.TipoImportacion == 2) {
        bool conectado = false;
        try {
            conectado = sitio_.Conexiones.ConectarBDV7(sitio_.Parametros.RutaBDV7, false);
        } catch (const std::exception& e) {
            MostrarErrorBD(e);
        }
        if (conectado)
            r.Completo = importar(r);
    }
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), false);
    return r;
}

bool TImportacionMaestros::importar(TResultadoImportacionMaestros& r)
{
    const QString& carpeta = opciones_.Carpeta;
    const bool articulos = opciones_.TipoImportacion == 1;
    // The price triggers come back on whatever happens from here.
    TTriggersActivos triggers{sitio_.Conexiones};
    triggers.activo = articulos;
    const QString archivo = QDir(carpeta).filePath(articulos ? QStringLiteral("Articulos_y_Precios.zip")
                                                             : QStringLiteral("Clientes.zip"));
    auto borrarTablas = [&] {
        if (articulos)
            BorrarFicherosTabla(carpeta, TablasArticulosZIP);
        else
            BorrarFicherosTabla(carpeta, TablasClientes);
    };
    if (carpeta.isEmpty() || !QFileInfo(archivo).isFile()) {
        MostrarMensajeDlg(QStringLiteral("No se encuentra el fichero de traspaso ") + archivo, mtError, mbOK);
        return false;
    }
    // Only what this package holds is imported: no table file of an earlier one.
    borrarTablas();
    bool desempaquetado = false;
    try {
        desempaquetado = DescomprimirFichero(archivo);
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    if (!desempaquetado) {
        borrarTablas();
        MostrarMensajeDlg(QStringLiteral("No se ha podido descomprimir el fichero ") + archivo +
                              QStringLiteral(".\r\nNo se ha importado ningún dato."),
                          mtError, mbOK);
        return false;
    }

    traspasos::TAvisosContados contador;
    TFicherosTabla ficheros(sitio_);
    TDatosMaestros maestros(sitio_, ficheros);
    {
        traspasos::TEspera espera;
        const int ultima = articulos ? (opciones_.Precios ? 12 : 10) : 6;
        for (int p = 1; p <= ultima; ++p) {
            const QString tabla = articulos ? TablaDeTipo(TablasArticulos, p)
                                            : TablaDeTipo(TablasClientes, p);
            const QString titulo = articulos ? TablaDeTipo(TitulosArticulos, p)
                                             : TablaDeTipo(TitulosClientes, p);
            const int antes = contador.Errores();
            maestros.ImportarTabla(p, tabla, titulo, carpeta, opciones_.Fotos, opciones_.SoloNuevos,
                                   articulos ? opciones_.Ofertas : true);
            if (contador.Errores() != antes)
                r.TablasFallidas << titulo;
            if (opciones_.TablaImportada)
                opciones_.TablaImportada(titulo);
            if (sitio_.Conexiones.ConexionPerdida)
                break; // told once; every later table would fail the same way
        }
        const int antes = contador.Errores();
        triggers.Activar();
        if (contador.Errores() != antes)
            r.TablasFallidas << QStringLiteral("Activación de los precios");
    }
    if (sitio_.Parametros.Generar_Fichero_CSV_DIBAL) {
        const QString dibal = TFicherosTabla::BuscarFicheroTabla(carpeta, QStringLiteral("DATOSDIBAL"));
        if (!dibal.isEmpty()) {
            try {
                CopiarFicheroBascula(dibal, sitio_.Parametros.RutaFicheroCSVDIVBAL);
            } catch (const std::exception& e) {
                MostrarError(e);
                r.TablasFallidas << QStringLiteral("Fichero de la báscula");
            }
        }
    }
    borrarTablas();
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), false);
    if (r.TablasFallidas.isEmpty()) {
        MostrarMensajeDlg(QStringLiteral("¡¡ Actualización completada !!"), mtInformation, mbOK);
        return true;
    }
    MostrarMensajeDlg(QStringLiteral("La actualización no se ha completado.\r\nTablas con errores: ") +
                          r.TablasFallidas.join(QStringLiteral(", ")),
                      mtWarning, mbOK);
    return false;
}

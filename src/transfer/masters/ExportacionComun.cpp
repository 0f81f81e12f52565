/*
 * Runs an export from a window and reports each stage. The result labels are reset, then the road
 * options' callbacks are filled so that each table, the packing and the upload show on the label,
 * the status bar or a dialog. TExportacionMaestros then runs, unless a folder is set while the
 * Vorlan7 SQL database is disconnected. mostrarResultado turns the result into label text and
 * notices; the closing steps reset progress and re-enable the start button, and a final status
 * line sums up the outcome. CrearTimerBlink gives a window a 5-second timer that clicks its exit
 * button.
 */
#include "transfer/masters/ExportacionComun.h"
#include "transfer/masters/IODatosV7SQL.h"
#include "platform/ini/IniFile.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/Avisos.h"
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {

// Failed tables take precedence over any upload outcome. Without FTP delivery the label is left as
// the road's callbacks set it, and a sent file gets a dialog with the store count.
void mostrarResultado(TFormIODatosV7SQL& v, const TResultadoExportacionMaestros& r)
{
    if (!r.TablasFallidas.isEmpty()) {
        ColorEtiqueta(v.LabelNombreFicheroGenerado, "red");
        // The road has said it, with each cause.
        v.LabelNombreFicheroGenerado->setText(QStringLiteral("No se ha generado el fichero: fallaron ") +
                                              r.TablasFallidas.join(QStringLiteral(", ")));
        return;
    }
    if (!r.PorFTP)
        return;
    ColorEtiqueta(v.LabelNombreFicheroGenerado, "red");
    if (r.Enviado) {
        v.LabelNombreFicheroGenerado->setText(QStringLiteral("Fichero ENVIADO al FTP de todas las Tiendas"));
        v.Repintar();
        // The window closes itself after the run: the result is told here first.
        int tiendas = 0;
        // If reading the store folders throws, the count stays 0 and the dialog says "0 tiendas";
        // exactly one folder gives the singular "tienda".
        try {
            tiendas = int(LeerCarpetasFTP(ini::IniFile(FicheroConfiguracionEnvios())).size());
        } catch (const std::exception&) {
        }
        MostrarMensajeDlg(QStringLiteral("Fichero ENVIADO al FTP de %1 %2")
                              .arg(tiendas)
                              .arg(tiendas == 1 ? QStringLiteral("tienda") : QStringLiteral("tiendas")),
                          mtInformation, mbOK);
        return;
    }
    MostrarAviso(QStringLiteral("No se ha podido enviar el fichero %1 a todas las carpetas")
                     .arg(QFileInfo(r.Archivo).fileName()),
                 r.CarpetasFallidas.join(QStringLiteral("\r\n")));
    // The label keeps each failed entry's text before ": ", while the warning above shows the full
    // entries.
    QStringList carpetas;
    for (const QString& f : r.CarpetasFallidas)
        carpetas << f.section(QStringLiteral(": "), 0, 0);
    v.LabelNombreFicheroGenerado->setText(QStringLiteral("No se ha podido enviar el fichero a: ") +
                                          carpetas.join(QStringLiteral(", ")));
}

} // namespace

TResultadoExportacionMaestros EjecutarExportacion(TFormIODatosV7SQL& v, TOpcionesExportacionMaestros o,
                                                  const QString& textoEnviando)
{
    ColorEtiqueta(v.LabelNombreFicheroGenerado, "black");
    v.LabelNombreFicheroGenerado->clear();
    v.LabelUltimoFicheroGenerado->setVisible(true);
    // The folder always comes from the window, overriding whatever the caller put in the options.
    o.Carpeta = v.CarpetaTraspaso();
    v.Repintar();
    // The callbacks capture the window by reference, and the options are a local copy. Both are
    // used only while Ejecutar runs inside this call.
    o.TablaExportada = [&v](const QString& titulo) {
        v.LabelNombreFicheroGenerado->setText(titulo);
        v.Repintar();
    };
    o.Empaquetando = [](const QString& archivo) {
        MostrarEstado(QStringLiteral("Generando fichero ") + archivo,
                      QStringLiteral("Comprimiendo ficheros..."));
    };
    o.Empaquetado = [&v](const QString& archivo) {
        v.BitBtnIniciarTraspaso->setFocus();
        MostrarMensajeDlg(QStringLiteral("Fichero de Traspaso generado: \r\n") + archivo, mtInformation,
                          mbOK);
    };
    o.Enviando = [&v, textoEnviando](const QString& archivo) {
        MostrarEstado(QStringLiteral("Enviando al FTP el Fichero ") + archivo, QStringLiteral("Enviando..."));
        v.LabelUltimoFicheroGenerado->clear();
        v.LabelNombreFicheroGenerado->setText(textoEnviando);
        v.Repintar();
    };
    // The dialog receiver lives on this stack frame, so the pointer in the options is valid only
    // until this function returns.
    traspasos::TAvisosDialogos dialogos;
    o.Avisos = &dialogos;
    TResultadoExportacionMaestros r;
    try {
        // The connection is checked only when a folder is set; with an empty folder the road runs
        // without this check. mostrarResultado is reached in both branches, on the default result
        // when the message was shown.
        if (!o.Carpeta.isEmpty() && !v.Sitio().Conexiones.IBDBVorlan7SQL.connected())
            MostrarMensajeDlg(QStringLiteral("No hay conexión con la base de datos de Vorlan7 SQL."), mtError,
                              mbOK);
        else
            r = TExportacionMaestros(v.Sitio(), o).Ejecutar();
        mostrarResultado(v, r);
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    v.Repintar();

    // The closing steps, after every run.
    OcultarEspera();
    MostrarProgresoTraspaso(0, 0, QString(), true);
    v.BitBtnIniciarTraspaso->setEnabled(true);
    v.TerminarTraspaso();
    // With no archive name, for example after the connection message or an exception from the
    // road, no status line is written.
    if (r.Archivo.isEmpty())
        return r;
    // The status is chosen in this order: sent; packed without FTP ("Generado"); packed with FTP
    // but not sent ("No enviado"); otherwise not generated ("Error").
    if (r.Enviado)
        MostrarEstado(QStringLiteral("Se ha enviado al FTP el Fichero ") + r.Archivo,
                      QStringLiteral("Enviado"));
    else if (r.Empaquetado && !r.PorFTP)
        MostrarEstado(QStringLiteral("Fichero de Traspaso generado: ") + r.Archivo,
                      QStringLiteral("Generado"));
    else if (r.Empaquetado)
        MostrarEstado(QStringLiteral("No se ha enviado al FTP el Fichero ") + r.Archivo,
                      QStringLiteral("No enviado"));
    else
        MostrarEstado(QStringLiteral("No se ha generado el fichero ") + r.Archivo, QStringLiteral("Error"));
    return r;
}

QTimer* CrearTimerBlink(TFormIODatosV7SQL& ventana)
{
    // Parented to the window, so the timer is destroyed with it. It repeats every 5000 ms until
    // stopped, but its first timeout clicks the exit button.
    auto* t = new QTimer(&ventana);
    t->setObjectName(QStringLiteral("TimerBlink"));
    t->setInterval(5000);
    QObject::connect(t, &QTimer::timeout, ventana.BitBtnSalir, &QPushButton::click);
    return t;
}

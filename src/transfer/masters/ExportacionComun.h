#pragma once
// The steps both export windows share: the folder check, one table after another with its
// label, packing, the upload to every store folder and the closing texts. A run is complete
// only when every table was written, the package packed and every store folder reached.
#include "transfer/engine/AvisosContados.h"
#include "transfer/engine/FicherosPaquete.h"
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <exception>

class QTimer;
class TFormIODatosV7SQL;
struct TParametrosEnvio;
struct TConsultaTabla;

class TEjecucionExportacion {
public:
    TEjecucionExportacion(TFormIODatosV7SQL& ventana, const QString& nombreArchivo);
    // Labels and folder; false (after telling the user) when there is no folder or database.
    bool Preparar();
    void Exportar(const QString& tabla, const QString& titulo, const TConsultaTabla& consulta,
                  const QVariantMap& parametros, bool fotos);
    // Packs the table files and, with FTP delivery on, uploads the archive.
    void EmpaquetarYEnviar(bool clientes, const QString& textoEnviando);
    // An error that ended the run (shown with the standard error box).
    void Abortar(const std::exception& e);
    // Ends the run after a step that has told the user why already: nothing is packed or sent.
    void Detener();
    // The closing steps, also after an error.
    void Terminar();
    bool Completa() const;

    QString carpeta;
    QString archivo;
    QStringList fallos; // "folder: reason" of the store folders the upload did not reach
    bool empaquetado = false;
    bool ftp = false;
    bool enviado = false;

private:
    TFormIODatosV7SQL& ventana_;
    QString nombreArchivo_;
    traspasos::TAvisosContados contador_;
    bool preparada_ = false;
    bool abortada_ = false;
};

// "TimerBlink": five seconds after a good upload it closes the window.
QTimer* CrearTimerBlink(TFormIODatosV7SQL& ventana);

// "FechaUltimoEnvio" of [Conexion] in "Envio_TPV.ini", and in memory: a second export of the
// same run sends only what changed since this one.
void GuardarFechaUltimoEnvio(TParametrosEnvio& parametros, const QDateTime& fecha);

#pragma once
// The window side both export windows share: the labels before the run, the road's steps on
// the labels and the status bar, and the closing notices and texts from the road's result.
#include "transfer/roads/ExportacionMaestros.h"
#include <QString>

class QTimer;
class TFormIODatosV7SQL;

// Runs the export with the window's folder and the given options, showing each step and the
// result (textoEnviando: the label while the upload runs). The result as the road gave it.
TResultadoExportacionMaestros EjecutarExportacion(TFormIODatosV7SQL& ventana,
                                                  TOpcionesExportacionMaestros opciones,
                                                  const QString& textoEnviando);

// "TimerBlink": five seconds after a good upload it closes the window.
QTimer* CrearTimerBlink(TFormIODatosV7SQL& ventana);

#pragma once
// Status bar texts, row progress of the transfer loops, and the wait window.
#include "platform/net/ErrorRed.h"
#include <QString>

// Text 1 and text 2 into the two panels of the main window's status bar, painted at once.
void MostrarEstado(const QString& texto1, const QString& texto2);

// "Exportando datos de " / "Importando datos de " + caption, and "Registros a exportar: N" or
// "Nº Registro: i+1 de N" (index is 0-based), into the status bar and the open wait window.
// A total of 0 empties the status bar and leaves the wait window as it is.
void MostrarProgresoTraspaso(int indice, int total, const QString& caption, bool exportando);

// Opens the single wait window (nothing when one is open) and starts its bar.
void MostrarEspera();
// Closes and frees the wait window, if one is open.
void OcultarEspera();

// Progress hook for network calls made from windows: lets them repaint while the call waits
// (user input waits until the call is over, so nothing re-enters the running operation).
net::ProgresoRed ProgresoConRepintado();

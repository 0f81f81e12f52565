#pragma once
// Progress on the screen (a widget application): the host's status panels and TFormEspera.

// Installs it for the rest of the run: the program's start and the widget test main.
void InstalarPantallaProgresoVentanas();

class QWidget;

// Puts a top-level window in the middle of the screen it is on (or the primary one).
void CentrarEnPantalla(QWidget* ventana);

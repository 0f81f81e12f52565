#pragma once
// Progress on the screen (a widget application): the host's status panels and TFormEspera.

// Installs it for the rest of the run: the program's start and the widget test main.
void InstalarPantallaProgresoVentanas();

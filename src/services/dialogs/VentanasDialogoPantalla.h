#pragma once
// The dialog windows on the screen (a widget application).

// Installs them for the rest of the run: the program's start and the widget test main.
void InstalarVentanasDialogoPantalla();

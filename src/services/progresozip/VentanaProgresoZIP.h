#pragma once
// The ZIP progress window as the one that shows packages being packed and unpacked (a widget
// application). Installs it for the rest of the run: the program's start and the widget test main.
void InstalarVentanaProgresoZIP();

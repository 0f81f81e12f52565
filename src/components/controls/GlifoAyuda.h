#pragma once
// The help picture of the windows' help buttons.
class TqvBoton;

// Puts "ImagenesTPV/AYUDA.BMP" of the program folder on the button; false, and the button left
// as it was, when the picture is missing or unreadable.
bool PonerGlifoAyuda(TqvBoton* boton);

#pragma once
// The dark title strip of the send windows: the help button and the window's caption.
#include <QString>

class QFrame;
class QLabel;
class TqvBoton;

// Builds "PanelTitulo" with "qvBotonAyuda" and "LabelTituloFicha" (showing titulo) in it.
QFrame* CrearPanelTituloFicha(const QString& titulo, TqvBoton*& ayuda, QLabel*& etiqueta);

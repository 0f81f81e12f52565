#pragma once
// The package chooser of the hand import: a file dialog whose list shows the packages' names
// whole and their dates in the program's own format, whatever the machine's language.
#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

std::unique_ptr<QFileDialog> CrearDialogoPaquete(QWidget* padre, const QString& carpeta);
// The package chosen, or "" when cancelled.
QString ElegirPaquete(QWidget* padre, const QString& carpeta);

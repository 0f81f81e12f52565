#pragma once
// A grid's column layout in "Rejillas.ini": one entry per shown column in display order,
// key the field name, value "width<d>title<d>flag[<d>group]" with the grid's delimiter <d>.
// Column lines are "FIELD\twidth\ttitle\tflag[\tgroup]" (the flag "F" or empty).
#include "platform/error/Error.h"
#include <QString>
#include <QStringList>

namespace ini {
class IniFile;
}

inline const QString kFicheroRejillas = QStringLiteral("Rejillas.ini");
inline const QString kMensajeDelimitador = QStringLiteral("Key Delimiter Not Found");

// Thrown by qvLeerDisposicion for an entry without the delimiter.
struct TqvErrorDisposicion : Error {
    TqvErrorDisposicion() : Error(kMensajeDelimitador) {}
};

// Erases the section, then writes every column (in memory; the caller saves the file).
void qvEscribirDisposicion(ini::IniFile& ini, const QString& seccion, const QStringList& columnas,
                           const QString& delimitador);
// The stored column list; empty when the section is missing or has no entries.
QStringList qvLeerDisposicion(const ini::IniFile& ini, const QString& seccion, const QString& delimitador);
// The field of a column line.
QString qvCampoDeColumna(const QString& linea);
// Retitles the first column of that field (keeping width, flag and group). False when the
// field is not shown.
bool qvCambiarTituloColumna(QStringList& columnas, const QString& campo, const QString& titulo);

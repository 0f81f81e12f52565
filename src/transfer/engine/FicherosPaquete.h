#pragma once
// Files of the master-data packages shared by the exports, the import and the scale file:
// the transfer folder, table files found whatever the case of their names, and the copy into
// the scale folder.
#include <QString>
#include <QStringView>
#include <array>

struct TParametrosEnvio;

// The folder of the package setting, with its trailing separator; without a setting, the
// program's own "XML" folder.
QString CarpetaPaquetesMaestros(const TParametrosEnvio& parametros);

// Removes a table file, or those of a package list, from the folder whatever the case of
// their names.
void BorrarFicheroTabla(const QString& carpeta, const QString& tabla);
template <std::size_t N>
void BorrarFicherosTabla(const QString& carpeta, const std::array<QStringView, N>& tablas)
{
    for (QStringView t : tablas)
        BorrarFicheroTabla(carpeta, t.toString());
}

inline const QString NombreFicheroBascula = QStringLiteral("DatosDibal.CSV");

// Replaces carpeta/DatosDibal.CSV by a copy of origen: written beside it under a temporary name
// and renamed, so the scale never finds half a file or none. Throws an Error.
void CopiarFicheroBascula(const QString& origen, const QString& carpeta);

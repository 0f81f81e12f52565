#pragma once
// Who shows a package being packed or unpacked: the ZIP progress window, which the program's
// start and the widget test main install (InstalarVentanaProgresoZIP). With none installed (a
// core application, the FTP poll) the package is packed or unpacked here with the same result
// and the same error boxes, and no window at all.
#include "services/zip/Zip.h"
#include <QString>
#include <QStringList>

class TVentanaZIP {
public:
    virtual ~TVentanaZIP();
    // Packs the names of `lista` that exist as files into the archive, deleting them once the
    // archive is whole. Errors of the run are shown and make the result false; an archive that
    // cannot be opened throws.
    virtual bool Comprimir(const QString& archivo, QStringList& lista) = 0;
    // Unpacks the archive next to itself, appending its members to `lista` (EZipError when it
    // cannot be opened).
    virtual bool Descomprimir(const QString& archivo, QStringList& lista) = 0;

    static void Instalar(TVentanaZIP* ventana); // null: none
    static TVentanaZIP* Instalada();
};

// The same runs with no window.
bool ComprimirSinVentana(const QString& archivo, QStringList& lista);
bool DescomprimirSinVentana(const QString& archivo, QStringList& lista);

// The box of an error of the run: "Error al comprimir: " or "Error al descomprimir: " + text.
void MostrarErrorZIP(bool comprimir, const QString& texto);

// After a whole archive: deletes the files that went into it (one per file name, the last one
// listed, never the archive itself), and only those the archive lists. Errors are ignored.
void BorrarEmpaquetados(const TZip& zip);

#pragma once
// ZIP archive reader: stored, deflate and the older shrink, reduce and implode methods.
// QtCore only; reads the central directory (ZIP64 too, and behind bytes put before the
// archive, as self-extracting ones have), walking the local headers only when an archive
// has none.
#include "services/zip/Zip.h"

class TUnZip : public QObject {
public:
    explicit TUnZip(QObject* owner = nullptr);
    ~TUnZip() override;

    QString ArcName() const { return arcName_; }
    void setArcName(const QString& value) { arcName_ = value; }
    // Assigning a non-empty folder without a final "/" appends one.
    QString ExtrPath() const { return extrPath_; }
    void setExtrPath(const QString& value);
    // Name masks of the members to extract; empty means "*.*".
    QStringList& Files() { return files_; }
    const QStringList& Files() const { return files_; }
    bool Overwrite() const { return overwrite_; } // kept, not consulted
    void setOverwrite(bool value) { overwrite_ = value; }

    TZipProgress OnProgress; // percentage of the current member's compressed data read
    TZipError OnError;

    // Extracts the matching members of ArcName into ExtrPath, sub-folders created inside it.
    // A member is put in place only once its size and CRC match the archive. False when
    // the archive is missing, a member failed its checks, was encrypted, used an unknown
    // method, could not be written, was refused for its name (unsafe, naming the target
    // folder itself, or past 255 characters) or left out as being in a sub-folder with no masks, when damage stopped
    // the listing, or on an unexpected error.
    bool Execute();

    // Appends one line per member: name TAB size TAB packed size TAB ratio "%" TAB
    // dd/MM/yyyy TAB HH:mm:ss. Throws EZipError when the archive cannot be opened.
    void GetFileList(const QString& archivo, QStringList& lista);
    // The member's name of a GetFileList line, whole (a name may hold a TAB).
    static QString NombreDeLinea(const QString& linea);

private:
    class Ejecucion;
    friend class Ejecucion;
    void error(const QString& text);
    void progreso(qint16 valor);

    QString arcName_;
    QString extrPath_;
    QStringList files_;
    bool overwrite_ = false;
};

// Every member of `archivo` unpacked into a hidden folder inside `carpeta`, removed after: ""
// when the archive is sound, else why not (the reader's own words, or `danado`). `vacio`, when
// given, tells whether a sound archive held no file; `sinCarpeta` is the answer when no folder
// could be made for the try.
QString ComprobarArchivoZip(const QString& archivo, const QString& carpeta, const QString& sinCarpeta,
                            bool* vacio = nullptr);

#pragma once
// ZIP archive writer, and the name matching it shares with the reader (UnZip.h).
// QtCore only: windows follow a run through OnProgress and OnError.
#include "platform/error/Error.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Events of TZip and TUnZip. Sender is the component that raises them.
using TZipProgress = std::function<void(QObject* Sender, qint16 AProgress)>;
using TZipError = std::function<void(QObject* Sender, const QString& ErrorMsg)>;

// Where a component sends an error text when its OnError is not assigned. The window layer
// points this at its warning box ("Aviso", OK button); until then the text goes to qWarning.
extern std::function<void(const QString& ErrorMsg)> AvisoZipSinManejador;

// File error that reaches the caller (TUnZip::GetFileList on an archive it cannot open).
class EZipError : public ::Error {
public:
    EZipError(int errorCode, const QString& message);
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

class TZip : public QObject {
public:
    explicit TZip(QObject* owner = nullptr);
    ~TZip() override;

    QString ArcName() const { return arcName_; }
    void setArcName(const QString& value) { arcName_ = value; }
    // One full path or one mask ("*", "?") per line.
    QStringList& Files() { return files_; }
    const QStringList& Files() const { return files_; }
    bool Overwrite() const { return overwrite_; }
    void setOverwrite(bool value) { overwrite_ = value; }

    // Members compressed in slices side by side: 0 (the default) uses one worker per core, 1 packs on
    // the calling thread alone. The archive is the same byte for byte either way.
    int Hilos() const { return hilos_; }
    void setHilos(int value) { hilos_ = value; }

    TZipProgress OnProgress; // once per packed member, with 100
    TZipError OnError;

    // Builds ArcName from Files. True only when every listed file was packed and the archive
    // was written whole; any reported error gives False, and then an archive already under
    // ArcName stays as it was. Names that Windows-1252 cannot hold are stored as UTF-8.
    bool Execute();

private:
    void error(const QString& text);

    QString arcName_;
    QStringList files_;
    bool overwrite_ = false;
    int hilos_ = 0;
    // Method switch of the writer: deflate, set by the constructor and never changed, so the
    // module's archives hold deflated members only (the Shrink encoder stays unused here).
    bool shrink_ = false;
};

// Wildcard comparison where either name may hold "*" and "?"; letters compared after
// MayusculaAcentuada.
bool CoincideComodines(const QString& a, const QString& b);
// Upper case of a..z and of the accented lower-case letters of the old code page table.
QChar MayusculaAcentuada(QChar c);
// Same folder (exact), base names and extensions (first three characters) matched by
// CoincideComodines. Only the mask's "*" and "?" are wildcards.
bool MismoFichero(const QString& mascara, const QString& nombre);

#pragma once
// The head office's memory of the packages it takes from the FTP server, in its history
// database, which every poller of every machine shares: table PAQUETESFTPRECIBIDOS.
//
// A poll takes a package by holding its row (inserted or updated, not committed) in a
// transaction of its own until it is done with it, so a second poll meets the lock and leaves
// the package to the first; a poll that dies lets go with its connection, and the package is
// taken again by the next one. What a poll leaves committed is only the packages imported that
// stay on the server (a refused DELE, a PROCESADOS that cannot be written, a lost session): their
// size and hash, and whether their archive copy is up already.
#include "platform/error/Error.h"
#include "platform/fb/Fb.h"
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

// The memory cannot be read or written; its text names the table, the database and the reason.
class ErrorMemoriaPaquetes : public Error {
public:
    using Error::Error;
};

// A package imported earlier that is still on the server, as remembered.
struct TPaqueteRecordado {
    qint64 tamano = -1;
    QString huella;          // SHA-256 of its bytes, hexadecimal
    bool archivado = false;  // its copy is in PROCESADOS (checked there)
    QString nombreArchivado; // that copy's name, when archivado
};

class TMemoriaPaquetesFTP;

namespace traspasos {
class TReceptorAvisos;
}

// A package held by this poll. Let go without Terminar or Recordar (or when the poll dies):
// the memory stays as it was.
class TTomaPaquete {
public:
    ~TTomaPaquete();
    TTomaPaquete(const TTomaPaquete&) = delete;
    TTomaPaquete& operator=(const TTomaPaquete&) = delete;

    // What an earlier poll left of this package name, when it left something.
    const TPaqueteRecordado* Recordado() const { return recordado_ ? &anterior_ : nullptr; }
    // Done: it is off the server (or never is to be tried again); the memory forgets it.
    void Terminar();
    // Imported and still on the server: remembered as this.
    void Recordar(const TPaqueteRecordado& p);
    // Lets go and leaves the memory as it was.
    void Soltar();

private:
    friend class TMemoriaPaquetesFTP;
    TTomaPaquete(TMemoriaPaquetesFTP& memoria, QString clave);
    void terminar(const std::function<void(fb::Transaction&)>& cambio);
    TMemoriaPaquetesFTP& memoria_;
    QString clave_;
    std::unique_ptr<fb::Transaction> tr_;
    bool recordado_ = false;
    TPaqueteRecordado anterior_;
};

class TMemoriaPaquetesFTP {
public:
    static const QString Tabla; // "PAQUETESFTPRECIBIDOS"

    // Its failures are told to `avisos`.
    explicit TMemoriaPaquetesFTP(traspasos::TReceptorAvisos& avisos) : avisos_(avisos) {}
    ~TMemoriaPaquetesFTP();
    TMemoriaPaquetesFTP(const TMemoriaPaquetesFTP&) = delete;
    TMemoriaPaquetesFTP& operator=(const TMemoriaPaquetesFTP&) = delete;

    // A connection of its own to the history database. The table is made by the start's upgrade,
    // never here: without it the poll does not run.
    // Throws ErrorMemoriaPaquetes.
    void Abrir(const QString& ruta, const QString& usuario, const QString& clave);
    bool Abierta() const { return db_.connected(); }
    // Whether the table is there with its columns and can be read; throws ErrorMemoriaPaquetes.
    void Comprobar();

    // The package `nombre` of the store folder `carpeta`, held for this poll; nullptr when
    // another poll holds it now. Throws ErrorMemoriaPaquetes.
    std::unique_ptr<TTomaPaquete> Tomar(const QString& carpeta, const QString& nombre);

    // The text of a failure of the memory: names the table, the database and the reason.
    QString Fallo(const std::exception& e) const;
    // Says a failure of the memory as a warning, the first one only: a poll
    // tells it once, however many packages meet it.
    void Avisar(const std::exception& e);
    bool Fallida() const { return dicho_; }

private:
    friend class TTomaPaquete;
    traspasos::TReceptorAvisos& avisos_;
    fb::Database db_;
    QString ruta_;
    bool dicho_ = false;
};

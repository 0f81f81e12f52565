#pragma once
// The FTP poll's client, with no window: one connection in passive mode over which the store
// folders are walked, their packages fetched and, after a good import, archived.
#include "platform/net/FtpCliente.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// A package fetched from a store folder: the name on the server and the local copy.
struct TPaqueteFTP {
    QString carpeta;
    QString nombre;
    QString rutaLocal;
    QString firma; // its listing line without the name: size and time, as the server gave them
};

// Packages imported whose archiving or deletion on the server failed (a refused DELE, a
// PROCESADOS that cannot be written, a session cut): a later poll finds them by folder, name
// and listing (size and time), does not fetch them again, and only tries to archive them once
// more. A small file; each change re-reads it under a lock and writes it whole, so two polls at
// once lose no entry and a poll killed halfway leaves the old or the new one, never half.
class TPaquetesImportadosFTP {
public:
    explicit TPaquetesImportadosFTP(QString fichero);
    struct Entrada {
        QString carpeta, nombre, firma;
        QString copia; // the local archived copy, uploaded to PROCESADOS when it is tried again
    };
    // The entry of that package, unchanged since it was imported; nullptr when there is none.
    const Entrada* Buscar(const QString& carpeta, const QString& nombre, const QString& firma) const;
    void Anotar(const Entrada& entrada);
    void Olvidar(const QString& carpeta, const QString& nombre);

private:
    QList<Entrada> leer() const;
    void cambiar(const std::function<void(QList<Entrada>&)>& cambio);
    QString fichero_;
    QList<Entrada> entradas_;
};

// A remote folder (absolute, relative to `actual` or "..") as an absolute path.
QString ResolverCarpetaFTP(const QString& actual, const QString& carpeta);

// What to say of a failed archiving: the server's reply when it gave one, else the message.
QString RespuestaDe(const net::ErrorRed& error);
// The line for a package the local folder has no room for, "" when `texto` (an error's) does not
// say so and the folder still has room.
QString SinEspacio(const QString& carpetaLocal, const QString& texto);

class TClienteFTPPaquetes {
public:
    TClienteFTPPaquetes() = default;
    ~TClienteFTPPaquetes();
    TClienteFTPPaquetes(const TClienteFTPPaquetes&) = delete;
    TClienteFTPPaquetes& operator=(const TClienteFTPPaquetes&) = delete;

    // Connects and lists "/"; a failure reaches the caller.
    void Conectar(const QString& servidor, const QString& usuario, const QString& clave);
    bool Conectado() const { return ftp_ != nullptr; }
    // Fetches the new packages of one store folder into the local folder, each checked whole
    // before it takes its name there. A package that cannot be fetched is reported (through
    // the engine's notices) and left on the server; when its connection broke, the client logs
    // in once more and goes on with the next package. When that fails too, it is reported,
    // *sinServidor is set and the packages fetched so far are returned. A folder that cannot
    // be reached nor created is thrown.
    // Packages that stay on the server (damaged, a download that failed, a name already
    // waiting here) are added to *quedan. With `importados`, a package found there is not
    // fetched: its archiving is tried again, one line says how it went, and when it still
    // stays on the server it is added to *siguen.
    // A stop signal (SIGTERM, SIGINT, SIGHUP) ends a download within a second or so: its
    // partial file is removed, it and the packages after it stay on the server (*quedan), and
    // the packages fetched before it are returned.
    QList<TPaqueteFTP> DescargarFicherosCarpeta(const QString& carpeta, const QString& carpetaLocal,
                                                int* quedan = nullptr, bool* sinServidor = nullptr,
                                                TPaquetesImportadosFTP* importados = nullptr,
                                                int* siguen = nullptr);
    // Drops the connection and logs in again with the same account, in the current folder;
    // throws when that fails.
    void Reconectar();
    // After a good import: a copy in the folder's "PROCESADOS" as name + ".PROCESADO", then the
    // package is deleted from the store folder. Errors reach the caller.
    void ArchivarPaquete(const TPaqueteFTP& paquete);

    // The archived copy's name: name + ".PROCESADO", the name cut so the whole stays within
    // `maximo` bytes.
    static QString NombreArchivado(const QString& nombre, int maximo = 255);

    // Whether a name of a store folder is one the poll fetches (not the head office's own
    // packages, an archived copy, an upload still under way or a folder entry).
    static bool EsPaqueteTienda(const QString& nombre);

    // Time-outs of the connection (the poll takes the program's defaults).
    net::TiemposRed Tiempos = net::tiemposRedPorDefecto();

private:
    net::FtpCliente& cliente();
    void cambiarCarpeta(const QString& carpeta);
    QString resolver(const QString& carpeta) const;
    bool sigueEnServidor(const QString& carpeta, const QString& nombre);
    // After a broken connection: one more login. False (said, *sinServidor set) when that fails.
    bool reconectarTrasCorte(bool* sinServidor);

    std::unique_ptr<net::FtpCliente> ftp_;
    QString carpetaActual_ = QStringLiteral("/");
    QStringList detalle_; // the current folder's listing
};

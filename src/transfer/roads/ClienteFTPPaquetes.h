#pragma once
// The FTP poll's client, with no window: one connection in passive mode over which the store
// folders are walked, their packages fetched and, after a good import, archived.
#include "platform/net/FtpCliente.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class TTomaPaquete;
enum class TMemoriaFTP;
struct TDecisionDescarga;
class TMemoriaPaquetesFTP;
struct TPaqueteRecordado;

// A package fetched from a store folder: the name on the server and the local copy.
struct TPaqueteFTP {
    QString carpeta;
    QString nombre;
    QString rutaLocal;
    QString huella; // SHA-256 of the bytes fetched, hexadecimal
    // Held in the memory of received packages while this poll works on it (none without one).
    std::shared_ptr<TTomaPaquete> toma;
    // Its members as its check unpacked them, in a hidden folder of the local folder that goes
    // with the last copy of this pointer: its import reads them there (none: not unpacked).
    std::shared_ptr<QTemporaryDir> tablas;
};

// What a folder's fetch counts, for the poll's closing line.
struct TCuentasDescarga {
    int quedan = 0;           // left on the server for a later poll
    int siguen = 0;           // imported by an earlier poll, still on the server
    int archivados = 0;       // imported by an earlier poll, now archived and off the server
    int fallidos = 0;         // left on the server after a failure
    int deOtra = 0;           // being taken by another poll at the same time, left to it
    bool sinServidor = false; // the server was lost and could not be had again
};

// SHA-256 of a file, hexadecimal; "" when it cannot be read.
QString HuellaFichero(const QString& fichero);

// A remote folder (absolute, relative to `actual` or "..") as an absolute path.
QString ResolverCarpetaFTP(const QString& actual, const QString& carpeta);

// What to say of a failed archiving: the server's reply when it gave one, else the message.
QString RespuestaDe(const net::ErrorRed& error);
// The line for a package the local folder has no room for, "" when `texto` (an error's) does not
// say so and the folder still has room.
QString SinEspacio(const QString& carpetaLocal, const QString& texto);

namespace traspasos {
class TReceptorAvisos;
}

class TClienteFTPPaquetes {
public:
    // Notices go to `avisos`.
    explicit TClienteFTPPaquetes(traspasos::TReceptorAvisos& avisos) : avisos_(avisos) {}
    ~TClienteFTPPaquetes();
    TClienteFTPPaquetes(const TClienteFTPPaquetes&) = delete;
    TClienteFTPPaquetes& operator=(const TClienteFTPPaquetes&) = delete;

    // Connects and lists "/"; a failure reaches the caller.
    void Conectar(const QString& servidor, const QString& usuario, const QString& clave);
    bool Conectado() const { return ftp_ != nullptr; }
    // Fetches the new packages of one store folder into the local folder (each entry's steps are
    // DecidirDescarga's, a failed download's DecidirFalloDescarga's), each checked whole
    // before it takes its name there, under a temporary name of this process: the check unpacks
    // it, and its members wait in `tablas` for its import. A package that
    // cannot be fetched is reported (to the client's receiver) and left on the server; when
    // its connection broke, the client logs in once more and goes on with the next package.
    // When that fails too, it is reported, sinServidor is set and the packages fetched so far
    // are returned. A folder that cannot be reached nor created is thrown.
    // With `memoria`, each package is taken there first: one another poll is taking is left to
    // it; one an earlier poll imported and could not archive is fetched and its hash compared
    // (equal size and time are no proof): when it is the same bytes, only its archiving is tried
    // again and one line says how it went. Once the memory fails, the rest stay (fallidos).
    // A stop signal (SIGTERM, SIGINT, SIGHUP) ends a download within a second or so: its
    // partial file is removed, it and the packages after it stay on the server (quedan), and
    // the packages fetched before it are returned.
    QList<TPaqueteFTP> DescargarFicherosCarpeta(const QString& carpeta, const QString& carpetaLocal,
                                                TCuentasDescarga& cuentas,
                                                TMemoriaPaquetesFTP* memoria = nullptr);
    // Drops the connection and logs in again with the same account, in the current folder;
    // throws when that fails.
    void Reconectar();
    // After a good import: a copy in the folder's "PROCESADOS" as name + ".PROCESADO" (under a
    // name of its own when an earlier copy has that one; none when a copy of the same bytes is
    // there already), seen there by this call, then the package is deleted from the store folder. `estado` says whether the copy is up already and is kept
    // up to date. Each step's failure is thrown as a sentence naming that step.
    void ArchivarPaquete(const TPaqueteFTP& paquete, TPaqueteRecordado& estado);

    // The archived copy's name: name + `extra` + ".PROCESADO", the name cut so the whole stays
    // within `maximo` bytes.
    static QString NombreArchivado(const QString& nombre, int maximo = 255, const QString& extra = {});

    // Whether a name of a store folder is one the poll fetches (not the head office's own
    // packages, an archived copy, an upload still under way or a folder entry).
    static bool EsPaqueteTienda(const QString& nombre);

    // Time-outs of the connection (the poll takes the program's defaults).
    net::TiemposRed Tiempos = net::tiemposRedPorDefecto();

private:
    struct TDescargaCarpeta;
    struct TEntradaDescarga;
    enum class TSiguePaso { Otro, Hecho, Fin }; // another step, the entry done, the folder done
    // Into the store folder (made when missing, logged in again after a lost session); its path.
    QString entrarEnCarpeta(const QString& carpeta);
    // One listed entry through its steps; false when the folder's download ends with it.
    bool descargarEntrada(TDescargaCarpeta& d, qsizetype i);
    TSiguePaso darPaso(TDescargaCarpeta& d, TEntradaDescarga& en, const TDecisionDescarga& decision);
    void comprobarBajado(const TDescargaCarpeta& d, TEntradaDescarga& en);
    TSiguePaso soloArchivar(TDescargaCarpeta& d, TEntradaDescarga& en);
    bool falloDescarga(TDescargaCarpeta& d, const TEntradaDescarga& en, const net::ErrorRed& err);

    traspasos::TReceptorAvisos& avisos_;
    net::FtpCliente& cliente();
    void cambiarCarpeta(const QString& carpeta);
    QString resolver(const QString& carpeta) const;
    bool sigueEnServidor(const QString& carpeta, const QString& nombre);
    // The package taken in the memory (`toma` set) or why not.
    TMemoriaFTP tomar(TMemoriaPaquetesFTP* memoria, const QString& carpeta, const QString& nombre,
                      std::shared_ptr<TTomaPaquete>& toma);
    // After a broken connection: one more login. False (said, *sinServidor set) when that fails.
    bool reconectarTrasCorte(bool* sinServidor);
    // Whether `copia` is among the names `ya` of the folder `procesados`, of `tamano` bytes when
    // the server says its size.
    bool copiaVista(const QString& procesados, const QStringList& ya, const QString& copia, qint64 tamano);
    // The name of an earlier copy in `procesados` of the same bytes as the package, "" when none.
    QString copiaIgual(const TPaqueteFTP& paquete, const QString& procesados, const QStringList& ya);

    std::unique_ptr<net::FtpCliente> ftp_;
    QString carpetaActual_ = QStringLiteral("/");
    QStringList detalle_; // the current folder's listing
};

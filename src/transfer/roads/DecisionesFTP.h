#pragma once
// What the FTP poll does with each package, decided from plain data: for a store folder's
// download, a listed entry with what the memory of received packages, the server and the local
// folder have said of it so far; after a package's import, the import's result and what is
// still there. The FTP client and the poll only run the steps these name, so a table of cases
// reads every decision without a server or a database.
#include "platform/net/FtpListado.h"
#include "transfer/roads/MemoriaPaquetesFTP.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TResultadoImportacionTickets;

// --- The download of a store folder ---------------------------------------------------------

// What the memory of received packages has said of a package.
enum class TMemoriaFTP {
    SinPreguntar, // not asked yet
    SinMemoria,   // none was given: every package is fetched and compared by its bytes
    Fallida,      // it cannot be read or written: nothing more is taken by this poll
    Tomado,       // held by this poll (`recordado`: what an earlier poll left of it)
    DeOtra,       // another poll is taking it at this moment
};

// Where the fetched copy would take its name in the local folder.
enum class TSitioLocal {
    SinMirar,
    Libre,
    MismoPaquete, // a copy of the same bytes waits there, not imported yet
    OtroPaquete,  // another package of that name waits there, not imported yet
};

// Everything known so far of one entry of a store folder's listing.
struct TPaqueteListado {
    QString nombre; // as listed
    bool carpeta = false;
    bool detenido = false; // a stop signal came
    TMemoriaFTP memoria = TMemoriaFTP::SinPreguntar;
    std::optional<TPaqueteRecordado> recordado; // imported by an earlier poll, still on the server
    std::optional<QString> huella; // fetched: SHA-256 of its bytes ("" when unreadable)
    // Fetched and checked: "" when the archive is sound, else the reader's words (naming the
    // package, not the temporary file).
    std::optional<QString> dano;
    QString sinEspacio; // the line of a local folder with no room ("" when it has room)
    TSitioLocal local = TSitioLocal::SinMirar;
    QString carpetaLocal; // as shown in a line
    // Of a package only archived again: "" when that went well, else what failed.
    std::optional<QString> archivado;
};

enum class TPasoDescarga {
    Ignorar,         // no store package (a folder, the head office's own, an archived copy): silent
    Rechazar,        // a name the poll does not take: a warning with the reason
    Detenerse,       // stopped: this one and the rest of the listing stay for the next poll
    Tomar,           // ask the memory of received packages
    DejarAOtra,      // another poll takes it: a notice
    Descargar,       // fetch it under the temporary name
    Comprobar,       // check the fetched archive and its place in the local folder
    SoloArchivar,    // the bytes an earlier poll imported: only their archiving is tried again
    Archivado,       // ...which went well: the memory forgets it; a notice
    SigueEnServidor, // ...which failed again: remembered as it is; a warning
    Quedar,          // left on the server for the next poll (counted): a warning
    Fallar,          // left on the server, counted as failed (the memory's failure is said once)
    Guardar,         // the fetched copy takes the package's name and goes to the import
    UsarLocal,       // the same bytes wait under that name already: that copy goes to the import
};

struct TDecisionDescarga {
    TPasoDescarga paso;
    QString linea; // what to say of it, when anything
};

// The next step for one listed entry, from what is known of it so far.
TDecisionDescarga DecidirDescarga(const TPaqueteListado& p);

// A download that failed with a network error.
struct TFalloDescargaFTP {
    QString nombre;
    bool detenido = false;
    QString sinEspacio; // the line of a full local folder, "" when it has room
    bool conexionRota = false;
    std::optional<bool> sigueEnServidor; // once asked (only when the connection holds)
    QString mensaje;                     // the client's words
};

enum class TPasoFalloDescarga {
    Detenerse,        // stopped by a signal: nothing said, it and the rest stay
    Quedar,           // no room here: a warning; it stays (counted)
    PreguntarSiSigue, // list the folder again: was it taken away?
    YaNoEsta,         // taken away between the listing and the download: a notice, not counted
    QuedarConFallo,   // a failure; it stays (counted); a broken connection is made again
};

struct TDecisionFalloDescarga {
    TPasoFalloDescarga paso;
    QString linea;
    bool reconectar = false; // the connection broke: one more login for the rest
};

TDecisionFalloDescarga DecidirFalloDescarga(const TFalloDescargaFTP& f);

// The entries of a listing from `desde` on that the poll would have fetched: what a stop or a
// lost server leaves for the next poll.
int PaquetesPendientes(const QList<net::EntradaListado>& entradas, qsizetype desde);

// --- After a package's import ---------------------------------------------------------------

struct TPaqueteImportado {
    bool limpio = false;      // the import's result says all of it went in
    bool basePerdida = false; // the database connection was lost
    bool sinServidor = false; // the FTP server was lost and could not be had again
    // Once its archiving was tried: "" when it went well, else what failed.
    std::optional<QString> archivado;
};

enum class TAccionImportado {
    DejarTodos,         // the database is gone: this one (failed) and the rest fetched stay, no
                        // local copy
    DejarParaSiguiente, // not all of it went in: it stays on the server, its local copy goes
    Archivar,           // archive it in PROCESADOS and delete it from the store folder
    Terminar,           // archived: the memory forgets it
    RecordarEnServidor, // imported but still on the server: remembered, not fetched again
};

struct TDecisionImportado {
    TAccionImportado accion;
    bool contar = false;    // one more package imported (not when all of it was here already)
    bool yaRecibido = false; // all of it was here already: counted as received before
    bool quedaAlli = false; // imported by this poll and still on the server
    QString linea;          // a notice for Terminar, a warning for the rest
};

// Whether the import took the whole package: what decides that it may leave the server.
bool ImportacionLimpia(const TResultadoImportacionTickets& r);

TDecisionImportado DecidirImportado(const TResultadoImportacionTickets& r, const TPaqueteImportado& p);

// --- The poll's last line -------------------------------------------------------------------

struct TCierreComprobacionFTP {
    QString senal; // the stop signal's name, when one ended the poll
    int importados = 0;
    int quedanAlli = 0;  // of them, still on the server
    int yaRecibidos = 0; // its tickets all received before (by an earlier poll or by hand)
    int deOtra = 0;      // left to another poll that was taking them
    int pendientes = 0;  // left on the server for a later poll
    int fallidos = 0;    // left on the server after a failure
    QStringList sinVisitar;
};

QString LineaCierreComprobacion(const TCierreComprobacionFTP& c);

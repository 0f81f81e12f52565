#pragma once
// One poll of the store folders on the FTP server: every new package is fetched into the local
// folder, imported into the history database, and only after a good import archived in the
// folder's "PROCESADOS" as name + ".PROCESADO" and deleted from the store folder. Always
// unattended: no box opens; every notice goes to "Tramexa.log" and the status bar with its store
// folder and package. Every package is taken in the memory of received packages of the history
// database first (TMemoriaPaquetesFTP), so two polls at once never work on one package; a poll
// whose memory cannot be opened fetches nothing, and one whose memory fails takes no more. A
// package imported whose archiving failed counts as imported, is remembered there, and while it
// stays on the server its bytes are fetched and compared, never imported again. A stop signal
// (SIGTERM, SIGINT, SIGHUP) ends the poll within a second or so: a download under way is dropped
// and stays on the server; an import under way keeps its whole tickets.
#include <QString>
#include <QStringList>

class TContextoSitio;

struct TOpcionesComprobacionFTP {
    QString Servidor, Usuario, Clave; // the head office's FTP account
    QString CarpetaLocal;             // where the packages are fetched into
    QString FicheroCarpetas;          // the settings file that lists the store folders
};

struct TResumenComprobacionFTP {
    bool Conectado = false;
    bool Detenido = false;    // a stop signal ended it; what was left stays on the server
    int Importados = 0;       // imported (archived, or said to be still on the server); a package
                              // all of whose tickets were here already is not counted
    int SiguenEnServidor = 0; // imported by an earlier poll, still there (of YaRecibidos)
    int YaRecibidos = 0;      // all its tickets received before (by an earlier poll or by hand)
    int DeOtra = 0;           // left to another poll that was taking it
    int Pendientes = 0;       // left on the server for a later poll
    int Fallidos = 0;         // left on the server after a failure (the database, the network,
                              // the memory)
    QStringList SinVisitar;   // store folders not reached once the server was lost
    QStringList Lineas;       // what was written to the log, in order
    QStringList Fallos;       // the error and warning lines among them (the button shows them)
};

// The whole poll over one connection, into the site's history database.
TResumenComprobacionFTP ComprobarFTP(TContextoSitio& sitio, const TOpcionesComprobacionFTP& opciones);

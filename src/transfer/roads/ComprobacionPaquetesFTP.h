#pragma once
// One poll of the store folders on the FTP server: every new package is fetched into the local
// folder, imported into the history database, and only after a good import archived in the
// folder's "PROCESADOS" as name + ".PROCESADO" and deleted from the store folder. Always
// unattended: no box opens; every notice goes to "Tramexa.log" and the status bar with its store
// folder and package.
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
    int Importados = 0;     // imported and archived
    int Pendientes = 0;     // left on the server for a later poll
    int Errores = 0;        // error and warning lines written
    QStringList SinVisitar; // store folders not reached once the server was lost
    QStringList Lineas;     // what was written to the log, in order
    QStringList Fallos;     // the error and warning lines among them
};

// The whole poll over one connection, into the site's history database.
TResumenComprobacionFTP ComprobarFTP(TContextoSitio& sitio, const TOpcionesComprobacionFTP& opciones);

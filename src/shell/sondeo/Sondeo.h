#pragma once
// The head office's FTP poll as a program of its own (tramexa-sondeo), for a scheduler or a
// service on a machine with no desktop: the same site settings, databases and FTP account as
// the main program, every line to "Tramexa.log" with the program's name before it, never a box.
// Several pollers at once are safe: each package is taken in the history database first.
#include <QString>
#include <QStringList>

class TContextoSitio;

struct TOpcionesSondeo {
    bool UnaVez = false; // one poll and end (a scheduler's run)
    int Intervalo = 0;   // seconds between polls; 0: TiempoComprobacion of the settings
    bool Ayuda = false;  // --help: the text and nothing else
    QString Error;       // bad arguments, in Spanish; the program ends with 2
};

// What every line of this program starts with in the log.
inline const QString kOrigenSondeo = QStringLiteral("Sondeo");
// The program folder's lock of the poller (beside the window's own).
inline const QString kBloqueoSondeo = QStringLiteral("Tramexa-sondeo.lck");

TOpcionesSondeo LeerArgumentosSondeo(const QStringList& argumentos);
QString AyudaSondeo();

// Exit codes of the program.
enum : int { kSondeoBien = 0, kSondeoFallo = 1, kSondeoArgumentos = 2 };

// Polls until a stop signal (or once). The exit code: 0 when the last poll was clean, 1 when it
// failed, was stopped halfway or could not start.
int EjecutarSondeo(TContextoSitio& sitio, const TOpcionesSondeo& opciones);

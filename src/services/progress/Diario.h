#pragma once
// "Tramexa.log" in the program folder: what the unattended runs (the command-line jobs, the FTP
// poll) would have shown, one line each, with date and time, also put in the status bar.
#include <QString>

// The log file of the program folder.
QString FicheroDiario();

// Appends "dd/MM/yyyy HH:mm:ss  texto" (one line; line breaks become " / ") and shows the
// text in the first panel of the status bar. A log that cannot be written does not stop the run.
void EscribirDiario(const QString& texto);

// A name put before every line this process writes ("Sondeo: ..."), so a reader of a log that
// several programs share tells their lines apart. None by default.
void FijarOrigenDiario(const QString& origen);

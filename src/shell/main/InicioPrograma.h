#pragma once
// What the program sets up before its first window: the Spanish language of Qt's own texts and
// the lock that keeps a second interactive copy off the same program folder.
#include <QString>
#include <memory>

class QCoreApplication;
class QLockFile;

// Spanish (Spain) as default locale and Qt's Spanish translations (standard buttons, calendar,
// file and print dialogs). False when the translations are not installed.
bool InstalarIdiomaEspanol(QCoreApplication& aplicacion);

// Name of the lock file in the program folder.
inline const QString FicheroBloqueoPrograma = QStringLiteral("Tramexa.lck");

// Takes the program folder's lock for as long as the result lives. A lock left by a copy that
// ended without releasing it (a crash) is taken over. Null when another running copy holds it,
// mensaje then saying so in Spanish; null with mensaje empty when the folder takes no lock file
// (read-only), which does not stop the program.
std::unique_ptr<QLockFile> BloquearCarpetaPrograma(const QString& carpeta, QString& mensaje);

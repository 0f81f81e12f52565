#pragma once
// A program folder's lock file, held for as long as the result lives: two copies of one program
// on one folder would share its settings, downloads and log.
#include <QString>
#include <memory>

class QLockFile;

// Takes `fichero` in `carpeta`. A lock left by a copy that ended without releasing it (a crash)
// is taken over; a live copy's is kept however old. Null when another running copy holds it
// (`otro` its process id) or when the folder takes no lock file (read-only; `otro` 0).
std::unique_ptr<QLockFile> BloquearCarpeta(const QString& carpeta, const QString& fichero, qint64& otro);

/*
 * Makes a lock file in the folder and tries it once without waiting, reporting any holder's
 * process id through `otro`.
 */
#include "shell/trabajos/BloqueoCarpeta.h"
#include <QDir>
#include <QLockFile>

std::unique_ptr<QLockFile> BloquearCarpeta(const QString& carpeta, const QString& fichero, qint64& otro)
{
    otro = 0;
    auto bloqueo = std::make_unique<QLockFile>(QDir(carpeta).filePath(fichero));
    bloqueo->setStaleLockTime(0);
    if (bloqueo->tryLock(0))
        return bloqueo;
    if (bloqueo->error() == QLockFile::LockFailedError) {
        QString equipo, programa;
        bloqueo->getLockInfo(&otro, &equipo, &programa);
        // -1 keeps a held lock apart from the 0 of an uncreatable file.
        if (otro <= 0)
            otro = -1; // held, by a process it does not name
    }
    return nullptr;
}

#pragma once
// The price triggers an import switches off stay off if the process is killed before it
// switches them on again. While they are off a marker in the program folder names the process
// and the database; the next connection to that database finds a marker whose process is gone
// and switches them back on.
#include <QString>

namespace traspasos {

// Before the triggers of this database go off. A marker that cannot be written does not stop
// the import.
void MarcarTriggersDesactivados(const QString& rutaBD);
// Once they are on again: removes the database's marker when it is this process's or its
// process is gone.
void BorrarMarcaTriggers(const QString& rutaBD);
// A marker of this database left by a process that no longer runs.
bool TriggersDejadosDesactivados(const QString& rutaBD);

// One master-data import at a time per management database, across processes: an exclusive
// lock (flock) on a file of the program folder keyed by the database. The kernel drops it with
// the process, so a killed import leaves nothing to clear. Never waits: the jobs must not.
class TBloqueoImportacion {
public:
    explicit TBloqueoImportacion(const QString& rutaBD);
    ~TBloqueoImportacion();
    TBloqueoImportacion(const TBloqueoImportacion&) = delete;
    TBloqueoImportacion& operator=(const TBloqueoImportacion&) = delete;
    // Taken now, or already held by this process (the import itself reconnecting).
    bool Obtenido() const { return fd_ >= 0 || propio_; }

private:
    QString ruta_;
    int fd_ = -1;
    bool propio_ = false;
};

// "Otra importación de datos está en curso en <base de datos>; inténtelo más tarde"
QString TextoImportacionEnCurso(const QString& rutaBD);

} // namespace traspasos

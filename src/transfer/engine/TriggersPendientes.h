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

} // namespace traspasos

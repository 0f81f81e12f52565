#pragma once
#include <QString>

namespace fb {

// The embedded engine runs in Classic mode, so a job and the open program (or two copies on one
// folder) share a database file; the default mode opens a file for one process only. The mode is
// set in a firebird.conf of the program's own: a private engine root in the user's cache folder,
// the Firebird files linked into it, made once and used through FIREBIRD. Done before the first
// connection of the process; a FIREBIRD set from outside is kept as it is.
void prepareEmbeddedEngine();
// The engine root in use (empty when the system's own is used).
QString engineRoot();
// The system's engine root (the folder with plugins/, intl/ and firebird.conf), or empty.
QString systemEngineRoot();
// Makes `dir` an engine root of its own with `config` as its firebird.conf, the rest of the
// system's root linked into it (a folder already complete with that config is kept).
bool makeEngineRoot(const QString& dir, const QByteArray& config);

// The client library sets itself up at the first connection, its own SIGINT and SIGTERM
// handlers included; this makes that happen now (with a connection that cannot succeed, after
// the embedded engine's root is prepared, which the set-up reads), so a program can put its
// handlers back once, before any real work.
void loadEngine();

// Ends what the library still runs (the embedded engine's threads and files) once every
// connection is closed. Returns false when it reported a failure.
bool shutdownEngine();

} // namespace fb

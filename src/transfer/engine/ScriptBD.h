#pragma once
// Creation of databases from the SQL scripts of db/ (the layouts the program relies on).
#include "platform/error/Error.h"
#include "platform/fb/Fb.h"
#include <QList>
#include <QString>

namespace scriptbd {

// A script that cannot be split: an open literal or comment, text after the last terminator.
class ErrorScript : public ::Error {
public:
    ErrorScript(const QString& message);
};

struct Sentencia {
    QString texto; // without its terminator
    int linea = 0; // first line of the statement in the script, from 1
};

// Splits a script the way isql does: ";" ends a statement until "SET TERM x ;" makes x the
// terminator (procedure, trigger and function bodies hold ";"), quoted literals and comments
// are text. The client-only commands (SET TERM, SET SQL DIALECT, SET NAMES, SET AUTODDL,
// COMMIT ...) are not returned.
QList<Sentencia> dividirScript(const QString& script);

// Runs every statement, each in a transaction of its own. A failing statement throws an
// fb::FbError with the engine's code whose message also names the script, line and text.
void ejecutarScript(fb::Database& db, const QString& script, const QString& nombre = QString());

// The folder of the layout scripts: $TRAMEXA_DB_DIR, else "db" of $TRAMEXA_SOURCE_DIR, else
// the first "db" folder holding vorlan7.sql beside or above the executable, or in the
// current folder. Empty when none is found.
QString carpetaScripts();

// Text of a script of that folder (UTF-8). Throws ErrorScript when it cannot be read.
QString leerScript(const QString& fichero);

// Creates a new database at the path (it must not exist) and runs the script on it, with
// forced writes off while it is built (every statement commits); then sets them as asked.
// A failure removes the half-made file.
void crearBaseDatos(const QString& ruta, const QString& script, bool escriturasForzadas);

// Databases built once per process and copied afterwards (tests create many): the copy of
// what was kept under the key, false when there is none yet.
bool copiarPlantilla(const QString& clave, const QString& destino);
void guardarPlantilla(const QString& clave, const QString& origen);

// Switches the synchronous writes of a database that nobody holds open (a header setting).
void fijarEscriturasForzadas(const QString& ruta, bool activas);

// The two layouts.
inline const char* const kScriptGestion = "vorlan7.sql";
inline const char* const kScriptHistorico = "historico.sql";

} // namespace scriptbd

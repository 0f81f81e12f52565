#pragma once
// The upgrade of a site's databases at start, before any road runs: the history database's send
// table, send marks and marker row of this module, added once, and the unique keys of the
// received rows; and in both databases the tables the roads rely on (no road makes a table).
#include <QString>
#include <QStringList>
#include <vector>

class TContextoSitio;
namespace fb {
class Database;
}

// The ten statements, run in this order, each passed to the server as it stands.
extern const QStringList SentenciasActualizacionHistorico;
// NAME of the marker row in BDV7.
extern const QString VersionActualizacionHistorico;
// Where the failures of a run go (the current folder).
extern const QString FicheroLogActualizacion;

// A unique key of the received rows, created at start on any history database that lacks it.
struct TClaveUnicaHistorico {
    QString Nombre;    // constraint name
    QString Que;       // the rows it guards, for the failure text ("tickets")
    QString Tabla;     // the table it is on
    QString Sentencia; // the statement that adds it
};
extern const std::vector<TClaveUnicaHistorico> ClavesUnicasHistorico;
// Names of keys earlier versions created and this one no longer wants anywhere.
extern const QStringList ClavesAntiguasHistorico;

// An index on the date a store's send selects its rows by, created at start on a store's history
// database whose layout has no index starting with that column.
struct TIndiceFechaHistorico {
    QString Nombre;  // index name
    QString Tabla;   // the table it is on
    QString Columna; // the date column
};
extern const std::vector<TIndiceFechaHistorico> IndicesFechaHistorico;

// True when the marker row is missing. Opens the history database again first.
bool ActualizacionPendiente(TContextoSitio& sitio);
// The marker's count, by the version name in :ParVersion.
QString SentenciaMarcaActualizacion();
// How many constraints are named :ParNombre.
QString SentenciaExisteRestriccion();
// Runs one statement in its own transaction; empty text on success, else the error and the
// statement, separated by a line break.
QString EjecutarSQLHistorico(TContextoSitio& sitio, const QString& sentencia);
// At the head office, adds the keys of ClavesUnicasHistorico that are missing; at a store, drops
// them (the store's tills write its history database). Keys of ClavesAntiguasHistorico go
// everywhere. The failures (doubled rows already there, a table another program is using) are
// returned; each is tried again at the next start.
QStringList CrearClavesUnicasHistorico(TContextoSitio& sitio);
// At a store, adds the indexes of IndicesFechaHistorico that the layout lacks. The failures (a table
// another program is using, say) are returned; each is tried again at the next start.
QStringList CrearIndicesFechaHistorico(TContextoSitio& sitio);
// How many active indexes of the table :ParTabla start with the column :ParColumna.
QString SentenciaIndicesColumna();
// Runs the upgrade when it is pending, then adds the missing unique keys and date indexes. The marker row is written only when every other
// statement succeeded or was already applied, so a failed upgrade runs again at the next
// start. A statement already applied (by a run that was interrupted) is no failure. Failures
// are written to the log and shown. Returns the failures of this run.
QStringList ActualizarBDHistorico(TContextoSitio& sitio);

// The tables the roads rely on, each made once when missing: in the management database the import
// lock (BLOQUEOIMPORTACION and its row); in the head office's history database the FTP poll's
// memory (PAQUETESFTPRECIBIDOS) and the index the pending-ticket list is read in. Two starts at
// once on one database both end with them: a start waits for the other's change instead of
// failing on it. Returns the failures, each a Spanish sentence with the engine's words on the
// line after it (a read-only database, a user without the right to change it).
QStringList CrearTablasGestion(fb::Database& db);
QStringList CrearTablasHistorico(fb::Database& db, bool central);
// The history database's index for the pending-ticket list (customer, then date).
extern const QString IndicePendientesHistorico;
// CrearTablasGestion at start on a connection of its own to the site's management database. A
// database that does not open is told by whatever uses it next; the failures are said once
// (box, or "Tramexa.log" in an unattended run) and returned.
QStringList ActualizarBDGestion(TContextoSitio& sitio);

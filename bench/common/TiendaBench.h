#pragma once
#include <QDate>

class TSitioPrueba;
namespace fb {
class Database;
class Statement;
} // namespace fb

namespace bench {

// A store's history database with one till (store "0001", till "01", series "A") and `dias`
// days from `primerDia` of `tickets` tickets with `lineas` lines each, written through the
// connection of `dt`, which must be attached to it. `completas`: every column of a line
// filled as a till fills it (name, bar code, prices), not only the few an import needs.
void ticketsDeTienda(TSitioPrueba& dt, const QDate& primerDia, int dias, int tickets, int lineas,
                     bool completas = false);

// The insert of a line as ticketsDeTienda writes it, and its values: line `n` of ticket
// `ticket` sells article `n` ("A<n>"; its id `n` too).
void prepararLinea(fb::Statement& lin, bool completas);
void asignarLinea(fb::Statement& lin, int id, int ticket, int n, bool completas);

// The bare work of a ticket reception: `tickets` headers from id `primerId` on, each with its
// `lineas` complete lines, prepared inserts into the head office's history database `db`
// (store 1, till 20, series 10), a commit every `porGrupo` tickets and at the end. Seconds taken.
double insercionSimpleTickets(fb::Database& db, int primerId, int tickets, int lineas, int porGrupo);

} // namespace bench

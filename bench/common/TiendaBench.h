#pragma once
#include <QDate>

class TSitioPrueba;

namespace bench {

// A store's history database with one till (store "0001", till "01", series "A") and `dias`
// days from `primerDia` of `tickets` tickets with `lineas` lines each, written through the
// connection of `dt`, which must be attached to it.
void ticketsDeTienda(TSitioPrueba& dt, const QDate& primerDia, int dias, int tickets, int lineas);

} // namespace bench

#pragma once
// Fixed statement texts of the transfer data module, named so the code that runs them and the
// test that prepares them on the demo databases share one copy. Parameters fill the parts the
// code builds (tables, columns, id lists, conditions); values never reach the text.
#include <QString>
#include <QStringList>

// ---- reception at the head office ----
// How many received rows with that store, till, series and number are there already.
QString SentenciaExisteTicket();
// The cash movement of that store, till, date and type, if there.
QString SentenciaExisteMovimientoCaja();
// The till of a store code and till code, with what a received ticket takes from it.
QString SentenciaBuscarCaja();
QString SentenciaBuscarSerie();
// A series code among the two series of a till.
QString SentenciaBuscarSerieCaja();
QString SentenciaBuscarArticulo();
QString SentenciaTiposIva();
// A customer of the head office by its code.
QString SentenciaBuscarClienteCodigo();

// ---- a store's send ----
// The customers of a send by id (`ids`: a comma-separated list read from the database).
QString SentenciaClientesEnvio(const QString& columnas, const QString& ids);
// ENVIADO and the send number on the rows of `ids` that carry no send number yet.
QString SentenciaMarcarEnviados(const QString& tabla, const QString& columnaId, const QString& ids);
// The filter line of one list of a repeated send: this store and this send, both as parameters.
QString CondicionEnvioRepetido(const char* columnaEnvio);
// How many tickets of this store the send carried.
QString SentenciaTicketsDelEnvio();
// The record of a send in ENVIOS_CENTRAL, giving its new number.
QString SentenciaRegistrarEnvio();

// ---- table files ----
// The columns of the table in :Tabla that its file carries, in their order; `observaciones`
// keeps the notes columns, `ofertas` the offer ones.
QString SentenciaCamposTabla(bool observaciones, bool ofertas);

// ---- master data ----
// Reserves `bloque` ids of the generator and gives the last one.
QString SentenciaReservarIds(const QString& generador, int bloque);
// The triggers of the three price families the import switches, with their state.
QString SentenciaTriggersImportacion();
// The intervals of the tariff-article :ParTarifaArticulo by lower bound, with these columns.
QString SentenciaLeerIntervalos(const QString& columnas);
// One interval (:ParTarifaArticulo, :ParDesde) deleted; its upper bound set to :ParHasta.
QString SentenciaBorrarIntervalo();
QString SentenciaAcortarIntervalo();
// A copy of the interval (:ParTarifaArticulo, :ParDesde), every column as it is but its bounds
// :ParNuevoDesde and :ParHasta: the part of a store band left past the received span.
QString SentenciaCopiarIntervalo(const QStringList& columnas);
// The upper bound of every top interval.
QString SentenciaTopeIntervalo();
// What the export of a table counts and reads: `where` holds its joins and conditions.
QString SentenciaCuentaExportacion(const QString& tabla, const QString& where);
QString SentenciaExportacion(const QString& columnas, const QString& tabla, const QString& where,
                             const QString& orderBy);
QString SentenciaFotosArticulos();

#pragma once
// Statement texts of the delivery-note road, named so the road and the statement test share
// one copy. `condiciones` is the WHERE of the pending tickets of the ranges (aliases HCT, C, T);
// every value travels as a parameter.
#include <QString>

// ---- pending tickets ----
// The WHERE of the pending tickets of the store range, the date range and, when
// `filtraCajas`, the till range.
QString CondicionesAlbaranesPendientes(bool filtraCajas);
// The totals by series, till and store; the tickets listed; the sums of them all.
QString SentenciaTotalesPendientes(const QString& condiciones);
QString SentenciaTicketsPendientes(const QString& condiciones);
QString SentenciaResumenPendientes(const QString& condiciones);
// The notes of the marked tickets of the ranges.
QString SentenciaAlbaranesMarcados(const QString& condiciones);
// The tickets of the ranges, one row each by id (no lines), invoiced ones or the others.
QString SentenciaTicketsAlbaranes(const QString& condiciones, bool facturado);
// The lines of those of `n` tickets (:Id0 to :Id<n-1>) still pending, by ticket and line; a
// ticket without lines comes once with null line columns.
QString SentenciaLineasTicketsPendientes(int n, bool facturado);
// The note context of every till.
QString SentenciaCajasAlbaran();

// ---- tickets of a note ----
// Heads that run once per slice of ids, with " WHERE column IN (...)" after them.
QString SentenciaCobrosTickets();
QString SentenciaIdsAlbaranesVenta();
QString SentenciaFacturaDirecta();
QString SentenciaMarcarTicketAlbaran();
// Each ticket's note (null: pending) and its "serie/número".
QString SentenciaEstadoTickets();
QString SentenciaRetenerMarcasAlbaran();
QString SentenciaExisteAlbaranVenta();
QString SentenciaLiberarMarcasAlbaran();

// ---- the note written into the management database ----
QString SentenciaParametrosProcedimiento();
QString SentenciaUsuarios();
QString SentenciaEmpresaAlbaran();
QString SentenciaIvaPortes();
QString SentenciaClienteAlbaran();
QString SentenciaArticuloLinea();
QString SentenciaDatosAlbaranVenta();
// The note with its series code, as the list of generated notes shows it.
QString SentenciaAlbaranGenerado();

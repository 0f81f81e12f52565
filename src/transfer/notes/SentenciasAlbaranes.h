#pragma once
// Statement texts of the delivery-note windows, shared with the statement test. The lookup
// edits' statements are their lines, one clause each, as the edits take them.
#include <QString>
#include <QStringList>

// The lines of one history ticket.
QString SentenciaLineasTicketHistorico();
// The store and till lookups of the generation window; the tills of a store range.
QStringList SentenciaBuscarTiendasHistorico();
QStringList SentenciaBuscarCajasHistorico();
// The listings of this module.
QString SentenciaListadosAlbaranes();

/*
 * Builds the fixed SQL texts of the delivery-note windows: whole strings for the queries run
 * directly, and lists of clause lines for the store and till lookups.
 */
#include "transfer/notes/SentenciasAlbaranes.h"

QString SentenciaLineasTicketHistorico()
{
    // The caller binds :IdTicket, and the lines come back in NUMEROLINEA order.
    return QStringLiteral("select HLT.*\n"
                          "from HistoricoLineasTicket HLT\n"
                          "where (HLT.TICKET = :IdTicket) \n"
                          "order by HLT.NUMEROLINEA;");
}

QStringList SentenciaBuscarTiendasHistorico()
{
    return {QStringLiteral("SELECT CodigoTienda, "), QStringLiteral("               NombreTienda,"),
            QStringLiteral("               IdTiendas"), QStringLiteral("FROM Tiendas")};
}

QStringList SentenciaBuscarCajasHistorico()
{
    // BETWEEN is inclusive, so equal initial and final stores give that one store's tills, sorted
    // by store and then by till code.
    return {QStringLiteral("SELECT CodigoCaja, "),
            QStringLiteral("               NombreCaja,"),
            QStringLiteral("               IdCajas"),
            QStringLiteral("FROM Cajas"),
            QStringLiteral("WHERE (TIENDA BETWEEN  :ParTiendaInicial AND :ParTiendaFinal)"),
            QStringLiteral("ORDER BY Tienda, CodigoCaja; ")};
}

QString SentenciaListadosAlbaranes()
{
    // Only templates of type 200 are returned, sorted by name.
    return QStringLiteral("SELECT NOMBRELISTADO, LISTADO, TIPOLISTADO FROM Listados\n"
                          "WHERE (TipoListado = 200)\n"
                          "ORDER BY NOMBRELISTADO;");
}

/*
 * Builds the SQL text of the ticket-history reports and of turning pending tickets into delivery
 * notes; nothing here runs a query. Shared FROM parts are joined with a WHERE block, such as
 * CondicionesAlbaranesPendientes, and optional state filters, and the caller binds the named
 * parameters. The pending-ticket statements use outer joins through fuentesPendientes, the
 * delivery-note ones inner joins through fuentesAlbaran. The update statements mark, retain or
 * release the delivery-note columns of HISTORICOCABECERASTICKET. Lines mostly end in CRLF.
 */
#include "transfer/engine/SentenciasInformes.h"
#include <QStringList>

namespace {

QString fuentesPendientes()
{
    // The aliases HCT, C, T, TU and ST are the ones the condition blocks and select lists refer
    // to.
    return QStringLiteral("FROM HISTORICOCABECERASTICKET HCT\r\n"
                          "   LEFT OUTER JOIN CAJAS C\r\n"
                          "   ON  (HCT.CAJA = C.IDCAJAS)\r\n"
                          "   LEFT OUTER JOIN TIENDAS T\r\n"
                          "   ON  (HCT.TIENDA = T.IDTIENDAS)\r\n"
                          "   LEFT OUTER JOIN TURNOS TU\r\n"
                          "   ON  (HCT.TURNO = TU.IDTURNOS)\r\n"
                          "   LEFT OUTER JOIN SERIESTICKET ST\r\n"
                          "   ON  (HCT.SERIETICKET = ST.IDSERIESTICKET)\r\n");
}

} // namespace

QString CondicionesAlbaranesPendientes(bool filtraCajas)
{
    // Each block begins with WHERE and ends with CRLF so it fits between the FROM part and a GROUP
    // BY or ORDER BY.
    QString w = QStringLiteral("WHERE (T.CODIGOTIENDA BETWEEN :ParTiendaInicial AND :ParTiendaFinal)\r\n"
                               "  AND (HCT.IDALBARAN IS NULL)\r\n");
    // Without filtraCajas the statement has no :ParCajaInicial or :ParCajaFinal to bind.
    if (filtraCajas)
        w += QStringLiteral("  AND (C.CODIGOCAJA BETWEEN :ParCajaInicial AND :ParCajaFinal)\r\n");
    // By whole days: from the first day's start to before the day after the last.
    w += QStringLiteral("  AND (HCT.FECHAALTA >= :ParFechaInicial) AND (HCT.FECHAALTA < :ParFechaFinal)\r\n");
    return w;
}

QString SentenciaTotalesPendientes(const QString& condiciones)
{
    // One row of four sums per group of series, till and shop; the grouping columns themselves are
    // not selected.
    return QStringLiteral("SELECT SUM(HCT.TOTALCOBRADO) AS TOTALCOBRADO,\r\n"
                          "       SUM(HCT.TOTALCOBRADOTARJETA) AS TOTALCOBRADOTARJETA,\r\n"
                          "       SUM(HCT.TOTALCOBRADOCREDITO) AS TOTALCOBRADOCREDITO,\r\n"
                          "       SUM(HCT.TOTALTICKET) AS TOTALTICKET\r\n") +
        fuentesPendientes() + condiciones +
        QStringLiteral("GROUP BY ST.CODIGOSERIE, C.CODIGOCAJA, C.NOMBRECAJA, "
                       "T.CODIGOTIENDA, T.NOMBRETIENDA;");
}

QString SentenciaTicketsPendientes(const QString& condiciones)
{
    // Every ticket column plus the names of its series, till and shop, by customer code and then
    // time of entry.
    return QStringLiteral("SELECT HCT.*, ST.CODIGOSERIE, ST.OFICIALSN, C.CODIGOCAJA, C.NOMBRECAJA,\r\n"
                          "       T.CODIGOTIENDA, T.NOMBRETIENDA\r\n") +
        fuentesPendientes() + condiciones + QStringLiteral("ORDER BY HCT.CODIGOCLIENTE, HCT.FechaAlta;");
}

QString SentenciaResumenPendientes(const QString& condiciones)
{
    // A single row with no grouping: the four sums are NULL and the count is 0 when no ticket
    // matches.
    return QStringLiteral("SELECT SUM(HCT.TOTALCOBRADO), SUM(HCT.TOTALCOBRADOTARJETA),\r\n"
                          "       SUM(HCT.TOTALCOBRADOCREDITO), SUM(HCT.TOTALTICKET), COUNT(*)\r\n") +
        fuentesPendientes() + condiciones;
}

QString SentenciaAlbaranesMarcados(const QString& condiciones)
{
    return QStringLiteral("SELECT DISTINCT HCT.IDALBARAN\r\n") + fuentesPendientes() + condiciones;
}

namespace {

QString fuentesAlbaran()
{
    // Inner joins: a ticket whose till, shop or series is missing is not returned.
    return QStringLiteral("FROM HISTORICOCABECERASTICKET HCT\r\n"
                          "  INNER JOIN CAJAS C ON (HCT.CAJA = C.IDCAJAS)\r\n"
                          "  INNER JOIN TIENDAS T ON (HCT.TIENDA = T.IDTIENDAS)\r\n"
                          "  INNER JOIN SERIESTICKET ST ON (HCT.SERIETICKET = ST.IDSERIESTICKET)\r\n");
}

QString estadoAlbaran(bool facturado)
{
    // Starts with "  AND", so it must follow a WHERE block; facturado picks state "F" or any other
    // state.
    return facturado ? QStringLiteral("  AND (HCT.ESTADOTICKET = \"F\")\r\n")
                     : QStringLiteral("  AND (HCT.ESTADOTICKET <> \"F\")\r\n");
}

} // namespace

QString SentenciaTicketsAlbaranes(const QString& condiciones, bool facturado)
{
    // One row per ticket, by ticket id.
    return QStringLiteral("SELECT ST.OFICIALSN, HCT.CLIENTE, HCT.CODIGOCLIENTE, HCT.NOMBRECLIENTE,\r\n"
                          "  HCT.AGENTEVENTA, HCT.IDTICKET, HCT.CAJA, T.CODIGOTIENDA, C.CODIGOCAJA,\r\n"
                          "  ST.CODIGOSERIE, HCT.NUMEROTICKET\r\n") +
        fuentesAlbaran() + condiciones + estadoAlbaran(facturado) + QStringLiteral("ORDER BY HCT.IDTICKET");
}

// One placeholder per id, for example n = 3 gives "IN (:Id0,:Id1,:Id2)", and the caller binds each
// :IdK. The outer join on lines gives a ticket without lines one row with null line columns, and
// the ordering keeps each ticket's lines together in line order.
QString SentenciaLineasTicketsPendientes(int n, bool facturado)
{
    QStringList marcas;
    for (int k = 0; k < n; ++k)
        marcas << QStringLiteral(":Id%1").arg(k);
    return QStringLiteral(
               "SELECT HCT.IDTICKET, C.ALMACEN, HCT.SERIEFACTURADIRECTA, HCT.NUMEROFACTURADIRECTA,\r\n"
               "  HCT.TOTALCOBRADO, HCT.TOTALCOBRADOTARJETA, C.PRECIOSCONIVA, HLT.ARTICULO, HLT.IVA,\r\n"
               "  HLT.PORCENTAJEIVA, HLT.DOBLESTOCK, HLT.CODIGOARTICULO, HLT.NOMBREARTICULO,\r\n"
               "  HLT.NUMEROSERIE, HLT.DESCUENTO, HLT.PRECIO, HLT.CANTIDAD1, HLT.CANTIDAD2,\r\n"
               "  HLT.PRECIOMEDIOCOSTE, HLT.IDLINEASTICKET, HLT.TOTALLINEA, ST.CODIGOSERIE, "
               "HCT.NUMEROTICKET\r\n") +
        fuentesAlbaran() +
        QStringLiteral("  LEFT OUTER JOIN HISTORICOLINEASTICKET HLT ON (HLT.TICKET = HCT.IDTICKET)\r\n"
                       "WHERE (HCT.IDALBARAN IS NULL)\r\n") +
        estadoAlbaran(facturado) + QStringLiteral("  AND (HCT.IDTICKET IN (") + marcas.join(u',') +
        QStringLiteral("))\r\nORDER BY HCT.IDTICKET, HLT.NUMEROLINEA, HLT.IDLINEASTICKET");
}

QString SentenciaCajasAlbaran()
{
    // Every till, with the company of its shop.
    return QStringLiteral("SELECT C.IDCAJAS, T.EMPRESA, C.PRECIOSCONIVA, C.ALMACEN, "
                          "C.SERIEALBARANOFICIAL, C.SERIEALBARANPRIVADO, C.CODIGOCAJA "
                          "FROM CAJAS C INNER JOIN TIENDAS T ON (C.TIENDA = T.IDTIENDAS)");
}

QString SentenciaCobrosTickets()
{
    // Totals over the whole ticket history, with no filter.
    return QStringLiteral("SELECT SUM(HCT.TOTALCOBRADO), SUM(HCT.TOTALCOBRADOTARJETA) FROM "
                          "HISTORICOCABECERASTICKET HCT");
}

QString SentenciaIdsAlbaranesVenta()
{
    return QStringLiteral("SELECT IDALBARANESVENTA FROM ALBARANESVENTA");
}

QString SentenciaFacturaDirecta()
{
    return QStringLiteral("SELECT HCT.SERIEFACTURADIRECTA, HCT.NUMEROFACTURADIRECTA FROM "
                          "HISTORICOCABECERASTICKET HCT WHERE HCT.IDTICKET = :IdTicket");
}

QString SentenciaMarcarTicketAlbaran()
{
    // Only a ticket with no delivery note yet is marked; one already marked is left as it is and
    // no row is updated.
    return QStringLiteral("UPDATE HISTORICOCABECERASTICKET\r\n"
                          "SET IDALBARAN = :ParIdAlbaran, SERIEALBARAN = :ParSerieAlbaran,\r\n"
                          "    NUMEROALBARAN = :ParNumeroAlbaran, FECHAALBARAN = :ParFechaAlbaran\r\n"
                          "WHERE (IDTICKET = :ParIdTicket) AND (IDALBARAN IS NULL)");
}

QString SentenciaEstadoTickets()
{
    return QStringLiteral("SELECT HCT.IDTICKET, HCT.IDALBARAN, ST.CODIGOSERIE, HCT.NUMEROTICKET\r\n"
                          "FROM HISTORICOCABECERASTICKET HCT\r\n"
                          "  LEFT OUTER JOIN SERIESTICKET ST ON (HCT.SERIETICKET = ST.IDSERIESTICKET)");
}

QString SentenciaRetenerMarcasAlbaran()
{
    // Rewrites the tickets of that note without changing them, taking their row locks in the
    // current transaction so a concurrent change to them meets an update conflict.
    return QStringLiteral(
        "UPDATE HISTORICOCABECERASTICKET SET IDALBARAN = IDALBARAN WHERE IDALBARAN = :ParIdAlbaran");
}

QString SentenciaExisteAlbaranVenta()
{
    // A count above zero means the delivery note exists.
    return QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ParIdAlbaran");
}

QString SentenciaLiberarMarcasAlbaran()
{
    // Clears all four delivery-note columns of every ticket of that note, making them pending
    // again.
    return QStringLiteral("UPDATE HISTORICOCABECERASTICKET SET IDALBARAN = NULL, SERIEALBARAN = NULL,\r\n"
                          "  NUMEROALBARAN = NULL, FECHAALBARAN = NULL WHERE IDALBARAN = :ParIdAlbaran");
}

QString SentenciaParametrosProcedimiento()
{
    // Input parameters (type 0) come before outputs (type 1), each in declared order.
    return QStringLiteral(
        "SELECT RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE FROM RDB$PROCEDURE_PARAMETERS "
        "WHERE RDB$PROCEDURE_NAME = :Proc ORDER BY RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER");
}

QString SentenciaUsuarios()
{
    return QStringLiteral("SELECT IDUSUARIOS, GRUPOUSUARIOS, USUARIO, VISIBLE\r\n"
                          "FROM USUARIOS ORDER BY IDUSUARIOS;");
}

QString SentenciaEmpresaAlbaran()
{
    return QStringLiteral("SELECT MONEDABASE, APLICARDTOPPSOBREIVA, IVAPORTES FROM EMPRESAS "
                          "WHERE IDEMPRESAS = :IdEmpresa");
}

QString SentenciaIvaPortes()
{
    return QStringLiteral("select IDTABLAIVA, PORCENTAJEIVA, PORCENTAJERECARGO "
                          "from TABLAIVA where IDTABLAIVA = :IDTABLAIVA");
}

QString SentenciaClienteAlbaran()
{
    // The inner join on TARIFAS gives no row for a customer whose tariff does not match.
    return QStringLiteral("SELECT C.NOMBRE, C.RAZONSOCIAL, C.DIRECCION, C.LOCALIDAD, C.CODIGOPOSTAL, "
                          "C.PROVINCIA, C.NIF, C.FORMAPAGO, C.REGIMENIVA FROM CLIENTES C "
                          "INNER JOIN TARIFAS T ON (C.TARIFA = T.IDTARIFAS) WHERE C.IDCLIENTES = :IdCliente");
}

QString SentenciaArticuloLinea()
{
    return QStringLiteral("select IDARTICULOS from ARTICULOS where CODIGO = :ParCodigo");
}

QString SentenciaDatosAlbaranVenta()
{
    // The outer join leaves the series code null for a note without a series.
    return QStringLiteral("SELECT SD.CODIGO, AV.NUMERO, AV.FECHAALBARAN "
                          "FROM ALBARANESVENTA AV LEFT OUTER JOIN SERIESDOCUMENTOS SD "
                          "ON (AV.SERIEDOCUMENTO = SD.IDSERIESDOCUMENTOS) "
                          "WHERE AV.IDALBARANESVENTA = :IdAlbaran");
}

QString SentenciaAlbaranGenerado()
{
    // Every column of the note plus its series code as CodigoSerie.
    return QStringLiteral("Select AV.*, SD.Codigo as CodigoSerie\r\n"
                          "  FROM ALBARANESVENTA AV\r\n"
                          "  LEFT OUTER JOIN SeriesDocumentos SD\r\n"
                          "  ON (AV.SERIEDOCUMENTO = SD.IdSeriesDocumentos)\r\n"
                          "where\r\n"
                          "  AV.IDALBARANESVENTA = :IDALBARANESVENTA");
}

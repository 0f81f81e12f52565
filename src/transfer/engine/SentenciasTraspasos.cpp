/*
 * Builds the SQL texts the transfer engine prepares. Fixed statements are returned as literals
 * that carry named parameters. The builders splice in only what their callers compose: table
 * names, column lists, id lists, generator names, WHERE and ORDER BY pieces. The RDB$ system
 * tables and GEN_ID calls tie these texts to a Firebird/InterBase database.
 */
#include "transfer/engine/SentenciasTraspasos.h"

QString SentenciaExisteTicket()
{
    return QStringLiteral("SELECT COUNT(IDTICKET) AS CUENTA\r\nFROM HISTORICOCABECERASTICKET\r\n"
                          "WHERE ((TIENDA = :ParTienda) AND (CAJA = :ParCaja) AND\r\n"
                          "       (SERIETICKET = :ParSerie) AND (NUMEROTICKET = :ParNumero) )");
}

// IS NOT DISTINCT FROM lets a null amount or concept match a null parameter, which plain = never
// does. Grouping by id yields one row per matching movement with its count, and no row at all when
// nothing matches.
QString SentenciaExisteMovimientoCaja()
{
    return QStringLiteral("SELECT IDMOVIMIENTOSCAJA, COUNT(IDMOVIMIENTOSCAJA) AS CUENTA\r\n"
                          "FROM HISTORICOMOVIMIENTOSCAJA\r\n"
                          "WHERE ((TIENDA = :ParTienda) AND (CAJA = :ParCaja) AND\r\n"
                          "       (FECHAMOVIMIENTO = :ParFecha) AND\r\n"
                          "       (TIPOMOVIMIENTO = :ParTipoMovimiento) AND\r\n"
                          "       (IMPORTEMOVIMIENTO IS NOT DISTINCT FROM :ParImporte) AND\r\n"
                          "       (CONCEPTO IS NOT DISTINCT FROM :ParConcepto))\r\n"
                          "GROUP BY IDMOVIMIENTOSCAJA;");
}

QString SentenciaBuscarCaja()
{
    return QStringLiteral("SELECT C.IDCAJAS, C.TIENDA, C.MONEDA, C.ALMACEN, C.SERIEOFICIAL, C.SERIEPRIVADO "
                          "FROM CAJAS C INNER JOIN TIENDAS T ON (C.TIENDA = T.IDTIENDAS) "
                          "WHERE (T.CODIGOTIENDA = :ParCodigoTienda) AND (C.CODIGOCAJA = :ParCodigoCaja)");
}

QString SentenciaBuscarSerie()
{
    return QStringLiteral("SELECT IDSERIESTICKET FROM SERIESTICKET WHERE CODIGOSERIE = :ParCodigo");
}

QString SentenciaBuscarSerieCaja()
{
    // The IN list limits the match to the till's official and private series, so a code that
    // exists only as another till's series yields no row.
    return QStringLiteral("SELECT IDSERIESTICKET FROM SERIESTICKET WHERE (CODIGOSERIE = "
                          ":ParCodigo) AND (IDSERIESTICKET IN (:ParOficial, :ParPrivado))");
}

QString SentenciaBuscarArticulo()
{
    return QStringLiteral("SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = :ParCodigo");
}

QString SentenciaTiposIva()
{
    return QStringLiteral("SELECT IDTABLAIVA, PORCENTAJEIVA, PORCENTAJERECARGO FROM TABLAIVA "
                          "ORDER BY IDTABLAIVA");
}

// Both arguments are pasted into the text as given. For example, columnas "IDCLIENTES, CODIGO" and
// ids "4,7" give SELECT IDCLIENTES, CODIGO FROM CLIENTES WHERE (CLIENTES.IDCLIENTES IN (4,7)); ids
// must therefore be a non-empty list.
QString SentenciaClientesEnvio(const QString& columnas, const QString& ids)
{
    return QStringLiteral("SELECT %1 FROM CLIENTES WHERE (CLIENTES.IDCLIENTES IN (%2))").arg(columnas, ids);
}

QString SentenciaBuscarClienteCodigo()
{
    return QStringLiteral("SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = :ParCodigo");
}

QString SentenciaRegistrarEnvio()
{
    // GEN_ID(GENIDENVIOS_CENTRAL, 1) advances the generator by one and uses the new value as the
    // key. RETURNING hands that key back, so the statement must be run as one that yields a row.
    return QStringLiteral(
        "INSERT INTO ENVIOS_CENTRAL (IDENVIOS, REFERENCIA, FECHA_ENVIO, TOTAL_EFECTIVO, "
        "TOTAL_TARJETA, TOTAL_CREDITO, TOTAL_TICKETS, RUTA_FICHERO, OBSERVACIONES)\r\n"
        "VALUES (GEN_ID(GENIDENVIOS_CENTRAL, 1), :REFERENCIA, :FECHA_ENVIO, :TOTAL_EFECTIVO, "
        ":TOTAL_TARJETA, :TOTAL_CREDITO, :TOTAL_TICKETS, :RUTA_FICHERO, :OBSERVACIONES)\r\n"
        "RETURNING IDENVIOS");
}

// The query this filter is appended to must alias TIENDAS as T. For example, "HCT.NUMERO_ENVIO"
// gives WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND (HCT.NUMERO_ENVIO = :ParNumeroEnvio)).
QString CondicionEnvioRepetido(const char* columnaEnvio)
{
    return QStringLiteral("WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND (%1 = :ParNumeroEnvio))")
        .arg(QLatin1String(columnaEnvio));
}

QString SentenciaTicketsDelEnvio()
{
    return QStringLiteral(
        "SELECT COUNT(*) FROM HISTORICOCABECERASTICKET HCT\r\n"
        "  INNER JOIN TIENDAS T ON (HCT.TIENDA = T.IDTIENDAS)\r\n"
        "WHERE ((T.CODIGOTIENDA = :ParCodigoTienda) AND (HCT.NUMERO_ENVIO = :ParNumeroEnvio))");
}

QString SentenciaMarcarEnviados(const QString& tabla, const QString& columnaId, const QString& ids)
{
    // Only rows whose NUMERO_ENVIO is null or 0 are updated, so rows already tied to a send keep
    // their number when the same ids are marked again.
    return QStringLiteral("UPDATE %1 SET ENVIADO = 1, NUMERO_ENVIO = :ParIdEnvio "
                          "WHERE (NUMERO_ENVIO IS NULL OR NUMERO_ENVIO = 0) AND %2 IN (%3)")
        .arg(tabla, columnaId, ids);
}

QString SentenciaCamposTabla(bool observaciones, bool ofertas)
{
    // Reads the column names of the relation bound to :Tabla from the Firebird catalogue. Columns
    // of the blob domains are excluded whatever the flags say.
    QString sql = QStringLiteral("SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS\r\n"
                                 "WHERE (RDB$RELATION_NAME = :Tabla)\r\n"
                                 "AND (RDB$FIELD_SOURCE NOT LIKE \"TQVBLOB%\")\r\n");
    // Each flag that is false adds one more exclusion: observaciones drops the
    // TQVOBSERVACIONES-domain columns, and ofertas drops every column whose name contains OFERTA.
    if (!observaciones)
        sql += QStringLiteral("AND (RDB$FIELD_SOURCE NOT LIKE \"TQVOBSERVACIONES%\")\r\n");
    sql += QStringLiteral("AND (RDB$FIELD_SOURCE NOT LIKE \"TQVMEMO%\")\r\n"
                          "AND (RDB$FIELD_NAME NOT LIKE \"USUARIO%\")\r\n"
                          "AND (RDB$FIELD_NAME NOT LIKE \"FECHAMODIFICACION%\")\r\n");
    if (!ofertas)
        sql += QStringLiteral("AND (RDB$FIELD_NAME NOT LIKE \"%OFERTA%\")\r\n");
    // Ordering by RDB$FIELD_POSITION returns the columns in their declared order.
    sql += QStringLiteral("ORDER BY RDB$FIELD_POSITION;");
    return sql;
}

QString SentenciaReservarIds(const QString& generador, int bloque)
{
    // GEN_ID(g, n) advances the generator by n and returns the new value. With bloque 50 and a
    // generator standing at 100, the query returns 150, and ids 101 to 150 belong to the caller.
    return QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generador).arg(bloque);
}

QString SentenciaTriggersImportacion()
{
    return QStringLiteral("SELECT RDB$TRIGGER_NAME, RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS "
                          "WHERE (RDB$TRIGGER_NAME LIKE \"TRINTERVALOSTARIFASARTICULOS%\")  OR "
                          "(RDB$TRIGGER_NAME LIKE \"TRTARIFASARTICULOS2%\") OR "
                          "(RDB$TRIGGER_NAME LIKE \"TRARTICULOS6%\")");
}

QString SentenciaLeerIntervalos(const QString& columnas)
{
    // An empty columnas selects only DESDE and HASTA. Otherwise ", " and the list follow HASTA;
    // for example, "X, Y" gives SELECT DESDE, HASTA, X, Y.
    return QStringLiteral("SELECT DESDE, HASTA%1 FROM INTERVALOSTARIFASARTICULOS\r\n"
                          "WHERE (TARIFAARTICULO = :ParTarifaArticulo)\r\nORDER BY DESDE")
        .arg(columnas.isEmpty() ? QString() : QStringLiteral(", ") + columnas);
}

QString SentenciaBorrarIntervalo()
{
    return QStringLiteral("DELETE FROM INTERVALOSTARIFASARTICULOS\r\n"
                          "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND (DESDE = :ParDesde)");
}

QString SentenciaAcortarIntervalo()
{
    return QStringLiteral("UPDATE INTERVALOSTARIFASARTICULOS SET HASTA = :ParHasta\r\n"
                          "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND (DESDE = :ParDesde)");
}

QString SentenciaCopiarIntervalo(const QStringList& columnas)
{
    QStringList valores;
    // The insert and the select use the same column order, so each value lands in its own column.
    // Every column is copied from the source row except DESDE and HASTA, which take the new
    // bounds; the CAST gives those parameters a type in the select list. For example,
    // DESDE,HASTA,TARIFAARTICULO selects CAST(:ParNuevoDesde ...),CAST(:ParHasta
    // ...),TARIFAARTICULO.
    for (const QString& c : columnas)
        valores << (c == QLatin1String("DESDE") ? QStringLiteral("CAST(:ParNuevoDesde AS DOUBLE PRECISION)")
                        : c == QLatin1String("HASTA") ? QStringLiteral("CAST(:ParHasta AS DOUBLE PRECISION)")
                                                      : c);
    return QStringLiteral(
               "INSERT INTO INTERVALOSTARIFASARTICULOS (%1)\r\nSELECT %2 FROM INTERVALOSTARIFASARTICULOS\r\n"
               "WHERE (TARIFAARTICULO = :ParTarifaArticulo) AND (DESDE = :ParDesde)")
        .arg(columnas.join(QLatin1Char(',')), valores.join(QLatin1Char(',')));
}

QString SentenciaTopeIntervalo()
{
    // RDB$DATABASE has a single row, so exactly one value comes back.
    return QStringLiteral("SELECT F_TOPEINTERVALO() FROM RDB$DATABASE");
}

QString SentenciaCuentaExportacion(const QString& tabla, const QString& where)
{
    // tabla and where are joined with one space between them; where may carry joins as well as
    // conditions.
    return QStringLiteral("SELECT COUNT(*) AS Registros FROM ") + tabla + QLatin1Char(' ') + where;
}

QString SentenciaExportacion(const QString& columnas, const QString& tabla, const QString& where,
                             const QString& orderBy)
{
    // The count and the read are built from the same tabla and where, so given equal pieces they
    // cover the same rows.
    return QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM ") + tabla + QLatin1Char(' ') +
        where + QLatin1Char(' ') + orderBy;
}

QString SentenciaFotosArticulos()
{
    // No filter: the code and photo of every article.
    return QStringLiteral("SELECT CODIGO, FOTO FROM ARTICULOS");
}

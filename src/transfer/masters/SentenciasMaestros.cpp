/*
 * Builds SQL texts as plain strings and runs nothing. The lookup statements come back as lists of
 * lines with one clause each. The scale-file query has its rate condition kept apart, so the
 * caller appends the condition itself.
 */
#include "transfer/masters/SentenciasMaestros.h"

QStringList SentenciaCodigoNombre(const QString& tabla)
{
    // For example, tabla "MARCAS" gives "SELECT CODIGO," / "  NOMBRE" / "FROM MARCAS". The name
    // goes in unquoted.
    return {QStringLiteral("SELECT CODIGO,"), QStringLiteral("  NOMBRE"), QStringLiteral("FROM ") + tabla};
}

QStringList SentenciaBuscarIntervalo(const QString& columna)
{
    // Qualified, as the postal codes are: the engine refuses an ORDER BY on a bare name that the
    // select list holds twice.
    const QString campo = QStringLiteral("INTERVALOSTARIFASARTICULOS.") + columna;
    // For columna "DESDE" this yields "SELECT INTERVALOSTARIFASARTICULOS.DESDE," / "
    // INTERVALOSTARIFASARTICULOS.DESDE" / "FROM INTERVALOSTARIFASARTICULOS". The same column fills
    // both the code and the name place.
    return {QStringLiteral("SELECT ") + campo + QLatin1Char(','), QStringLiteral("  ") + campo,
            QStringLiteral("FROM INTERVALOSTARIFASARTICULOS")};
}

QStringList SentenciaBuscarCodigosPostales()
{
    // The postal code fills both the code and the name place of the lookup.
    return {QStringLiteral("SELECT C.CODIGOPOSTAL,"), QStringLiteral("  C.CODIGOPOSTAL"),
            QStringLiteral("FROM CLIENTES C")};
}

QString SentenciaFicheroDibal()
{
    // The inner joins on the interval with desde = 1 and on the VAT table drop any article that
    // lacks either. The text ends in \r\n so that a WHERE can follow it directly.
    return QStringLiteral(
        "SELECT A.idarticulos, A.nombre AS NombreArticulo, A.TEXTOTICKET, TI.porcentajeiva,\r\n"
        "ITA.importeventaconiva, A.doblestock, FA.codigo AS CodigoFamilia, M.codigo AS CodigoMarca,\r\n"
        "G.CODIGO AS CodigoGama, A.NombreLargo, A.CODIGOEAN, A.PARTNUMBER\r\n"
        "FROM Articulos A\r\n"
        "LEFT OUTER JOIN tarifasarticulos TA ON (A.idarticulos = TA.articulo)\r\n"
        "INNER JOIN intervalostarifasarticulos ITA ON (TA.idtarifasarticulos = ITA.tarifaarticulo and "
        "ita.desde "
        "= "
        "1)\r\n"
        "LEFT OUTER JOIN TARIFAS TAR ON (TA.tarifa = TAR.idtarifas)\r\n"
        "LEFT OUTER JOIN GAMAS G ON (A.gama = G.idgamas)\r\n"
        "LEFT OUTER JOIN MARCAS M ON (A.MARCA = M.idmarcas)\r\n"
        "INNER JOIN tablaiva TI ON (A.iva = TI.idtablaiva)\r\n"
        "LEFT OUTER JOIN FamiliasArticulos FA ON (A.Familia = FA.IdFamiliasArticulos)\r\n"
        "LEFT OUTER JOIN ActividadesArticulos AA ON (AA.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD)\r\n"
        "LEFT OUTER JOIN gruposfamilias GF ON (Fa.GRUPOFAMILIA = GF.IDGRUPOSFAMILIAS)\r\n"
        "LEFT OUTER JOIN Fabricantes F ON (A.Fabricante = F.IdFabricantes)\r\n");
}

QString CondicionTarifaDibal()
{
    // :ParTarifa is a named parameter the caller binds. The trailing space lets further conditions
    // be appended.
    return QStringLiteral("WHERE (TAR.CODIGO = :ParTarifa) ");
}

/*
 * Builds the history masters window's statements: four lookups as clause lines over CODIGO, NOMBRE
 * and the table's id column, and one code-and-name query.
 */
#include "shell/masters/SentenciasHistorico.h"

QStringList SentenciaBuscarAlmacenes()
{
    return {"SELECT CODIGO,", "NOMBRE,", "IDALMACENES", "FROM ALMACENES"};
}

QStringList SentenciaBuscarMonedas()
{
    return {"SELECT CODIGO,", "NOMBRE,", "IDMONEDAS", "FROM MONEDAS"};
}

QStringList SentenciaBuscarTarifasVenta()
{
    return {"SELECT CODIGO,", "NOMBRE,", "IDTARIFAS", "FROM TARIFAS", "WHERE (USOVENTA = 1)"};
}

QStringList SentenciaBuscarClientes()
{
    return {"SELECT CODIGO,", "NOMBRE,", "IDCLIENTES", "FROM CLIENTES"};
}

QString SentenciaCodigoNombreMaestro(const QString& tabla, const QString& id)
{
    // Only the id value is bound; ("MONEDAS", "IDMONEDAS") gives ...FROM MONEDAS WHERE IDMONEDAS =
    // :ParId.
    return QStringLiteral("SELECT CODIGO, NOMBRE FROM %1 WHERE %2 = :ParId").arg(tabla, id);
}

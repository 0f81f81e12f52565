/*
 * Returns the lookup statements as string lists with one clause per element; each call builds a
 * new list.
 */
#include "shell/config/SentenciasConfiguracion.h"

QStringList SentenciaBuscarTiendas()
{
    return {QStringLiteral("SELECT CodigoTienda,"), QStringLiteral("NombreTienda,"),
            QStringLiteral("IdTiendas"), QStringLiteral("FROM Tiendas")};
}

QStringList SentenciaBuscarTarifasDibal()
{
    return {QStringLiteral("SELECT CODIGO,"), QStringLiteral("NOMBRE"), QStringLiteral("FROM TARIFAS")};
}

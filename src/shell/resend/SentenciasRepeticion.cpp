#include "shell/resend/SentenciasRepeticion.h"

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

QStringList SentenciaBuscarEnvios()
{
    return {QStringLiteral("SELECT IDENVIOS,"), QStringLiteral("REFERENCIA,"), QStringLiteral("FECHA_ENVIO"),
            QStringLiteral("FROM ENVIOS_CENTRAL")};
}

/*
 * Lists the head office's sends as clause lines: id, reference and send date.
 */
#include "shell/resend/SentenciasRepeticion.h"

QStringList SentenciaBuscarEnvios()
{
    return {QStringLiteral("SELECT IDENVIOS,"), QStringLiteral("REFERENCIA,"), QStringLiteral("FECHA_ENVIO"),
            QStringLiteral("FROM ENVIOS_CENTRAL")};
}

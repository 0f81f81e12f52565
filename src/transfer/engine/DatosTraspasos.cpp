/*
 * Builds the combined transfer-data object and makes the first instance built the global
 * DatosTraspasos, clearing that pointer only when that same instance is destroyed.
 */
#include "transfer/engine/DatosTraspasos.h"

TDatosTraspasos* DatosTraspasos = nullptr;

TDatosTraspasos::TDatosTraspasos(QObject* parent)
    : QObject(parent), TContextoSitio(::ParametrosEnvio), TFicherosTabla(sitio()),
      TDatosMaestros(sitio(), ficheros()), TDatosTickets(sitio(), ficheros(), maestros()),
      TDatosHistorico(sitio())
{
    if (!DatosTraspasos)
        DatosTraspasos = this;
}

TDatosTraspasos::~TDatosTraspasos()
{
    if (DatosTraspasos == this)
        DatosTraspasos = nullptr;
}

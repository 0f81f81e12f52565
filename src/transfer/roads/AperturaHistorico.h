#pragma once
// The history database a road held by a window opens when its run begins: tried once per road,
// so a missing database is said once however many steps ask for it.
#include "transfer/engine/ContextoSitio.h"
#include <exception>

namespace traspasos {

template <typename Decir> bool AbrirHistoricoUnaVez(TContextoSitio& sitio, bool& intentado, Decir decir)
{
    if (!intentado) {
        intentado = true;
        try {
            sitio.Conexiones.ConectarBDHistorico(sitio.Parametros.RutaBDHistorico);
        } catch (const std::exception& e) {
            decir(e);
        }
    }
    return sitio.Conexiones.IBDBHistorico.connected();
}

} // namespace traspasos

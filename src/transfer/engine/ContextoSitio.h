#pragma once
// What a road works on: one site's connection pair, its settings and its mode. Every road and
// window gets it by reference; a process may hold several (a test's head office and store).
#include "services/settings/ParametrosEnvio.h"
#include "transfer/engine/ConexionesSitio.h"

class TContextoSitio {
public:
    TContextoSitio() : Parametros(propios_) {}
    // A context on settings held elsewhere, which several contexts may share.
    explicit TContextoSitio(TParametrosEnvio& parametros) : Parametros(parametros) {}
    TContextoSitio(const TContextoSitio&) = delete;
    TContextoSitio& operator=(const TContextoSitio&) = delete;

    TConexionesSitio Conexiones;
    TParametrosEnvio& Parametros;
    // The head office (true) or a store.
    bool Central = true;

private:
    TParametrosEnvio propios_;
};

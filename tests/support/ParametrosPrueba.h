#pragma once
#include "services/settings/ParametrosEnvio.h"

// The settings the test sites share unless a test gives one its own, as the program reads one
// settings file.
inline TParametrosEnvio& ParametrosPrueba()
{
    static TParametrosEnvio parametros;
    return parametros;
}

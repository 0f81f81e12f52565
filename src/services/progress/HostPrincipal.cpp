/*
 * Holds the single registered host; a host's destructor clears it only when that host is the
 * registered one.
 */
#include "services/progress/HostPrincipal.h"

namespace {
HostPrincipal* hostActual = nullptr;
}

HostPrincipal::~HostPrincipal()
{
    if (hostActual == this)
        hostActual = nullptr;
}

void HostPrincipal::Registrar(HostPrincipal* host)
{
    hostActual = host;
}

HostPrincipal* HostPrincipal::Actual()
{
    return hostActual;
}

#include "services/progress/HostPrincipal.h"
#include <QLabel>
#include <QStatusBar>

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

PanelesEstado CrearPanelesEstado(QStatusBar* barra)
{
    PanelesEstado p{new QLabel(barra), new QLabel(barra)};
    p.primero->setObjectName(QStringLiteral("PanelEstado0"));
    p.segundo->setObjectName(QStringLiteral("PanelEstado1"));
    p.primero->setFixedWidth(500);
    p.segundo->setFixedWidth(200);
    barra->addWidget(p.primero);
    barra->addWidget(p.segundo);
    return p;
}

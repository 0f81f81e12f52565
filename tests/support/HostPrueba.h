#pragma once
// A main window stand-in for tests: a status bar with the program's two panels, registered as
// the host while it lives.
#include "services/progress/HostPrincipal.h"
#include <QLabel>
#include <QStatusBar>

namespace testsupport {

struct HostBarraEstado : HostPrincipal {
    QStatusBar barra;
    PanelesEstado paneles = CrearPanelesEstado(&barra);
    HostBarraEstado() { Registrar(this); }
    QStatusBar* StatusBarPrincipal() override { return &barra; }
    QLabel* PanelEstado(int panel) override
    {
        return panel == 0 ? paneles.primero : panel == 1 ? paneles.segundo : nullptr;
    }
};

} // namespace testsupport

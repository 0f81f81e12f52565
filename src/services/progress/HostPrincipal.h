#pragma once
// What the main window lends the library: its status bar with two panels, its form container
// and its skin. The main window implements this and registers itself; with no host registered
// the routines that use it do nothing.
#include <QString>

class QLabel;
class QObject;
class QStatusBar;
class TqvFormContainer;

class HostPrincipal {
public:
    virtual ~HostPrincipal(); // unregisters the host when it is the registered one

    virtual QStatusBar* StatusBarPrincipal() { return nullptr; }
    virtual QLabel* PanelEstado(int panel) { return nullptr; } // 0: 500 px, 1: 200 px
    virtual TqvFormContainer* FormContainer() { return nullptr; }
    virtual QObject* SkinDataQV() { return nullptr; }

    static void Registrar(HostPrincipal* host); // null unregisters
    static HostPrincipal* Actual();             // null when none is registered
};

// Adds the two panels (500 and 200 pixels wide, named "PanelEstado0" and "PanelEstado1") to a
// status bar, for the main window and for tests. Built with the windows (PantallaProgresoVentanas.cpp).
struct PanelesEstado {
    QLabel* primero;
    QLabel* segundo;
};
PanelesEstado CrearPanelesEstado(QStatusBar* barra);

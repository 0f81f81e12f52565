/*
 * Installs a TVentanaZIP implementation whose Comprimir and Descomprimir each build a fresh
 * progress window, prepare it, show it and run it. The window is destroyed on the way out, and the
 * application's main windows are then brought forward. Only the static instance created on the
 * first call is ever installed.
 */
#include "services/progresozip/VentanaProgresoZIP.h"
#include "services/delivery/VentanaZIP.h"
#include "services/progresozip/ProgresoZIP.h"
#include <QApplication>
#include <QMainWindow>
#include <memory>

namespace {

// Back to the front, un-minimised, once the progress window is gone.
void TraerAplicacionAlFrente()
{
    // Restores each visible main window if it is minimised, then raises and activates it.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) {
            if (w->isMinimized())
                w->showNormal();
            w->raise();
            w->activateWindow();
        }
    }
}

class TVentanaProgresoZIP : public TVentanaZIP {
public:
    bool Comprimir(const QString& archivo, QStringList& lista) override
    {
        return ejecutar(int(lista.size()), archivo, true, lista);
    }
    bool Descomprimir(const QString& archivo, QStringList& lista) override
    {
        // The count 1 is replaced inside Preparar by the member count of the archive.
        return ejecutar(1, archivo, false, lista);
    }

private:
    static bool ejecutar(int numero, const QString& archivo, bool comprimir, QStringList& lista)
    {
        // The destructor runs both on return and when Preparar or Ejecutar throws, so the window
        // is always deleted first and the main windows raised after it.
        struct AlSalir {
            std::unique_ptr<TFormProgresoZIP> p = std::make_unique<TFormProgresoZIP>(nullptr);
            ~AlSalir()
            {
                p.reset();
                TraerAplicacionAlFrente();
            }
        } progreso;
        progreso.p->Preparar(numero, archivo, comprimir, lista);
        progreso.p->show();
        return progreso.p->Ejecutar();
    }
};

} // namespace

void InstalarVentanaProgresoZIP()
{
    // A function-local static is created once, so repeated calls install the same object, which
    // lives until the program ends.
    static TVentanaProgresoZIP ventana;
    TVentanaZIP::Instalar(&ventana);
}

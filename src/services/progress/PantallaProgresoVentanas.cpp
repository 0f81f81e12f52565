#include "services/progress/PantallaProgresoVentanas.h"
#include "services/progress/Espera.h"
#include "services/progress/HostPrincipal.h"
#include "services/progress/PantallaProgreso.h"
#include "services/distbar/DistBar.h"
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <QLabel>
#include <QStatusBar>

namespace {

class TPantallaVentanas : public TPantallaProgreso {
public:
    void Estado(const QString& texto1, const QString& texto2) override
    {
        HostPrincipal* host = HostPrincipal::Actual();
        if (!host)
            return;
        // A fixed-width panel cuts a long text: it ends in "..." and the whole reads as its tooltip.
        const auto poner = [](QLabel* p, const QString& texto) {
            const int ancho = p->contentsRect().width() - 2 * p->margin() - p->indent();
            const QString visible = p->fontMetrics().elidedText(texto, Qt::ElideRight, std::max(ancho, 1));
            p->setText(visible);
            p->setToolTip(visible == texto ? QString() : texto);
        };
        if (QLabel* p = host->PanelEstado(0))
            poner(p, texto1);
        if (QLabel* p = host->PanelEstado(1))
            poner(p, texto2);
        // The caller keeps working without returning to the event loop: paint now.
        if (QStatusBar* barra = host->StatusBarPrincipal(); barra && barra->isVisible())
            barra->repaint();
    }

    void TextosEspera(const QString& titulo, const QString& texto) override
    {
        if (!FormEspera)
            return;
        FormEspera->setWindowTitle(titulo);
        FormEspera->PanelInformacion->setText(texto);
        if (FormEspera->isVisible())
            FormEspera->PanelInformacion->repaint();
        FormEspera->BarraDeProgreso->PonerAlDia();
    }

    void AbrirEspera() override
    {
        // No wait window without a widget application.
        if (FormEspera || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        FormEspera = new TFormEspera;
        CentrarEnPantalla(FormEspera);
        FormEspera->IniciarAnimacion();
        FormEspera->show();
        // Let the new window reach the screen before the caller's long step starts; user input
        // waits, so no command can start meanwhile.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    void CerrarEspera() override
    {
        if (!FormEspera)
            return;
        TFormEspera* ventana = FormEspera;
        FormEspera = nullptr;
        delete ventana;
    }
};

} // namespace

void CentrarEnPantalla(QWidget* ventana)
{
    QScreen* s = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    if (s)
        ventana->move(s->availableGeometry().center() - ventana->rect().center());
}

void InstalarPantallaProgresoVentanas()
{
    static TPantallaVentanas pantalla;
    TPantallaProgreso::Instalar(&pantalla);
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

#include "services/progress/PantallaProgresoVentanas.h"
#include "services/progress/Espera.h"
#include "services/progress/HostPrincipal.h"
#include "services/progress/PantallaProgreso.h"
#include "services/distbar/DistBar.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <QLabel>
#include <QStatusBar>

namespace {

// The caller works on without returning to the event loop, and a window manager maps, moves
// and uncovers windows when it likes: what it asked for since is painted here, a few times a
// second at most. User input waits, so no command can start meanwhile.
void pintarPendiente(bool ya = false)
{
    static QElapsedTimer ultima;
    if (!ya && ultima.isValid() && ultima.elapsed() < 100)
        return;
    ultima.start();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

class TPantallaVentanas : public TPantallaProgreso {
public:
    void Estado(const QString& texto1, const QString& texto2) override
    {
        HostPrincipal* host = HostPrincipal::Actual();
        if (!host)
            return;
        // A fixed-width panel cuts a long text: it ends in "..." and the whole reads as its tooltip.
        const auto poner = [](QLabel* p, const QString& texto) {
            // The panel's own fixed width: before the window is first laid out (the start's
            // error) its geometry is still the default one and would cut the text to a word.
            const QMargins m = p->contentsMargins();
            const int total = p->maximumWidth() < QWIDGETSIZE_MAX ? p->maximumWidth() : p->width();
            const int ancho = total - m.left() - m.right() - 2 * p->margin() - std::max(0, p->indent());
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
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            pintarPendiente();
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
        pintarPendiente();
    }

    void AbrirEspera() override
    {
        // No wait window without a widget application.
        if (FormEspera || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        FormEspera = new TFormEspera; // centred, then shown
        FormEspera->IniciarAnimacion();
        // The window manager maps the window when it likes: the window is painted once it is
        // on the screen, before the caller's long step starts (a second at most).
        QElapsedTimer espera;
        espera.start();
        const auto expuesta = [] {
            return FormEspera->windowHandle() && FormEspera->windowHandle()->isExposed();
        };
        while (FormEspera && !expuesta() && espera.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (!FormEspera)
            return;
        FormEspera->repaint();
        pintarPendiente(true);
    }

    void CerrarEspera() override
    {
        if (!FormEspera)
            return;
        TFormEspera* ventana = FormEspera;
        FormEspera = nullptr;
        const QRect ocupaba = ventana->frameGeometry();
        delete ventana;
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            repintarDebajo(ocupaba);
    }

private:
    // What the closed window covered is painted again now, not when the caller's work ends:
    // on X the server (after the window manager) tells the windows below when they are
    // uncovered, a moment later.
    static void repintarDebajo(const QRect& zona)
    {
        bool cubria = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            cubria = cubria || (w->isVisible() && w->frameGeometry().intersects(zona));
        if (!cubria || QGuiApplication::platformName() != QLatin1String("xcb")) {
            pintarPendiente(true);
            return;
        }
        struct Expuesta : QObject {
            bool vista = false;
            bool eventFilter(QObject*, QEvent* e) override
            {
                vista = vista || e->type() == QEvent::Expose;
                return false;
            }
        } expuesta;
        qApp->installEventFilter(&expuesta);
        QElapsedTimer t;
        t.start();
        while (!expuesta.vista && t.elapsed() < 300) {
            QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        }
        qApp->removeEventFilter(&expuesta);
        pintarPendiente(true);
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

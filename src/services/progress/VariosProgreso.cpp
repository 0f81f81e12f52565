#include "services/progress/VariosProgreso.h"
#include <algorithm>
#include "services/progress/Espera.h"
#include "services/progress/HostPrincipal.h"
#include "components/distbar/DistBar.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>

void MostrarEstado(const QString& texto1, const QString& texto2)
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

void MostrarProgresoTraspaso(int indice, int total, const QString& caption, bool exportando)
{
    if (total == 0) {
        MostrarEstado(QString(), QString());
        return;
    }
    const QString texto1 = (exportando ? QStringLiteral("Exportando datos de ")
                                       : QStringLiteral("Importando datos de ")) +
        caption;
    const QString texto2 = exportando ? QStringLiteral("Registros a exportar: ") + QString::number(total)
                                      : QStringLiteral("Nº Registro: %1 de %2").arg(indice + 1).arg(total);
    MostrarEstado(texto1, texto2);
    if (FormEspera) {
        FormEspera->setWindowTitle(texto1);
        FormEspera->PanelInformacion->setText(texto2);
        if (FormEspera->isVisible())
            FormEspera->PanelInformacion->repaint();
        FormEspera->BarraDeProgreso->PonerAlDia();
    }
}

void CentrarEnPantalla(QWidget* ventana)
{
    QScreen* s = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
    if (s)
        ventana->move(s->availableGeometry().center() - ventana->rect().center());
}

void MostrarEspera()
{
    if (FormEspera)
        return;
    FormEspera = new TFormEspera;
    CentrarEnPantalla(FormEspera);
    FormEspera->IniciarAnimacion();
    FormEspera->show();
    // Let the new window reach the screen before the caller's long step starts; user input
    // waits, so no command can start meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void OcultarEspera()
{
    if (!FormEspera)
        return;
    TFormEspera* ventana = FormEspera;
    FormEspera = nullptr;
    delete ventana;
}

net::ProgresoRed ProgresoConRepintado()
{
    return [](qint64, qint64) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
}

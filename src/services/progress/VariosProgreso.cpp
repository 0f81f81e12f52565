#include "services/progress/VariosProgreso.h"
#include "services/progress/Espera.h"
#include "services/progress/HostPrincipal.h"
#include "components/distbar/DistBar.h"
#include <QApplication>
#include <QLabel>
#include <QStatusBar>

void MostrarEstado(const QString& texto1, const QString& texto2)
{
    HostPrincipal* host = HostPrincipal::Actual();
    if (!host)
        return;
    if (QLabel* p = host->PanelEstado(0))
        p->setText(texto1);
    if (QLabel* p = host->PanelEstado(1))
        p->setText(texto2);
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

void MostrarEspera()
{
    // No wait window without a widget application (a job or a test under a core application).
    if (FormEspera || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    FormEspera = new TFormEspera;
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

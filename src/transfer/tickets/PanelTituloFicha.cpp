/*
 * Builds the title strip of the send windows: a dark blue panel holding a fixed-size "?" help
 * button and, stretched over the rest, a bold caption four points larger than the default. The
 * button and label are handed back through the reference parameters so the caller can connect and
 * retitle them. The panel has no parent until the caller places it.
 */
#include "transfer/tickets/PanelTituloFicha.h"
#include "components/controls/qvBoton.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

QFrame* CrearPanelTituloFicha(const QString& titulo, TqvBoton*& ayuda, QLabel*& etiqueta)
{
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("PanelTitulo"));
    // Without this the Window colour set below would not be painted behind the children.
    panel->setAutoFillBackground(true);
    QPalette pt = panel->palette();
    pt.setColor(QPalette::Window, QColor(0, 0, 128));
    pt.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(pt);
    ayuda = new TqvBoton;
    ayuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    ayuda->setCaption(QStringLiteral("?"));
    ayuda->setFixedSize(28, 28);
    // Dark caption on the button, whatever the title panel's white text.
    QPalette pb = ayuda->palette();
    pb.setColor(QPalette::WindowText, Qt::black);
    pb.setColor(QPalette::ButtonText, Qt::black);
    ayuda->setPalette(pb);
    etiqueta = new QLabel(titulo);
    etiqueta->setObjectName(QStringLiteral("LabelTituloFicha"));
    QFont ft = etiqueta->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 4);
    etiqueta->setFont(ft);
    auto* lt = new QHBoxLayout(panel);
    lt->addWidget(ayuda);
    lt->addWidget(etiqueta, 1);
    return panel;
}

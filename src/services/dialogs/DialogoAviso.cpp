#include "services/dialogs/DialogoAviso.h"
#include <QEvent>
#include <QFrame>
#include "services/dialogs/PanelBotones.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

TFormDialogoAviso* FormDialogoAviso = nullptr;

namespace {

void signoEnCirculo(QPainter& p, qreal l, QColor fondo, const QString& signo)
{
    p.setPen(QPen(fondo.darker(140), l / 24));
    p.setBrush(fondo);
    p.drawEllipse(QRectF(l * 0.06, l * 0.06, l * 0.88, l * 0.88));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(l * 0.6));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, l, l), Qt::AlignCenter, signo);
}

} // namespace

QPixmap ImagenAviso(int indice, int lado)
{
    QPixmap pm(lado, lado);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal l = lado;
    switch (indice) {
    case 1: { // error: white cross on red
        signoEnCirculo(p, l, QColor(200, 30, 30), QString());
        p.setPen(QPen(Qt::white, l / 9, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(l * 0.32, l * 0.32), QPointF(l * 0.68, l * 0.68));
        p.drawLine(QPointF(l * 0.68, l * 0.32), QPointF(l * 0.32, l * 0.68));
        break;
    }
    case 2: { // warning: exclamation mark on yellow
        QPainterPath tri;
        tri.moveTo(l * 0.5, l * 0.06);
        tri.lineTo(l * 0.95, l * 0.92);
        tri.lineTo(l * 0.05, l * 0.92);
        tri.closeSubpath();
        p.setPen(QPen(QColor(120, 90, 0), l / 24));
        p.setBrush(QColor(250, 210, 20));
        p.drawPath(tri);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(true);
        f.setPixelSize(int(l * 0.55));
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, l * 0.22, l, l * 0.7), Qt::AlignCenter, QStringLiteral("!"));
        break;
    }
    case 3:
        signoEnCirculo(p, l, QColor(30, 80, 200), QStringLiteral("i"));
        break;
    case 4:
        signoEnCirculo(p, l, QColor(30, 150, 50), QStringLiteral("?"));
        break;
    case 5: { // software box with a disc
        p.setPen(QPen(QColor(90, 60, 20), l / 32));
        p.setBrush(QColor(200, 150, 80));
        p.drawRect(QRectF(l * 0.1, l * 0.3, l * 0.6, l * 0.6));
        p.setBrush(QColor(225, 180, 110));
        QPolygonF tapa{{l * 0.1, l * 0.3}, {l * 0.3, l * 0.1}, {l * 0.9, l * 0.1}, {l * 0.7, l * 0.3}};
        p.drawPolygon(tapa);
        QPolygonF lado2{{l * 0.7, l * 0.3}, {l * 0.9, l * 0.1}, {l * 0.9, l * 0.7}, {l * 0.7, l * 0.9}};
        p.setBrush(QColor(170, 120, 60));
        p.drawPolygon(lado2);
        p.setPen(QPen(Qt::darkGray, l / 48));
        p.setBrush(QColor(210, 210, 225));
        p.drawEllipse(QRectF(l * 0.45, l * 0.5, l * 0.45, l * 0.45));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(l * 0.63, l * 0.68, l * 0.09, l * 0.09));
        break;
    }
    default: { // note: blue pushpin
        p.setPen(QPen(QColor(60, 60, 60), l / 20, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(l * 0.45, l * 0.55), QPointF(l * 0.15, l * 0.9));
        p.setPen(QPen(QColor(10, 40, 120), l / 32));
        p.setBrush(QColor(40, 100, 220));
        p.drawEllipse(QRectF(l * 0.4, l * 0.1, l * 0.5, l * 0.5));
        p.setBrush(QColor(150, 190, 255));
        p.drawEllipse(QRectF(l * 0.52, l * 0.2, l * 0.14, l * 0.14));
        break;
    }
    }
    return pm;
}

TFormDialogoAviso::TFormDialogoAviso(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormDialogoAviso"));
    setMinimumSize(150, 29);
    resize(420, 190);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PanelFondo = new QFrame(this);
    PanelFondo->setObjectName(QStringLiteral("PanelFondo"));
    PanelFondo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    raiz->addWidget(PanelFondo);

    auto* fondo = new QVBoxLayout(PanelFondo);
    fondo->setContentsMargins(5, 5, 5, 5);
    auto* arriba = new QHBoxLayout;
    Imagen = new QLabel(PanelFondo);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    arriba->addWidget(Imagen);
    MemoMensaje = new QTextEdit(PanelFondo);
    MemoMensaje->setObjectName(QStringLiteral("MemoMensaje"));
    MemoMensaje->setReadOnly(true);
    MemoMensaje->setFrameStyle(QFrame::NoFrame);
    MemoMensaje->setFont(QFont(QStringLiteral("Verdana"), 9));
    MemoMensaje->setTextInteractionFlags(Qt::NoTextInteraction);
    MemoMensaje->viewport()->setAutoFillBackground(false);
    MemoMensaje->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    MemoMensaje->installEventFilter(this);
    MemoMensaje->viewport()->installEventFilter(this);
    arriba->addWidget(MemoMensaje, 1);
    fondo->addLayout(arriba, 1);

    const TPanelBotones panel = CrearPanelBotones(this, PanelFondo, {});
    PanelBotones = panel.panel;
    BotonAceptar = panel.aceptar;
    BotonCancelar = panel.cancelar;
    BotonCancelar->setVisible(false);
    fondo->addWidget(PanelBotones);
}

void TFormDialogoAviso::Preparar()
{
    // The buttons sit at the right in a layout, so a lone Aceptar already takes Cancelar's
    // place; only the picture needs filling.
    Imagen->setPixmap(ImagenAviso(IndiceImagen));
    BotonAceptar->setFocus();
}

bool TFormDialogoAviso::eventFilter(QObject* obj, QEvent* ev)
{
    if (obj == MemoMensaje && ev->type() == QEvent::FocusIn) {
        BotonAceptar->setFocus();
        return true;
    }
    if (obj == MemoMensaje->viewport() && ev->type() == QEvent::Wheel) {
        auto* rueda = static_cast<QWheelEvent*>(ev);
        QScrollBar* barra = MemoMensaje->verticalScrollBar();
        const int paso = barra->singleStep();
        barra->setValue(barra->value() + (rueda->angleDelta().y() < 0 ? paso : -paso));
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

#include "services/dialogs/DialogoAvisoError.h"
#include "services/dialogs/DialogoAviso.h"
#include <QFrame>
#include <QGridLayout>
#include "services/dialogs/PanelBotones.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFormDialogoAvisoError* FormDialogoAvisoError = nullptr;

QString SaltosParaPantalla(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

TFormDialogoAvisoError::TFormDialogoAvisoError(QWidget* parent) : QDialog(parent, BanderasDialogoFijo)
{
    setObjectName(QStringLiteral("FormDialogoAvisoError"));
    setFont(QFont(QStringLiteral("Verdana"), 8));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PanelFondo = new QFrame(this);
    PanelFondo->setObjectName(QStringLiteral("PanelFondo"));
    raiz->addWidget(PanelFondo);
    auto* fondo = new QVBoxLayout(PanelFondo);
    fondo->setContentsMargins(5, 5, 5, 5);

    PanelControles = new QFrame(PanelFondo);
    PanelControles->setObjectName(QStringLiteral("PanelControles"));
    auto* controles = new QGridLayout(PanelControles);
    controles->setContentsMargins(0, 0, 0, 0);
    Imagen = new QLabel(PanelControles);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedSize(32, 32);
    Imagen->setPixmap(ImagenAviso(0, 32));
    LabelMensajeCorto = new QLabel(PanelControles);
    LabelMensajeCorto->setObjectName(QStringLiteral("LabelMensajeCorto"));
    LabelMensajeCorto->setWordWrap(true);
    LabelMensajeCorto->setTextFormat(Qt::PlainText);
    LabelMensajeCorto->setFont(QFont(QStringLiteral("Verdana"), 9));
    LabelMensajeCorto->setStyleSheet(QStringLiteral("color: black;"));
    MemoMensajeLargo = new QTextEdit(PanelControles);
    MemoMensajeLargo->setObjectName(QStringLiteral("MemoMensajeLargo"));
    MemoMensajeLargo->setReadOnly(true);
    MemoMensajeLargo->setAcceptRichText(false);
    QPalette info = MemoMensajeLargo->palette();
    info.setColor(QPalette::Base, info.color(QPalette::ToolTipBase));
    info.setColor(QPalette::Text, info.color(QPalette::ToolTipText));
    MemoMensajeLargo->setPalette(info);
    controles->addWidget(Imagen, 0, 0, Qt::AlignTop);
    controles->addWidget(LabelMensajeCorto, 0, 1);
    controles->addWidget(MemoMensajeLargo, 1, 0, 1, 2);
    controles->setRowStretch(1, 1);
    controles->setColumnStretch(1, 1);
    fondo->addWidget(PanelControles, 1);

    BotonDetalles = new QPushButton(QStringLiteral("<< Detalles"));
    BotonDetalles->setObjectName(QStringLiteral("BotonDetalles"));
    BotonDetalles->setVisible(false);
    TOpcionesPanelBotones opciones;
    opciones.nombreCancelar = QStringLiteral("BitBtnCancelar");
    opciones.textoCancelar = QStringLiteral("Cancelar");
    opciones.margenes = QMargins(0, 5, 0, 0);
    opciones.izquierda = BotonDetalles;
    const TPanelBotones panel = CrearPanelBotones(this, PanelFondo, opciones);
    PanelBotones = panel.panel;
    BotonAceptar = panel.aceptar;
    BitBtnCancelar = panel.cancelar;
    fondo->addWidget(PanelBotones);
    connect(BotonDetalles, &QPushButton::clicked, this, [this] { MostrarDetalles(!Detalles); });
    setFixedSize(420, 140);
}

void TFormDialogoAvisoError::MostrarDetalles(bool mostrar)
{
    Detalles = mostrar;
    MemoMensajeLargo->setVisible(mostrar);
    BotonDetalles->setText(mostrar ? QStringLiteral("<< D&etalles") : QStringLiteral(">> D&etalles"));
    setFixedSize(width(), mostrar ? 300 : 140);
    BotonAceptar->setFocus();
}

void TFormDialogoAvisoError::Preparar()
{
    MostrarDetalles(true);
    LabelMensajeCorto->setText(SaltosParaPantalla(MensajeCorto));
    MemoMensajeLargo->clear();
    MemoMensajeLargo->setPlainText(SaltosParaPantalla(MensajeLargo));
}

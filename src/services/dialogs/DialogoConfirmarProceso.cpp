/*
 * Builds the question window: a memo that only shows in memo mode, a row with the icon and the
 * message, and the shared Aceptar/Cancelar row centred below. The constructor only lays out the
 * widgets and does not fill LabelMensaje. Preparar must run after ModoMemo and TextoMemo are set
 * and before the window is shown, because it loads the icon and fixes the window size.
 */
#include "services/dialogs/DialogoConfirmarProceso.h"
#include "services/dialogs/DialogoAviso.h"
#include <QApplication>
#include <QFrame>
#include "services/dialogs/PanelBotones.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFormConfirmarProceso* FormConfirmarProceso = nullptr;

TFormConfirmarProceso::TFormConfirmarProceso(QWidget* parent) : QDialog(parent, BanderasDialogoFijo)
{
    setObjectName(QStringLiteral("FormConfirmarProceso"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));

    // Zero margins let PanelFondo fill the window; the 8-pixel inner margins come from the layout
    // of PanelFondo instead.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    PanelFondo = new QFrame(this);
    PanelFondo->setObjectName(QStringLiteral("PanelFondo"));
    raiz->addWidget(PanelFondo, 1);
    auto* fondo = new QVBoxLayout(PanelFondo);
    fondo->setContentsMargins(8, 8, 8, 8);
    Memo = new QPlainTextEdit(PanelFondo);
    Memo->setObjectName(QStringLiteral("Memo"));
    fondo->addWidget(Memo);
    auto* fila = new QHBoxLayout;
    Imagen = new QLabel(PanelFondo);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setFixedSize(57, 57);
    Imagen->setAlignment(Qt::AlignCenter);
    LabelMensaje = new QLabel(PanelFondo);
    LabelMensaje->setObjectName(QStringLiteral("LabelMensaje"));
    LabelMensaje->setWordWrap(true);
    // Plain text, so a message that contains '<' is shown as it is and not read as rich text.
    LabelMensaje->setTextFormat(Qt::PlainText);
    LabelMensaje->setAlignment(Qt::AlignCenter);
    LabelMensaje->setFont(QFont(QStringLiteral("Verdana"), 8));
    LabelMensaje->setStyleSheet(QStringLiteral("color: black;"));
    fila->addWidget(Imagen, 0, Qt::AlignTop);
    fila->addWidget(LabelMensaje, 1);
    // Stretch 1 gives any spare height to the icon and message row rather than to the memo.
    fondo->addLayout(fila, 1);

    TOpcionesPanelBotones opciones;
    // The top margin is 0 so the buttons sit just under the message row; the panel goes into the
    // root layout, outside PanelFondo.
    opciones.margenes = QMargins(8, 0, 8, 8);
    opciones.centrado = true;
    // This window is both the dialog and the parent, so Aceptar accepts and Cancelar rejects this
    // window.
    const TPanelBotones panel = CrearPanelBotones(this, this, opciones);
    PanelBotones = panel.panel;
    BotonAceptar = panel.aceptar;
    BotonCancelar = panel.cancelar;
    raiz->addWidget(PanelBotones);
}

void TFormConfirmarProceso::Preparar()
{
    const QIcon icono = style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    Imagen->setPixmap(icono.pixmap(48, 48));
    // Memo mode adds the 75-pixel memo, so the window grows from 443x163 to 455x246.
    if (ModoMemo) {
        Memo->setVisible(true);
        Memo->setFixedHeight(75);
        Memo->setPlainText(TextoMemo);
        setFixedSize(455, 246);
    } else {
        Memo->setVisible(false);
        Memo->setFixedHeight(0);
        setFixedSize(443, 163);
    }
}

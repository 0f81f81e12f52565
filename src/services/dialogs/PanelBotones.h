#pragma once
// The button row the dialog windows share: "&Aceptar" (default; accepts the dialog) and a
// cancel button (rejects it) at the right, or centred.
#include <QMargins>
#include <QString>

class QDialog;
class QFrame;
class QPushButton;
class QWidget;

struct TPanelBotones {
    QFrame* panel;
    QPushButton* aceptar;
    QPushButton* cancelar;
};

struct TOpcionesPanelBotones {
    QString nombreCancelar = QStringLiteral("BotonCancelar");
    QString textoCancelar = QStringLiteral("&Cancelar");
    QMargins margenes;
    bool centrado = false;
    QWidget* izquierda = nullptr; // a button of its own at the left end (then the stretch)
};

TPanelBotones CrearPanelBotones(QDialog* dialogo, QWidget* padre, const TOpcionesPanelBotones& opciones);

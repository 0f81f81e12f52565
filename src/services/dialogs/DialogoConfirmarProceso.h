#pragma once
// Question window of ConfirmarProceso: question icon, the text, Aceptar and Cancelar.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QFrame;

class TFormConfirmarProceso : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfirmarProceso(QWidget* parent = nullptr);

    // Before showing: loads the icon and sizes the window (455x246 in memo mode, else 443x163).
    void Preparar();

    bool ModoMemo = false; // never set by the program
    QString TextoMemo;

    QFrame* PanelFondo;
    QPlainTextEdit* Memo;
    QLabel* Imagen;
    QLabel* LabelMensaje;
    QFrame* PanelBotones;
    QPushButton* BotonAceptar;
    QPushButton* BotonCancelar;
};

extern TFormConfirmarProceso* FormConfirmarProceso;

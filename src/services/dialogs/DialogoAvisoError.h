#pragma once
// "Aviso" window of MostrarAviso: short text over a details box.
#include <QDialog>

class QLabel;
class QTextEdit;
class QPushButton;
class QFrame;

class TFormDialogoAvisoError : public QDialog {
    Q_OBJECT
public:
    explicit TFormDialogoAvisoError(QWidget* parent = nullptr);

    // Before showing: lays out with the details shown and fills the label and the box.
    void Preparar();
    void MostrarDetalles(bool mostrar); // height 300 with details, 140 without

    QString MensajeCorto;
    QString MensajeLargo;
    bool Detalles = false;

    QFrame* PanelFondo;
    QFrame* PanelControles;
    QLabel* Imagen;
    QLabel* LabelMensajeCorto;
    QTextEdit* MemoMensajeLargo;
    QFrame* PanelBotones;
    QPushButton* BotonAceptar;
    QPushButton* BotonDetalles;
    QPushButton* BitBtnCancelar;
};

extern TFormDialogoAvisoError* FormDialogoAvisoError;

// Texts of the program use "\r\n" and lone "\r" as line breaks; Qt widgets want "\n".
QString SaltosParaPantalla(const QString& texto);

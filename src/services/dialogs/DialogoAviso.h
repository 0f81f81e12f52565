#pragma once
// Message window of MostrarMensajeAviso: an icon by kind, the text, Aceptar and an optional
// Cancelar.
#include <QDialog>
#include <QPixmap>

class QLabel;
class QTextEdit;
class QPushButton;
class QFrame;

// The six 48x48 pictures: 0 note (blue pushpin), 1 error, 2 warning, 3 information,
// 4 question, 5 software box with a disc. Drawn here so no image file has to ship.
QPixmap ImagenAviso(int indice, int lado = 48);

// Frame of the fixed-size message windows: title bar with system menu and close button only.
inline constexpr Qt::WindowFlags BanderasDialogoFijo = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
    Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

class TFormDialogoAviso : public QDialog {
    Q_OBJECT
public:
    explicit TFormDialogoAviso(QWidget* parent = nullptr);

    // Before showing: puts the image of IndiceImagen in place and moves Aceptar to the right
    // when Cancelar is hidden.
    void Preparar();

    int IndiceImagen = 0;

    QFrame* PanelFondo;
    QLabel* Imagen;
    QTextEdit* MemoMensaje;
    QFrame* PanelBotones;
    QPushButton* BotonAceptar;
    QPushButton* BotonCancelar;

protected:
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

// The window of the running MostrarMensajeAviso call, else null.
extern TFormDialogoAviso* FormDialogoAviso;

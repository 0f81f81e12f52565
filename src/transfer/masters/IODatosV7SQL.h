#pragma once
// The common window of the master-data transfers: transfer folder, photos switch, start and
// close buttons with their busy state, title bar with help, Esc and F1. It connects the
// Vorlan7 SQL database when created and closes it when closed or freed.
#include "transfer/engine/ContextoSitio.h"
#include <QDialog>
#include <QString>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TqvBoton;

// Text colour of a result label ("black", "red").
void ColorEtiqueta(QLabel* etiqueta, const char* color);

class TFormIODatosV7SQL : public QDialog {
    Q_OBJECT
public:
    explicit TFormIODatosV7SQL(TContextoSitio& sitio, QWidget* parent = nullptr);
    TContextoSitio& Sitio() { return sitio_; }
    ~TFormIODatosV7SQL() override;

    QFrame* PanelFondo;
    QFrame* PanelTitulo;
    TqvBoton* qvBotonAyuda;
    QLabel* LabelTituloFicha;
    QFrame* PanelSuperior;
    QLabel* Label1;
    QPlainTextEdit* MemoInformacion;
    QLineEdit* DirectorioEnlace;
    QToolButton* BotonDirectorioEnlace; // the folder-choice dialog
    QCheckBox* CBFotosSN;
    QFrame* PanelInferior;
    QLabel* LabelUltimoFicheroGenerado;
    QLabel* LabelNombreFicheroGenerado;
    QPushButton* BitBtnIniciarTraspaso;
    QPushButton* BitBtnSalir;
    QFrame* PanelLateralIzqdo;
    QLabel* RxGIFAnimator; // busy animation (not visible in this layout)

    // 1 articles and prices, 2 customers (the store import window).
    int TipoImportacion = 0;
    // Show flag for the form container when brought back from its history: always 0 here.
    quint8 ModoMostrar = 0;

    // The work of the start button; the base part disables both buttons and starts the busy
    // animation. Returns whether the work succeeded. The window closes once it returns when
    // started from the button.
    virtual bool BitBtnIniciarTraspasoClick();
    // What the run of the start button returned (false before it ran).
    bool ResultadoTraspaso = false;
    virtual void qvBotonAyudaClick() {}
    void BitBtnSalirClick();
    void DirectorioEnlaceExit();
    // Opens at least at `minimo` and large enough for every control, within a 1024x768 screen.
    void AjustarTamanoInicial(const QSize& minimo);
    // The folder of the run: the edit's text without one trailing separator.
    QString CarpetaTraspaso() const;
    bool Animacion() const { return animacion_; }
    // Closes the Vorlan7 SQL database and opens it again in commit mode (the exports).
    void ReconectarModoCommit();
    // The closing steps every run shares: close button back, animation off, labels cleared.
    void TerminarTraspaso();
    void Repintar();

protected:
    TContextoSitio& sitio_;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    virtual void FormShow();
    void PonerAnimacion(bool activa);
    // Where the derived windows put their own controls (between the folder and the buttons).
    QVBoxLayout* ZonaDerivada;
    QGridLayout* RejillaSuperior;

private:
    void elegirCarpeta();
    bool animacion_ = false;
};

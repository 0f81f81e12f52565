#pragma once
// How the scale file is written: its folder, delimiter, rate, leading blank lines and which
// article columns it holds in which order. Saved in [Bascula_Dibal] of "Envio_TPV.ini".
#include "transfer/engine/ContextoSitio.h"
#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class TqvDBEditLookup;

class TFormConfiguracionEnvioBasculasDibal : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfiguracionEnvioBasculasDibal(TContextoSitio& sitio, QWidget* parent = nullptr);
    ~TFormConfiguracionEnvioBasculasDibal() override;

    QLineEdit* DirectoryEditFicheroCSVDibal;
    QToolButton* BotonDirectorio;
    QLineEdit* EditCampoDelimitador;
    TqvDBEditLookup* TarifasDesde;
    QLabel* LabelNombreTarifa;
    QLineEdit* EditLineaInicioFichero;
    QListWidget* ListBoxTotal;
    QListWidget* ListBoxSeleccionados;
    QPushButton* ButtonPasaraVisualizar;
    QPushButton* ButtonPasaraDefecto;
    QPushButton* ButtonPasaraVisualizarTodas;
    QPushButton* ButtonPasaraDefectoTodas;
    QPushButton* SpeedButtonArriba;
    QPushButton* SpeedButtonAbajo;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnCancelar;
    QPushButton* btnGuardar;

    void FormShow();
    // Saves and closes with OK; a first line that is no whole number >= 1 is refused first.
    bool BitBtnAceptarClick();
    void TarifasDesdeConfirmarCambios();
    void ButtonPasaraVisualizarClick();
    void ButtonPasaraDefectoClick();
    void ButtonPasaraVisualizarTodasClick();
    void ButtonPasaraDefectoTodasClick();
    void SpeedButtonArribaClick();
    void SpeedButtonAbajoClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    TContextoSitio& sitio_;
    void terminarTransaccion();
};

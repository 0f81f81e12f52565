#pragma once
// A store sends an earlier package again: the user picks a send of ENVIOS_CENTRAL, its
// tickets, cash movements and vouchers are selected by their send number, and the send window
// writes, packs and delivers them once more. Nothing is recorded or marked.
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/roads/EnvioVentas.h"
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class TqvBoton;
class TqvDBDateTimePicker;
class TqvDBEdit;
class TqvDBEditLookup;
class TCustomQvDBEditLookup;

class TFormRepeticionEnvios : public QDialog {
    Q_OBJECT
public:
    explicit TFormRepeticionEnvios(TContextoSitio& sitio, QWidget* parent = nullptr);
    ~TFormRepeticionEnvios() override;

    // Fills the six package statements with the rows of one send of this store.
    void PrepararConsultasEnvio(int numeroEnvio);
    // The record of a send in the window's fields.
    void MostrarEnvio(int idEnvio);

    void FormShow();
    void qvDBEditLookupBuscarEnvioConfirmarCambios(TCustomQvDBEditLookup* sender);
    void BitBtnAceptarClick();
    void BitBtnSalirClick();
    void qvBotonAyudaClick();

    // The outcome of the last repetition: true when the package was delivered.
    bool Repetido = false;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TContextoSitio& sitio_;
    traspasos::TAvisosDialogos dialogos_;
    // The send road, run for an earlier send; the send records.
    TEnvioVentas envio_{sitio_, {.Avisos = &dialogos_}};
    TDatosHistorico historico_{sitio_};
    bool repetir();

    QLabel* LabelTituloFicha;
    TqvBoton* qvBotonAyuda;
    QLabel* LabelNumeroEnvio;
    TqvDBEditLookup* qvDBEditLookupBuscarEnvio;
    TqvDBEdit* qvDBEditReferencia;
    TqvDBDateTimePicker* qvDBDTPFechaEnvio;
    TqvDBEdit* qvDBEditTotalEfectivo;
    TqvDBEdit* qvDBEditTotalTarjeta;
    TqvDBEdit* qvDBEditTotalCredito;
    TqvDBEdit* qvDBEditTotalTickets;
    TqvDBEdit* qvDBEditRuta;
    TqvDBEdit* qvDBEditObservaciones;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnSalir;
};

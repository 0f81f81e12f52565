#pragma once
// A store's sales send: the days of a range that still hold unsent tickets (per day, series
// and till) with their totals, and the send of those tickets through the send window, which
// the head office receives as a ticket package. A good send is recorded in ENVIOS_CENTRAL and
// the tickets it packed are marked with its number.
#include "platform/data/DataSource.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/EnvioVentas.h"
#include <QDateTime>
#include <QDialog>
#include <QHash>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class TqvBoton;
class TqvDBDateTimePicker;
class TqvDBGrid;

class TFormExportacionTickets : public QDialog {
    Q_OBJECT
public:
    explicit TFormExportacionTickets(TContextoSitio& sitio, QWidget* parent = nullptr);
    ~TFormExportacionTickets() override;

    // The road does the work; the window shows it, its notices too.
    traspasos::TAvisosDialogos Dialogos;
    TEnvioVentas Envio;

    QDateTime FechaDesde;
    QDateTime FechaHasta;

    // Why the last send was not made ("" after a good one): a cancel or the failure.
    QString FalloEnvio;
    bool FalloAvisado = false; // FalloEnvio was shown already
    // Tickets marked by the last good send.
    int TicketsEnviados = 0;
    // The last send found no ticket, cash movement or voucher in its range and sent nothing.
    bool NadaQueEnviar = false;
    // The last load of the pending days went through (the history database answered).
    bool DatosCargados = false;

    void FormShow();
    void CargarDatos();
    void PrepararConsultas();
    void ActualizarTotales();
    // The send of the prepared range; true only when the package was delivered, recorded and
    // its tickets marked.
    bool EnviarVentas();
    void IniciarExportacion();

    void BitBtnAceptarClick();
    void BitBtnSalirClick();
    void SpeedButton1Click();
    void qvBotonAyudaClick();
    void qvDBGridTitleButtonClick(int columna);
    void qvDBDateTimePickerFechaDesdeChange();
    void qvDBDateTimePickerFechaHastaChange();

    // Sets both pickers and both fields (the unattended job).
    void FijarFechas(const QDate& desde, const QDate& hasta);

    QString TextoEstado() const;                  // the status line of PanelBotones
    QString TextoPie(const QString& campo) const; // the footer of a grid column

    TqvRxMemoryData& qvRxMDatos = Envio.Pendientes();
    data::DataSource dsDatosGrid;
    TqvIBQuery& qTotalesTickets = Envio.Totales();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void done(int r) override;

private slots:
    void colocarPie();

private:
    TContextoSitio& sitio_;
    void estado(const QString& texto);
    void cerrarHistorico();
    void fijarRango();
    QString textoRango() const;

    QFrame* PanelCabecera;
    QLabel* LabelTituloFicha;
    TqvBoton* qvBotonAyuda;
    QLabel* LabelTienda;
    QLabel* LabelCodigoTienda;
    QLabel* LabelNombreTienda;
    QLabel* LabelFechas;
    QLabel* LabelFechaDesde;
    QLabel* LabelFechaHasta;
    TqvDBDateTimePicker* qvDBDateTimePickerFechaDesde;
    TqvDBDateTimePicker* qvDBDateTimePickerFechaHasta;
    QToolButton* SpeedButton1;
    TqvDBGrid* qvDBGrid;
    QWidget* PieRejilla;
    QHash<QString, QLabel*> pies_;
    QFrame* PanelBotones;
    QLabel* LabelEstado;
    QPushButton* BitBtnAceptar;
    QPushButton* BitBtnSalir;
    bool cerrado_ = false;
};

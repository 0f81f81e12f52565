#pragma once
// "Generación de Albaranes": the head office chooses stores, tills and dates, reviews the
// pending tickets of the history database with their totals, turns them into delivery notes
// of the Vorlan7 SQL database and sees the notes written. Works on the two connections of the
// transfer data module as the main window left them, through the reports data module.
#include "transfer/engine/DatosInformes.h"
#include <QDate>
#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class TqvBoton;
class TqvDBDateTimePicker;
class TqvDBEditLookup;
class TqvDBGrid;
class TCustomQvDBEditLookup;
class TFormAlbaranesGenerados;

namespace traspasos {
class TReceptorAvisos;
}

class TFormGeneracionAlbaranTickets : public QDialog {
    Q_OBJECT
public:
    // The lists, the run and its results are the module's (kept between openings). The run's
    // notices go to `avisos`; none: the window's dialogs.
    explicit TFormGeneracionAlbaranTickets(TDatosInformes& informes, QWidget* owner = nullptr,
                                           traspasos::TReceptorAvisos* avisos = nullptr);
    ~TFormGeneracionAlbaranTickets() override;

    // The filter of the run.
    QString CodigoTiendaDesde, CodigoTiendaHasta;
    int IdTiendaDesde = 0, IdTiendaHasta = 0;
    QString CodigoCajaDesde, CodigoCajaHasta;
    QDate FechaDesde, FechaHasta;
    TFiltroAlbaranes Filtro() const;

    // Rebuilds and opens the pending-ticket list and the footer's totals.
    void CargarTickets();
    // A whole run for one store without showing the window (the ticket import's button).
    TResultadoAlbaranes GenerarDesdeImportacion(const QString& codigoTienda, const QDate& desde,
                                                const QDate& hasta);
    void MostrarAlbaranesGenerados();

    void BitBtnAceptarClick();
    void BitBtnSalirClick();
    void qvBotonDetalleClick();
    void CBCajasTodasClick();
    void ExpandirLineas(bool expandir);

    // What the last run did.
    TResultadoAlbaranes UltimoResultado;
    // The results window's run (tests replace it).
    std::function<void(TFormAlbaranesGenerados&)> EjecutarAlbaranesGenerados;

    TqvIBQuery* qLineasTicketHistorico() const { return qLineas_.get(); }

    // A run is under way (its button "&Cerrar" reads "&Detener" meanwhile).
    bool Generando() const { return generando_; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // During a run, closing the window (Esc, its close button, the program's end) asks the
    // run to stop after the note being written, and closes once it ended.
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void TiendaDesdeConfirmarCambios(TCustomQvDBEditLookup* edit);
    void TiendaHastaConfirmarCambios(TCustomQvDBEditLookup* edit);
    void CajaDesdeConfirmarCambios(TCustomQvDBEditLookup* edit);
    void CajaHastaConfirmarCambios(TCustomQvDBEditLookup* edit);
    void ParametrosCajas();
    void ActualizarPie(const TTotalesTickets& totales);
    // The footer's totals, read after the list's first rows are on screen.
    void CargarTotales();
    // After the first rows: the marks of notes that never committed cleared (the list read
    // again when there were any), then the totals.
    void CompletarLista();
    void PedirDetencion();
    void Progreso(int hechos, int total);
    void FinDeGeneracion();
    void Generar(bool conTextos);
    // The list shown, if any, reloaded for the ranges as they are now.
    void FiltroCambiado();
    // One change of the ranges that sets several fields (a first store also sets the last):
    // the list follows once, at its end.
    struct TCambioFiltro {
        explicit TCambioFiltro(TFormGeneracionAlbaranTickets& w) : w_(w) { ++w_.cambiandoFiltro_; }
        ~TCambioFiltro();
        TFormGeneracionAlbaranTickets& w_;
    };
    int cambiandoFiltro_ = 0;

    TDatosInformes& informes_;
    traspasos::TReceptorAvisos* avisos_;

    std::unique_ptr<TqvIBQuery> qLineas_;
    std::unique_ptr<data::DataSource> dsL_;
    bool mostrado_ = false;

    TqvDBEditLookup *TiendaDesde_, *TiendaHasta_, *CajaDesde_, *CajaHasta_;
    QLabel *LabelNombreTiendaDesde_, *LabelNombreTiendaHasta_, *LabelNombreCajaDesde_, *LabelNombreCajaHasta_;
    QCheckBox* CBCajasTodas_;
    TqvDBDateTimePicker *FechaDesde_, *FechaHasta_;
    TqvDBGrid* qvDBGrid_;
    TqvDBGrid* qvDBGridDetalle_;
    QToolButton* wwExpandButton1_;
    QPushButton* BitBtnAceptar_;
    QLabel* PanelBotones_;
    QLabel* LabelSinTickets_;
    QPushButton* BitBtnSalir_;
    class QProgressBar* ProgressBarAlbaranes_;
    QList<QWidget*> bloqueados_; // what a run disables
    bool generando_ = false;
    bool cerrarAlTerminar_ = false;
    int cargas_ = 0;         // lists loaded: the totals of an older one are dropped
    QVariant ticketDetalle_; // IDTICKET of the lines shown
    bool lineasVisibles_ = false;
};

#pragma once
// "Importación de Ventas": one ticket package of a store unpacked next to its archive, its
// headers shown with the package totals, and on "&Iniciar Importación" its customers, tickets
// and cash movements written into the history database, through TImportacionPaqueteTickets.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "transfer/engine/Avisos.h"
#include "transfer/roads/ImportacionPaqueteTickets.h"
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TqvBoton;
class TqvDBGrid;

class TFormImportacionTickets : public QDialog {
    Q_OBJECT
public:
    // The road's notices and the import's closing one go to `avisos`; none: the window's dialogs.
    explicit TFormImportacionTickets(TContextoSitio& sitio, QWidget* parent = nullptr,
                                     traspasos::TReceptorAvisos* avisos = nullptr);
    ~TFormImportacionTickets() override;

    // Makes sure a package is named, unpacks it and loads its files; false when none was
    // chosen or it could not be read (already shown).
    bool CargarFicheros();
    bool Previsualizar();

    // What the last "&Iniciar Importación" did.
    using TResultado = TResultadoImportacionTickets;
    const TResultado& Resultado() const { return ruta_->Resultado(); }

    // "1 paquete", "2 paquetes": a count with its noun in singular or plural.
    static QString Cuenta(int n, const QString& singular, const QString& plural)
    {
        return CuentaTraspaso(n, singular, plural);
    }

    // The browse dialog of the file edit; tests replace it. Returns "" when cancelled.
    std::function<QString(QWidget* padre, const QString& carpeta)> BuscarFichero;

    // The package totals and what the first and last headers say.
    double TotalCobrado = 0, TotalTicket = 0, TotalCobradoTarjeta = 0, TotalCobradoCredito = 0;
    QString CodigoTiendaCabecera;
    QDateTime FechaPrimeraCabecera, FechaUltimaCabecera;

    // The window's copies for viewing: the headers of the grid and the lines of a header.
    data::ClientDataSet IBCDSCabecerasVista;
    data::ClientDataSet IBCDSVisualizacionLineasTicket;
    data::DataSource dsCabeceras, dsLineas;

    QLabel* LabelTienda = nullptr;
    QLabel* LabelCodigoTienda = nullptr;
    QLabel* LabelNombreTienda = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* FilenameEditFicheroZIP = nullptr;
    QToolButton* BotonBuscarFichero = nullptr;
    QLabel* LabelTiendaPaquete = nullptr; // the loaded package's store
    QPushButton* SBPrevisualizar = nullptr;
    QLabel* LabelPasos = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LabelF10 = nullptr;
    QPushButton* BitBtnGenerarAlbaranes = nullptr;
    QPushButton* BitBtnImportarTickets = nullptr;
    QPushButton* BitBtnSalir = nullptr;
    QLabel* LabelTotalTicketsImportacion = nullptr;
    TqvBoton* qvBotonAyuda = nullptr;
    // The package totals are its footer; its NUMEROTICKET cells carry the expand button
    // (wwEBLineas) that shows qvDBGridLineas with the lines of the current ticket.
    TqvDBGrid* qvDBGrid = nullptr;
    TqvDBGrid* qvDBGridLineas = nullptr;
    QLabel* Imagen = nullptr;

    void FilenameEditFicheroZIPChange(const QString& texto);
    void BitBtnImportarTicketsClick();
    void BitBtnSalirClick();
    void BitBtnGenerarAlbaranesClick();
    void wwEBLineasBeforeExpand();
    void wwEBLineasAfterCollapse();
    void qvDBGridUpdateFooter();
    void qvDBGridTitleButtonClick(const QString& campo);
    void qvBotonAyudaClick();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    TContextoSitio& sitio_;
    traspasos::TAvisosDialogos dialogos_;
    traspasos::TReceptorAvisos* avisos_;
    void FormShow();
    void FormClose();     // closes every dataset of the package and the history connection
    bool buscarFichero(); // true when a file was chosen
    void formatoDecimal(data::DataSet& ds);

    bool cerrado_ = false;
    QString nombreFicheroAnterior_; // the package setting of the run, where the browsing starts
    std::unique_ptr<TImportacionPaqueteTickets> ruta_;
};

#pragma once
// "Importación de Ventas": one ticket package of a store unpacked next to its archive, its
// headers shown with the package totals, and on "&Iniciar Importación" its customers, tickets
// and cash movements written into the history database. The FTP poll uses it without showing
// it: FilenameEditFicheroZIP, Previsualizar, a click on BitBtnImportarTickets.
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "transfer/engine/DatosTraspasos.h"
#include <QDateTime>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TqvBoton;
class TqvDBGrid;

class TFormImportacionTickets : public QDialog {
    Q_OBJECT
public:
    explicit TFormImportacionTickets(QWidget* parent = nullptr);
    ~TFormImportacionTickets() override;

    // Makes sure a package is named, unpacks it and loads its files; false when none was
    // chosen or it could not be read (already shown).
    bool CargarFicheros();
    bool Previsualizar();

    // What the last "&Iniciar Importación" did, for the unattended caller.
    struct TResultado {
        bool Importado = false; // a package was loaded and handed to the import
        TResultadoImportacion Tickets, Movimientos;
        bool ErrorClientes = false;
        QString Motivo; // why nothing was imported, when it was not
        // "importado: 12 tickets, 84 líneas (36 descartadas), 1 movimiento de caja" and the
        // unknown tills: the line of the log and of the poll.
        QString Resumen() const;
        bool Completo() const
        {
            return Importado && !ErrorClientes && !Tickets.Error && !Movimientos.Error &&
                Tickets.CajasDesconocidas.isEmpty() && Movimientos.CajasDesconocidas.isEmpty();
        }
    };
    const TResultado& Resultado() const { return resultado_; }

    // "1 paquete", "2 paquetes": a count with its noun in singular or plural.
    static QString Cuenta(int n, const QString& singular, const QString& plural);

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
    QPushButton* SBPrevisualizar = nullptr;
    QLabel* LabelPasos = nullptr;
    QLabel* Label2 = nullptr;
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
    void FormShow();
    void FormClose(); // closes every dataset of the package and the history connection
    void buscarFichero();
    QString carpetaPaquete() const;
    void formatoDecimal(data::DataSet& ds);
    void borrarFicherosPaquete(const QString& carpeta) const;

    bool cargado_ = false;
    QString archivoCargado_; // the archive whose files the datasets hold
    bool cerrado_ = false;
    QString nombreFicheroAnterior_; // the package setting of the run, given back on close
    TResultado resultado_;
};

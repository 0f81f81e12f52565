#pragma once
// The listing print window "Imprimir Listado": a template of table LISTADOS (type 200), the
// output (screen, printer or a file), the printer and the copies. And the listing printer the
// reports share for the whole run: which dataset templates are fed, copies and printer.
#include <QDialog>
#include <QPrinter>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QLabel;
class QSpinBox;
class QPushButton;
class TqvBoton;
class TqvDBLookupCombo;
class TqvIBQuery;
class TqvRadioGroup;
class TDatosInformes;
namespace report {
class Document;
}
namespace data {
class DataSet;
class DataSource;
} // namespace data

// What TDatosInformes keeps for printing: set by the results window, kept for the run.
struct TListadosInformes {
    data::DataSet* DatosListado = nullptr; // the dataset a loaded template is fed
    int CopiasListado = 1;
    int ImpresoraListado = -1; // index in ListaImpresoras(); -1: the program's choice
    QStringList NombresDatos;  // dataset names offered to templates (accumulate)

    // Replaceable steps (tests): the preview shown modally, the printer before it prints,
    // the export file chosen ("" cancels) with its 1-based format (2 = PDF preselected).
    std::function<void(QPrinter&)> AntesDeImprimir;
    std::function<QString(int& indiceFormato)> DialogoExportar;
    std::function<void(const report::Document&)> MostrarVistaPrevia;
};
TListadosInformes& ListadosInformes();

// The template in the blob, filled with DatosListado and the current store and till of the
// module's history: previewed, printed (copies and printer
// of ListadosInformes) or written to a file. Errors are shown; false when nothing came out.
bool PrevisualizarListado(TDatosInformes& informes, const QVariant& plantilla);
bool ImprimirListado(TDatosInformes& informes, const QVariant& plantilla);
bool ExportarListado(TDatosInformes& informes, const QVariant& plantilla);

class TFormImprimirListado : public QDialog {
    Q_OBJECT
public:
    // The templates and the store and till come from the module's history.
    explicit TFormImprimirListado(TDatosInformes& informes, QWidget* owner = nullptr);
    ~TFormImprimirListado() override;

    int IndiceImpresora = -1;
    int CopiasIniciales = 0;
    int TipoListado = 0;

    // Opens the templates; false (after the message, the window closing) when there is none
    // or they cannot be read.
    bool AbrirListados();
    void BitBtnAceptarClick();
    void qvBotonOpcionesImpresoraClick();

    TqvIBQuery* qListados() const { return qListados_.get(); }
    // The printer set-up (tests answer it): false when cancelled.
    std::function<bool(QPrinter&)> DialogoImpresora;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QVariant PlantillaActual() const;

    TDatosInformes& informes_;
    std::unique_ptr<TqvIBQuery> qListados_;
    std::unique_ptr<data::DataSource> dsListados_;
    bool mostrado_ = false;
    TqvDBLookupCombo* qvDBLookupComboListado_;
    TqvRadioGroup* RadioGroupSalida_;
    TqvBoton* qvBotonOpcionesImpresora_;
    QLabel* LabelImpresoraSeleccionada_;
    QSpinBox* RxSpinEditCopias_;
    QPushButton* BitBtnAceptar_;
};

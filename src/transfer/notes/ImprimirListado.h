#pragma once
// The listing print window "Imprimir Listado": a template of table LISTADOS (type 200), the
// output (screen, printer or a file), the printer and the copies; and those three outputs of
// a template.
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
namespace data {
class DataSource;
}

// The template in the blob, filled with the module's DatosListado (TDatosInformes::Listados)
// and the current store and till of the module's history: previewed, printed (copies and
// printer of the module's Listados) or written to a file. Errors are shown; false when nothing
// came out.
bool PrevisualizarListado(TDatosInformes& informes, const QVariant& plantilla);
// A PDF file given: printed into it instead of on the module's printer.
bool ImprimirListado(TDatosInformes& informes, const QVariant& plantilla, const QString& archivoPdf = {});
bool ExportarListado(TDatosInformes& informes, const QVariant& plantilla);

class TFormImprimirListado : public QDialog {
    Q_OBJECT
public:
    // The templates and the store and till come from the module's history.
    explicit TFormImprimirListado(TDatosInformes& informes, QWidget* owner = nullptr);
    ~TFormImprimirListado() override;

    int IndiceImpresora = -1;
    // The PDF file "Opciones" chose to print into ("" while a printer is chosen).
    QString ArchivoPdf;
    int CopiasIniciales = 0;
    int TipoListado = 0;

    // Opens the templates; false (after the message, the window closing) when there is none
    // or they cannot be read.
    bool AbrirListados();
    // The chosen output; the window closes only once it came out, so the user can choose
    // another after a failure.
    void BitBtnAceptarClick();
    // The last output tried here did not come out (the results window then stays open).
    bool SalidaFallida = false;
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

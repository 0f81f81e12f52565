#pragma once
// "Albaranes Generados": the delivery notes of the last generation run, and the way to print
// them through a listing template.
#include <QDialog>
#include <functional>

class TqvDBGrid;
class QPushButton;
class TDatosInformes;
namespace data {
class DataSet;
class DataSource;
} // namespace data

class TFormAlbaranesGenerados : public QDialog {
    Q_OBJECT
public:
    // The notes of the run (qvRxMDAlbaranesDeTickets of the reports data module), printed
    // through that module.
    TFormAlbaranesGenerados(TDatosInformes& informes, data::DataSource* albaranes, QWidget* owner = nullptr);

    // False when the print window was left after an output that did not come out: the list
    // stays on screen to be printed again.
    bool BitBtnImprimirClick();

    // The print window's run (tests replace it to drive the window they get).
    std::function<void(class TFormImprimirListado&)> EjecutarImprimirListado;

private:
    TDatosInformes& informes_;
    data::DataSource* albaranes_;
    TqvDBGrid* qvDBGridAlbaranesGenerados_;
};

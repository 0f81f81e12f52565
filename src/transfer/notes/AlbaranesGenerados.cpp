/*
 * Lists the notes of the given data source in a grid and prints them. The print button fills the
 * reports module's listing with the names of its data and the notes' dataset, then runs the
 * listing window with type 200 through EjecutarImprimirListado. The dialog closes as accepted only
 * when BitBtnImprimirClick returns true, and the close button rejects it.
 */
#include "transfer/notes/AlbaranesGenerados.h"
#include "components/controls/qvDBGrid.h"
#include "platform/data/DataSource.h"
#include "transfer/notes/ImprimirListado.h"
#include "transfer/engine/DatosInformes.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormAlbaranesGenerados::TFormAlbaranesGenerados(TDatosInformes& informes, data::DataSource* albaranes,
                                                 QWidget* owner)
    : QDialog(owner), informes_(informes), albaranes_(albaranes)
{
    setObjectName(QStringLiteral("FormAlbaranesGenerados"));
    setWindowTitle(QStringLiteral("Albaranes Generados"));
    // Only the title, system menu and close button are kept, so the dialog has no minimise or
    // maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* cabecera = new QLabel(QStringLiteral("Relación de Albaranes Generados"), this);
    cabecera->setObjectName(QStringLiteral("PanelCabecera"));
    cabecera->setAlignment(Qt::AlignCenter);
    QFont f = cabecera->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    cabecera->setFont(f);
    cabecera->setFrameShape(QFrame::StyledPanel);
    cabecera->setMinimumHeight(34);

    qvDBGridAlbaranesGenerados_ = new TqvDBGrid(this);
    qvDBGridAlbaranesGenerados_->setObjectName(QStringLiteral("qvDBGridAlbaranesGenerados"));
    qvDBGridAlbaranesGenerados_->setDataSource(albaranes_);
    // Each entry is a field name, a width, a caption and a final flag, all separated by tabs.
    qvDBGridAlbaranesGenerados_->setSelected({
        QStringLiteral("CODIGOSERIE\t8\tCód. Serie\tT"),
        QStringLiteral("NUMERO\t10\tNº\tT"),
        QStringLiteral("FECHAALBARAN\t15\tFecha\tT"),
        QStringLiteral("NOMBRECLIENTE\t32\tCliente\tT"),
        QStringLiteral("BASEIMPONIBLE\t13\tBase Imponible\tT"),
        QStringLiteral("IMPORTEIVA\t10\tTotal IVA\tT"),
        QStringLiteral("IMPORTEALBARAN\t11\tTotal Albarán\tT"),
    });

    auto* BitBtn1 = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* BitBtnImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    BitBtnImprimir->setObjectName(QStringLiteral("BitBtnImprimir"));
    BitBtnImprimir->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // When printing returns false the dialog stays open, so the list can be printed again.
    connect(BitBtnImprimir, &QPushButton::clicked, this, [this] {
        if (BitBtnImprimirClick())
            accept();
    });

    auto* botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(BitBtnImprimir);
    botones->addWidget(BitBtn1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(cabecera);
    raiz->addWidget(qvDBGridAlbaranesGenerados_, 1);
    raiz->addLayout(botones);
    resize(860, 420);

    // By default the print window runs modally, and tests swap this out.
    EjecutarImprimirListado = [](TFormImprimirListado& w) { w.exec(); };
}

bool TFormAlbaranesGenerados::BitBtnImprimirClick()
{
    TListadosInformes& l = informes_.Listados;
    // These are the data names the listing template can refer to, alongside the notes themselves.
    l.NombresDatos << QStringLiteral("tTiendas") << QStringLiteral("tCajas")
                   << QStringLiteral("qvRxMDAlbaranesDeTickets");
    // A null data source leaves the listing without a dataset.
    l.DatosListado = albaranes_ ? albaranes_->dataSet() : nullptr;
    TFormImprimirListado imprimir(informes_, QApplication::activeWindow());
    imprimir.TipoListado = 200;
    EjecutarImprimirListado(imprimir);
    // The result is true when the print window was accepted, or when it was left without a failed
    // output. Only a rejected window with SalidaFallida set keeps the list open.
    return imprimir.result() == QDialog::Accepted || !imprimir.SalidaFallida;
}

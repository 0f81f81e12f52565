/*
 * Turns pending tickets from the history database into delivery notes. The store, till and date
 * ranges form a TFiltroAlbaranes through Filtro(). Each change, batched by TCambioFiltro, reloads
 * the tickets of the reports module through CargarTickets, which shows the first rows at once and
 * leaves reconciliation and totals to a zero timer guarded by a load counter. Generar locks the
 * window and runs TGeneracionAlbaranes with the same filter. It follows the run's progress through
 * AlbaranEnCurso, then shows the generated notes and reloads the list. While a run is in progress,
 * the close button, Esc and closing the window ask for a stop instead of closing.
 */
#include "transfer/notes/GeneracionAlbaranTickets.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBDateTimePicker.h"
#include "components/controls/qvDBGrid.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/data/Formato.h"
#include "platform/fb/FbError.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/progress/VariosProgreso.h"
#include "services/system/VariosSistema.h"
#include "transfer/engine/Avisos.h"
#include "transfer/engine/DatosHistorico.h"
#include "transfer/engine/DatosInformes.h"
#include "transfer/notes/AlbaranesGenerados.h"
#include "transfer/notes/SentenciasAlbaranes.h"
#include "transfer/roads/GeneracionAlbaranes.h"
#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Label factory; the object name is set only when one is given.
QLabel* etiqueta(const QString& texto, QWidget* padre, const char* nombre = nullptr)
{
    auto* l = new QLabel(texto, padre);
    if (nombre)
        l->setObjectName(QLatin1String(nombre));
    return l;
}

// Returns an empty QVariant when the lookup has no result set, the set is closed, or the column is
// missing. Callers then get 0 from toInt and an empty text from toString.
QVariant valorResultado(TCustomQvDBEditLookup* edit, const char* campo)
{
    data::DataSet* r = edit->DataSetResultado();
    const data::Field* f = r && r->active() ? r->findField(QLatin1String(campo)) : nullptr;
    return f ? f->value() : QVariant();
}

// Amounts with two decimals and the thousands point; quantities keep the grams.
void formatos(data::DataSet& ds, const QStringList& cantidades)
{
    // Only Float fields get a format, and names are matched case-insensitively. "#,##0.###" keeps
    // up to three decimals for the quantity fields, while every other amount gets exactly two.
    for (int i = 0; i < ds.fieldCount(); ++i) {
        data::Field* f = ds.field(i);
        if (f->type() != data::FieldType::Float)
            continue;
        f->setDisplayFormat(cantidades.contains(f->name(), Qt::CaseInsensitive) ? QStringLiteral("#,##0.###")
                                                                                : QStringLiteral("#,##0.00"));
    }
}

void mostrarFallo(const std::exception& e)
{
    // Errors of the fb database layer go to the database error dialog, and any other exception
    // goes to the general one.
    if (dynamic_cast<const fb::FbError*>(&e))
        MostrarErrorBD(e);
    else
        MostrarError(e);
}

} // namespace

TFormGeneracionAlbaranTickets::TFormGeneracionAlbaranTickets(TDatosInformes& informes, QWidget* owner,
                                                             traspasos::TReceptorAvisos* avisos)
    : QDialog(owner), informes_(informes), avisos_(avisos), qLineas_(std::make_unique<TqvIBQuery>()),
      dsL_(std::make_unique<data::DataSource>(qLineas_.get()))
{
    setObjectName(QStringLiteral("FormGeneracionAlbaranTickets"));
    setWindowTitle(QStringLiteral("Generación de Albaranes"));
    // The lines query and all four lookups work on the history transaction.
    fb::Transaction* historico = &informes_.Sitio().Conexiones.IBTransactionHistorico;
    qLineas_->setObjectName(QStringLiteral("qLineasTicketHistorico"));
    qLineas_->setTransaction(historico);
    // The statement is set once here, and the IdTicket parameter is bound again each time the
    // lines are expanded.
    qLineas_->setSelectSql(SentenciaLineasTicketHistorico());

    auto* titulo = etiqueta(QStringLiteral("Generación de Albaranes"), this, "LabelTitulo");
    QFont ft = titulo->font();
    ft.setBold(true);
    ft.setPointSizeF(ft.pointSizeF() * 1.4);
    titulo->setFont(ft);

    // This lambda captures the local transaction pointer by reference, which is valid because it
    // is called only inside this constructor.
    auto lookup = [&](const char* nombre) {
        auto* e = new TqvDBEditLookup(this);
        e->setObjectName(QLatin1String(nombre));
        e->setDataBase(historico);
        e->setFixedWidth(80);
        e->AutoScan = false;
        e->Caption_Ventana = QStringLiteral("Buscar Tienda");
        return e;
    };
    TiendaDesde_ = lookup("TiendaDesde");
    TiendaHasta_ = lookup("TiendaHasta");
    for (TqvDBEditLookup* e : {TiendaDesde_, TiendaHasta_}) {
        e->setSQL(SentenciaBuscarTiendasHistorico());
        e->setFormatoCampos(
            {QStringLiteral("CODIGOTIENDA@4@Código"), QStringLiteral("NOMBRETIENDA@35@Nombre")});
    }
    CajaDesde_ = lookup("CajaDesde");
    CajaHasta_ = lookup("CajaHasta");
    for (TqvDBEditLookup* e : {CajaDesde_, CajaHasta_}) {
        e->setSQL(SentenciaBuscarCajasHistorico());
        e->setFormatoCampos({QStringLiteral("CODIGOCAJA@4@Código"), QStringLiteral("NOMBRECAJA@35@Nombre")});
        // Both store parameters start at 0 until ParametrosCajas copies the chosen store ids into
        // them.
        e->setParametrosSQL({{QStringLiteral("ParTiendaInicial"), 0}, {QStringLiteral("ParTiendaFinal"), 0}});
        // The till edits start disabled because "Todas" starts checked.
        e->setEnabled(false);
    }
    LabelNombreTiendaDesde_ = etiqueta({}, this, "LabelNombreTiendaDesde");
    LabelNombreTiendaHasta_ = etiqueta({}, this, "LabelNombreTiendaHasta");
    LabelNombreCajaDesde_ = etiqueta({}, this, "LabelNombreCajaDesde");
    LabelNombreCajaHasta_ = etiqueta({}, this, "LabelNombreCajaHasta");
    LabelNombreCajaDesde_->setEnabled(false);
    LabelNombreCajaHasta_->setEnabled(false);
    for (QLabel* l :
         {LabelNombreTiendaDesde_, LabelNombreTiendaHasta_, LabelNombreCajaDesde_, LabelNombreCajaHasta_})
        l->setMinimumWidth(220);
    CBCajasTodas_ = new QCheckBox(QStringLiteral("Todas"), this);
    CBCajasTodas_->setObjectName(QStringLiteral("CBCajasTodas"));
    CBCajasTodas_->setChecked(true);

    auto fecha = [&](const char* nombre) {
        auto* d = new TqvDBDateTimePicker(this);
        d->setObjectName(QLatin1String(nombre));
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->Epoch = 1950;
        return d;
    };
    FechaDesde_ = fecha("qvDBDateTimePickerFechaDesde");
    FechaHasta_ = fecha("qvDBDateTimePickerFechaHasta");

    // Each group puts Desde on row 0 and Hasta on row 1, with the name labels in the stretching
    // column 2. The optional extra widget spans both rows in column 3.
    auto rango = [&](const QString& caption, QWidget* desde, QLabel* nDesde, QWidget* hasta, QLabel* nHasta,
                     QWidget* extra) {
        auto* g = new QGroupBox(caption, this);
        auto* l = new QGridLayout(g);
        l->addWidget(etiqueta(QStringLiteral("Desde"), g), 0, 0);
        l->addWidget(desde, 0, 1);
        if (nDesde)
            l->addWidget(nDesde, 0, 2);
        l->addWidget(etiqueta(QStringLiteral("Hasta"), g), 1, 0);
        l->addWidget(hasta, 1, 1);
        if (nHasta)
            l->addWidget(nHasta, 1, 2);
        if (extra)
            l->addWidget(extra, 0, 3, 2, 1);
        l->setColumnStretch(2, 1);
        return g;
    };
    auto* filtros = new QHBoxLayout;
    QGroupBox* rangos[] = {
        rango(QStringLiteral("Tiendas"), TiendaDesde_, LabelNombreTiendaDesde_, TiendaHasta_,
              LabelNombreTiendaHasta_, nullptr),
        rango(QStringLiteral(" Cajas "), CajaDesde_, LabelNombreCajaDesde_, CajaHasta_, LabelNombreCajaHasta_,
              CBCajasTodas_),
        rango(QStringLiteral("Fechas"), FechaDesde_, nullptr, FechaHasta_, nullptr, nullptr)};
    // The store and till groups share the width 3:3, and the date group takes 1.
    filtros->addWidget(rangos[0], 3);
    filtros->addWidget(rangos[1], 3);
    filtros->addWidget(rangos[2], 1);

    qvDBGrid_ = new TqvDBGrid(this);
    qvDBGrid_->setObjectName(QStringLiteral("qvDBGrid"));
    qvDBGrid_->GuardarColumnas = false;
    qvDBGrid_->setDataSource(&informes_.dsTickets);
    qvDBGrid_->setSelected({
        QStringLiteral("CODIGOCLIENTE\t7\tCód. Cliente\tT"),
        QStringLiteral("NOMBRECLIENTE\t35\tCliente\tT"),
        QStringLiteral("CODIGOSERIE\t12\tSerie Ticket\tT"),
        QStringLiteral("NUMEROTICKET\t10\tNº Ticket\tT"),
        QStringLiteral("REFERENCIA\t35\tReferencia\tT"),
        QStringLiteral("TOTALTICKET\t10\tTotal Ticket\tT"),
        QStringLiteral("TOTALCOBRADO\t10\tCobrado Contado\tT"),
        QStringLiteral("TOTALCOBRADOCREDITO\t10\tCobrado Créd.\tT"),
        QStringLiteral("TOTALCOBRADOTARJETA\t10\tCobrado Tarj.\tT"),
        QStringLiteral("TOTALDESCUENTOS\t10\tDtos.\tT"),
        QStringLiteral("ENTREGACLIENTE\t10\tEntregado\tT"),
        QStringLiteral("FECHAALTA\t18\tFecha Ticket\tT"),
        QStringLiteral("NUMEROFACTURADIRECTA\t10\tNº Fra.\tT"),
        QStringLiteral("SERIEFACTURADIRECTA\t4\tSerie Fra.\tT"),
        QStringLiteral("CODIGOCAJA\t4\tCód. Caja\tT"),
        QStringLiteral("NOMBRECAJA\t35\tCaja\tT"),
        QStringLiteral("CODIGOTIENDA\t4\tCód. Tienda\tT"),
        QStringLiteral("NOMBRETIENDA\t35\tTienda\tT"),
    });
    qvDBGridDetalle_ = new TqvDBGrid(this);
    qvDBGridDetalle_->setObjectName(QStringLiteral("qvDBGridDetalle"));
    qvDBGridDetalle_->GuardarColumnas = false;
    qvDBGridDetalle_->setDataSource(dsL_.get());
    qvDBGridDetalle_->setSelected({
        QStringLiteral("NUMEROLINEA\t7\tNº Línea\tT"),
        QStringLiteral("CODIGOARTICULO\t16\tCód. Artículo\tT"),
        QStringLiteral("NOMBREARTICULO\t29\tArtículo\tT"),
        QStringLiteral("CANTIDAD1\t10\t\tT"),
        QStringLiteral("CANTIDAD2\t10\t\tT"),
        QStringLiteral("PRECIO\t10\tPrecio\tT"),
        QStringLiteral("PRECIOCONIVA\t10\tPrecio(+IVA)\tT"),
        QStringLiteral("DESCUENTO\t10\tDto.\tT"),
        QStringLiteral("TOTALLINEA\t10\tTotal\tT"),
        QStringLiteral("PORCENTAJEIVA\t5\t% IVA\tT"),
        QStringLiteral("CODIGOEAN\t18\tEAN\tT"),
        QStringLiteral("NUMEROSERIE\t25\tNº Serie\tT"),
    });
    // The detail grid stays hidden until the lines are expanded.
    qvDBGridDetalle_->hide();
    wwExpandButton1_ = new QToolButton(this);
    wwExpandButton1_->setObjectName(QStringLiteral("wwExpandButton1"));
    wwExpandButton1_->setText(QStringLiteral("Líneas del ticket"));
    wwExpandButton1_->setCheckable(true);
    wwExpandButton1_->setArrowType(Qt::RightArrow);
    wwExpandButton1_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(wwExpandButton1_, &QToolButton::toggled, this, [this](bool on) { ExpandirLineas(on); });
    // A double click toggles the expand button, and its toggled signal then calls ExpandirLineas.
    connect(qvDBGrid_, &QAbstractItemView::doubleClicked, wwExpandButton1_, &QToolButton::toggle);
    // The lines shown are those of the current ticket.
    connect(&informes_.qTickets, &data::DataSet::recordChanged, this, [this] {
        // The lines are reloaded only while they are shown and the current ticket differs from the
        // loaded one, so moving within the same ticket reopens nothing.
        if (!lineasVisibles_ || !informes_.qTickets.active() || informes_.qTickets.isEmpty())
            return;
        if (informes_.qTickets.fieldByName(QStringLiteral("IDTICKET"))->value() != ticketDetalle_)
            ExpandirLineas(true);
    });

    // The totals stand under their columns.
    qvDBGrid_->setPieVisible(true);
    // This label is shown by ActualizarPie whenever the count is zero.
    LabelSinTickets_ = etiqueta(TGeneracionAlbaranes::TextoSinTickets(), this, "LabelSinTickets");
    LabelSinTickets_->setAlignment(Qt::AlignCenter);
    LabelSinTickets_->hide();

    auto* qvBotonDetalle = new TqvBoton(this);
    qvBotonDetalle->setObjectName(QStringLiteral("qvBotonDetalle"));
    qvBotonDetalle->setCaption(QStringLiteral("Ver Tickets"));
    qvBotonDetalle->setFixedSize(100, 28);
    auto* qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->setCaption(QStringLiteral("?"));
    qvBotonAyuda->setFixedSize(28, 28);
    BitBtnAceptar_ = new QPushButton(QStringLiteral("&Generar Albaranes"), this);
    BitBtnAceptar_->setObjectName(QStringLiteral("BitBtnAceptar"));
    auto* BitBtnSalir = new QPushButton(QStringLiteral("&Cerrar"), this);
    BitBtnSalir->setObjectName(QStringLiteral("BitBtnSalir"));
    // The button is kept as a member so that a run can turn it into its stop button.
    BitBtnSalir_ = BitBtnSalir;
    PanelBotones_ = etiqueta({}, this, "PanelBotones");
    ProgressBarAlbaranes_ = new QProgressBar(this);
    ProgressBarAlbaranes_->setObjectName(QStringLiteral("ProgressBarAlbaranes"));
    // With 3 notes done out of 10, the bar reads "3 de 10".
    ProgressBarAlbaranes_->setFormat(QStringLiteral("%v de %m"));
    ProgressBarAlbaranes_->setFixedWidth(160);
    ProgressBarAlbaranes_->setAlignment(Qt::AlignCenter);
    ProgressBarAlbaranes_->hide();

    auto* botones = new QHBoxLayout;
    botones->addWidget(qvBotonAyuda);
    botones->addWidget(qvBotonDetalle);
    botones->addWidget(PanelBotones_, 1);
    botones->addWidget(ProgressBarAlbaranes_);
    botones->addWidget(BitBtnAceptar_);
    botones->addWidget(BitBtnSalir);
    // A run leaves only its stop and its progress live: the lists, ranges and the lines' query
    // share the run's transactions.
    bloqueados_ = {rangos[0],        rangos[1],      rangos[2],    qvDBGrid_,     wwExpandButton1_,
                   qvDBGridDetalle_, qvBotonDetalle, qvBotonAyuda, BitBtnAceptar_};
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(titulo);
    raiz->addLayout(filtros);
    raiz->addWidget(qvDBGrid_, 3);
    raiz->addWidget(LabelSinTickets_);
    raiz->addWidget(wwExpandButton1_, 0, Qt::AlignLeft);
    raiz->addWidget(qvDBGridDetalle_, 2);
    raiz->addLayout(botones);
    resize(1000, 640); // fits a 1024x768 screen

    connect(TiendaDesde_, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            &TFormGeneracionAlbaranTickets::TiendaDesdeConfirmarCambios);
    connect(TiendaHasta_, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            &TFormGeneracionAlbaranTickets::TiendaHastaConfirmarCambios);
    connect(CajaDesde_, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            &TFormGeneracionAlbaranTickets::CajaDesdeConfirmarCambios);
    connect(CajaHasta_, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
            &TFormGeneracionAlbaranTickets::CajaHastaConfirmarCambios);
    // The filter refreshes the store parameters whenever a till edit gets focus.
    CajaDesde_->installEventFilter(this);
    CajaHasta_->installEventFilter(this);
    // The clicked signal does not fire on setChecked, so GenerarDesdeImportacion calls
    // CBCajasTodasClick itself.
    connect(CBCajasTodas_, &QCheckBox::clicked, this, [this] { CBCajasTodasClick(); });
    // The member is updated before FiltroCambiado so that Filtro() already sees the new date.
    connect(FechaDesde_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        FechaDesde = d;
        FiltroCambiado();
    });
    connect(FechaHasta_, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        FechaHasta = d;
        FiltroCambiado();
    });
    connect(qvBotonDetalle, &TqvBoton::clicked, this, [this] { qvBotonDetalleClick(); });
    connect(qvBotonAyuda, &TqvBoton::clicked, this,
            [] { MostrarAyuda(QStringLiteral("facturaciondetickets.htm")); });
    connect(BitBtnAceptar_, &QPushButton::clicked, this, [this] { BitBtnAceptarClick(); });
    connect(BitBtnSalir, &QPushButton::clicked, this, [this] { BitBtnSalirClick(); });
    // The reports module emits this after each note, and Progreso ignores it outside a run.
    connect(&informes_, &TDatosInformes::AlbaranEnCurso, this,
            [this](int hechos, int total) { Progreso(hechos, total); });
    // By default the notes window runs modally, and tests swap this out.
    EjecutarAlbaranesGenerados = [](TFormAlbaranesGenerados& w) { w.exec(); };
    // An empty list is worth 0,00.
    ActualizarPie({});
    // ActualizarPie({}) shows the "no tickets" label, so it is hidden again until a real load says
    // so.
    LabelSinTickets_->hide();
    qvDBGrid_->setFocus();
}

TFormGeneracionAlbaranTickets::~TFormGeneracionAlbaranTickets()
{
    // The lines query is closed before the window goes.
    qLineas_->close();
    // The run's count ("Albaranes generados: ...") was about this window.
    MostrarEstado(QString(), QString());
}

TFiltroAlbaranes TFormGeneracionAlbaranTickets::Filtro() const
{
    TFiltroAlbaranes f;
    f.CodigoTiendaDesde = CodigoTiendaDesde;
    f.CodigoTiendaHasta = CodigoTiendaHasta;
    f.CajasTodas = CBCajasTodas_->isChecked();
    // With "Todas" checked, the till codes keep their defaults and any codes on screen are
    // ignored.
    if (!f.CajasTodas) {
        f.CodigoCajaDesde = CodigoCajaDesde;
        f.CodigoCajaHasta = CodigoCajaHasta;
    }
    f.FechaDesde = FechaDesde;
    f.FechaHasta = FechaHasta;
    return f;
}

void TFormGeneracionAlbaranTickets::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show sets the defaults, so showing the window again keeps the user's ranges.
    if (mostrado_)
        return;
    mostrado_ = true;
    const QDate hoy = QDate::currentDate();
    // The default range is the last 30 days; shown on 15 March, it runs from 14 February to 15
    // March.
    FechaDesde_->setDate(hoy.addDays(-30));
    FechaHasta_->setDate(hoy);
    FechaDesde = FechaDesde_->date();
    FechaHasta = FechaHasta_->date();
    {
        // The guard holds FiltroCambiado back until this block ends, so the dates and both store
        // searches cause a single reload at most.
        TCambioFiltro cambio(*this);
        // Both store edits are filled from a search on "%" without opening a window, and their
        // confirm handlers then set the store ids and codes.
        TiendaDesde_->BuscarSinVentana(QStringLiteral("%"), true, true, false);
        TiendaHasta_->BuscarSinVentana(QStringLiteral("%"), true, false, true);
        // No till range applies while "Todas" is checked.
        CodigoCajaDesde.clear();
        CodigoCajaHasta.clear();
    }
    qvDBGrid_->setFocus();
}

TFormGeneracionAlbaranTickets::TCambioFiltro::~TCambioFiltro()
{
    // Every handler opens its own guard and nested confirms add more. Only the last guard to close
    // runs FiltroCambiado, so a cascade reloads once.
    if (--w_.cambiandoFiltro_ == 0)
        w_.FiltroCambiado();
}

void TFormGeneracionAlbaranTickets::FiltroCambiado()
{
    // A list on screen shows what the run would take: it follows every change of the ranges.
    if (cambiandoFiltro_ == 0 && informes_.qTickets.active())
        CargarTickets();
}

void TFormGeneracionAlbaranTickets::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        // F1 goes through the help button's clicked signal, so it shows the same page.
        if (auto* ayuda = findChild<TqvBoton*>(QStringLiteral("qvBotonAyuda")))
            emit ayuda->clicked();
        return;
    }
    if (e->key() == Qt::Key_F10) {
        // F10 reloads the list, except during a run.
        if (!generando_)
            CargarTickets();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormGeneracionAlbaranTickets::TiendaDesdeConfirmarCambios(TCustomQvDBEditLookup* edit)
{
    // The guard covers the nested confirm that BuscarSinVentana sets off on TiendaHasta_, so that
    // cascade reloads once.
    TCambioFiltro cambio(*this);
    IdTiendaDesde = valorResultado(edit, "IDTIENDAS").toInt();
    CodigoTiendaDesde = valorResultado(edit, "CODIGOTIENDA").toString();
    LabelNombreTiendaDesde_->setText(valorResultado(edit, "NOMBRETIENDA").toString());
    // The range starts as one store.
    TiendaHasta_->setText(CodigoTiendaDesde);
    TiendaHasta_->BuscarSinVentana(CodigoTiendaDesde, true, false, false);
}

void TFormGeneracionAlbaranTickets::TiendaHastaConfirmarCambios(TCustomQvDBEditLookup* edit)
{
    TCambioFiltro cambio(*this);
    IdTiendaHasta = valorResultado(edit, "IDTIENDAS").toInt();
    CodigoTiendaHasta = valorResultado(edit, "CODIGOTIENDA").toString();
    LabelNombreTiendaHasta_->setText(valorResultado(edit, "NOMBRETIENDA").toString());
}

void TFormGeneracionAlbaranTickets::CajaDesdeConfirmarCambios(TCustomQvDBEditLookup* edit)
{
    TCambioFiltro cambio(*this);
    CodigoCajaDesde = valorResultado(edit, "CODIGOCAJA").toString();
    LabelNombreCajaDesde_->setText(valorResultado(edit, "NOMBRECAJA").toString());
    // As with the stores, the till range collapses to the chosen start till.
    CajaHasta_->setText(CodigoCajaDesde);
    CajaHasta_->BuscarSinVentana(CodigoCajaDesde, true, false, false);
}

void TFormGeneracionAlbaranTickets::CajaHastaConfirmarCambios(TCustomQvDBEditLookup* edit)
{
    TCambioFiltro cambio(*this);
    CodigoCajaHasta = valorResultado(edit, "CODIGOCAJA").toString();
    LabelNombreCajaHasta_->setText(valorResultado(edit, "NOMBRECAJA").toString());
}

// The tills offered are those of the stores whose id lies in the range.
void TFormGeneracionAlbaranTickets::ParametrosCajas()
{
    for (TqvDBEditLookup* e : {CajaDesde_, CajaHasta_}) {
        // A missing parameter is skipped.
        if (TqvParametro* p = e->ParamByName(QStringLiteral("ParTiendaInicial")))
            p->Valor = IdTiendaDesde;
        if (TqvParametro* p = e->ParamByName(QStringLiteral("ParTiendaFinal")))
            p->Valor = IdTiendaHasta;
    }
}

void TFormGeneracionAlbaranTickets::CBCajasTodasClick()
{
    TCambioFiltro cambio(*this);
    const bool todas = CBCajasTodas_->isChecked();
    for (TqvDBEditLookup* e : {CajaDesde_, CajaHasta_}) {
        // An edit is enabled only when a till range applies.
        e->setEnabled(!todas);
        HabilitarEditLookup(e, todas);
    }
    for (QLabel* l : {LabelNombreCajaDesde_, LabelNombreCajaHasta_}) {
        l->setEnabled(!todas);
        if (todas)
            l->clear();
    }
    // Checking "Todas" clears the till codes, and Filtro would ignore them anyway.
    if (todas) {
        CodigoCajaDesde.clear();
        CodigoCajaHasta.clear();
        return;
    }
    // Otherwise the store ids are copied into the till lookups first, so that the empty searches
    // that fill both till edits only find tills of the chosen stores.
    ParametrosCajas();
    CajaDesde_->BuscarSinVentana(QString(), true, true, false);
    CajaHasta_->BuscarSinVentana(QString(), true, false, true);
}

bool TFormGeneracionAlbaranTickets::eventFilter(QObject* o, QEvent* e)
{
    // Copying the ids on focus keeps a till lookup's list in step with the current store range.
    if (e->type() == QEvent::FocusIn && (o == CajaDesde_ || o == CajaHasta_))
        ParametrosCajas();
    return QDialog::eventFilter(o, e);
}

void TFormGeneracionAlbaranTickets::ActualizarPie(const TTotalesTickets& t)
{
    auto importe = [](double v) { return data::FormatFloat(QStringLiteral("#,##0.00"), v); };
    qvDBGrid_->setTextoPie(QStringLiteral("NOMBRECLIENTE"),
                           QStringLiteral("Tickets: %1").arg(t.NumeroTickets));
    qvDBGrid_->setTextoPie(QStringLiteral("TOTALTICKET"), importe(t.TotalTicket));
    qvDBGrid_->setTextoPie(QStringLiteral("TOTALCOBRADO"), importe(t.TotalCobrado));
    qvDBGrid_->setTextoPie(QStringLiteral("TOTALCOBRADOCREDITO"), importe(t.TotalCobradoCredito));
    qvDBGrid_->setTextoPie(QStringLiteral("TOTALCOBRADOTARJETA"), importe(t.TotalCobradoTarjeta));
    // The label is visible only when the count is zero.
    LabelSinTickets_->setVisible(t.NumeroTickets == 0);
}

void TFormGeneracionAlbaranTickets::CargarTickets()
{
    // Each load takes a number, and only the newest load's deferred step runs. When two loads
    // happen in a row, the first timer sees 1 while cargas_ is 2 and does nothing.
    const int carga = ++cargas_;
    try {
        // Unchecking the button collapses the lines through its toggled signal, because the set of
        // tickets changes.
        wwExpandButton1_->setChecked(false);
        informes_.CargarTickets(Filtro(), false);
        formatos(informes_.qTickets, {});
    } catch (const std::exception& e) {
        mostrarFallo(e);
        // After a failure the footer keeps its old text and no deferred step is scheduled.
        return;
    }
    if (informes_.qTickets.isEmpty()) {
        // Nothing pending: nothing to add up either.
        ActualizarPie({});
    } else {
        // The first rows on screen now; the totals read the whole range and fill the footer
        // when they come.
        for (const char* c : {"TOTALTICKET", "TOTALCOBRADO", "TOTALCOBRADOCREDITO", "TOTALCOBRADOTARJETA"})
            qvDBGrid_->setTextoPie(QLatin1String(c), QStringLiteral("..."));
        qvDBGrid_->setTextoPie(QStringLiteral("NOMBRECLIENTE"), QStringLiteral("Sumando los tickets ..."));
        LabelSinTickets_->hide();
    }
    // The repaint draws the first rows before the slower reconciliation and totals.
    if (qvDBGrid_->isVisible())
        qvDBGrid_->repaint();
    // The zero timer runs after pending events. It is skipped when a newer load has started or a
    // run has begun in the meantime.
    QTimer::singleShot(0, this, [this, carga] {
        if (carga == cargas_ && !generando_)
            CompletarLista();
    });
}

void TFormGeneracionAlbaranTickets::CompletarLista()
{
    try {
        // Tickets of a note that never committed are pending again: the list is read again
        // with them (rare: a run cut off between its two commits, a note deleted by hand).
        if (informes_.ReconciliarMarcas(Filtro()) > 0) {
            CargarTickets();
            return;
        }
        if (!informes_.qTickets.isEmpty())
            CargarTotales();
    } catch (const std::exception& e) {
        mostrarFallo(e);
    }
}

void TFormGeneracionAlbaranTickets::CargarTotales()
{
    try {
        // The totals read the whole range, not only the rows fetched for the grid.
        ActualizarPie(informes_.TotalesTickets(Filtro()));
    } catch (const std::exception& e) {
        mostrarFallo(e);
    }
}

void TFormGeneracionAlbaranTickets::qvBotonDetalleClick()
{
    CargarTickets();
}

void TFormGeneracionAlbaranTickets::ExpandirLineas(bool expandir)
{
    wwExpandButton1_->setArrowType(expandir ? Qt::DownArrow : Qt::RightArrow);
    lineasVisibles_ = expandir;
    try {
        // The query is always closed and reopened only for the current ticket, so ticketDetalle_
        // stays empty while the lines are collapsed.
        qLineas_->close();
        ticketDetalle_ = QVariant();
        if (expandir && informes_.qTickets.active() && !informes_.qTickets.isEmpty()) {
            ticketDetalle_ = informes_.qTickets.fieldByName(QStringLiteral("IDTICKET"))->value();
            qLineas_->setParam(QStringLiteral("IdTicket"), ticketDetalle_);
            qLineas_->Preparar();
            qLineas_->open();
            formatos(*qLineas_, {QStringLiteral("CANTIDAD1"), QStringLiteral("CANTIDAD2")});
            // The company names its two stock units.
            const TqvIBQuery& empresas = informes_.qEmpresas;
            // With no company row, both quantity columns get empty titles.
            const bool hay = empresas.active() && !empresas.isEmpty();
            qvDBGridDetalle_->CambiarTituloColumna(
                QStringLiteral("CANTIDAD1"),
                hay ? empresas.fieldByName(QStringLiteral("NOMBRESTOCK1"))->asString() : QString());
            qvDBGridDetalle_->CambiarTituloColumna(
                QStringLiteral("CANTIDAD2"),
                hay ? empresas.fieldByName(QStringLiteral("NOMBRESTOCK2"))->asString() : QString());
        }
    } catch (const std::exception& e) {
        mostrarFallo(e);
    }
    // The grid's visibility follows the button even when opening the lines failed.
    qvDBGridDetalle_->setVisible(expandir);
}

void TFormGeneracionAlbaranTickets::Generar(bool conTextos)
{
    // This guard matters because Progreso processes events during a run and could otherwise start
    // a second one.
    if (generando_)
        return;
    BitBtnAceptar_->setEnabled(false);
    if (conTextos)
        PanelBotones_->setText(QStringLiteral("  Generando albaranes en Vorlan7 SQL ..."));
    // When no list is loaded yet, it is loaded and totalled first. The deferred step of that load
    // will not run, because generando_ is set before its timer fires.
    if (!informes_.qTickets.active()) {
        CargarTickets();
        if (informes_.qTickets.active() && !informes_.qTickets.isEmpty())
            CargarTotales(); // the run reads them anyway
    }
    generando_ = true;
    // Everything except the stop button and the progress bar is disabled for the run.
    for (QWidget* w : bloqueados_)
        w->setEnabled(false);
    BitBtnSalir_->setText(QStringLiteral("&Detener"));
    BitBtnSalir_->setEnabled(true);
    repaint();
    TOpcionesGeneracionAlbaranes opciones;
    opciones.Filtro = Filtro();
    traspasos::TAvisosDialogos dialogos;
    // An external receiver is used when one was given; otherwise notices go to dialogs local to
    // this call.
    opciones.Avisos = avisos_ ? avisos_ : &dialogos;
    TResultadoGeneracionAlbaranes r;
    try {
        r = TGeneracionAlbaranes(informes_, opciones).Ejecutar();
    } catch (...) {
        // A stop signal: the window goes with the program.
        FinDeGeneracion();
        // The exception is rethrown after the window has been restored.
        throw;
    }
    FinDeGeneracion();
    UltimoResultado = r.Albaranes;
    // When the run found no tickets there are no notes to show. A close asked for during the run
    // happens here.
    if (r.SinTickets) {
        PanelBotones_->clear();
        if (cerrarAlTerminar_)
            close();
        return;
    }
    if (conTextos)
        PanelBotones_->setText(QStringLiteral(" Mostrando informe de albaranes generados"));
    // The generate button stays disabled while the notes window is open and comes back once it
    // closes.
    BitBtnAceptar_->setEnabled(false);
    MostrarAlbaranesGenerados();
    PanelBotones_->clear();
    BitBtnAceptar_->setEnabled(true);
    // A close asked for during the run happens after the notes have been shown.
    if (cerrarAlTerminar_) {
        close();
        return;
    }
    // What the run marked leaves the list; after a lost connection the run's one notice
    // stands alone (the list is read again with F10 once the database is back).
    if (!r.Albaranes.ConexionPerdida)
        CargarTickets();
}

void TFormGeneracionAlbaranTickets::FinDeGeneracion()
{
    generando_ = false;
    for (QWidget* w : bloqueados_)
        w->setEnabled(true);
    ProgressBarAlbaranes_->hide();
    BitBtnSalir_->setText(QStringLiteral("&Cerrar"));
    BitBtnSalir_->setEnabled(true);
}

void TFormGeneracionAlbaranTickets::Progreso(int hechos, int total)
{
    if (!generando_)
        return;
    // The maximum is at least 1, so with total 0 the bar gets maximum 1 and value 0.
    ProgressBarAlbaranes_->setMaximum(std::max(total, 1));
    ProgressBarAlbaranes_->setValue(std::min(hechos, total));
    ProgressBarAlbaranes_->show();
    // The panel text is updated only for runs started with texts and while no stop is pending, so
    // the "Deteniendo" message is not overwritten.
    if (!informes_.DetencionPedida() && !PanelBotones_->text().isEmpty())
        PanelBotones_->setText(
            QStringLiteral("  Generando albaranes en Vorlan7 SQL ... %1 de %2").arg(hechos).arg(total));
    // The stop button and the window's paint get their turn between two notes; the rest of the
    // window is disabled, so nothing else runs inside the run.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TFormGeneracionAlbaranTickets::PedirDetencion()
{
    // The stop is asked for only once per run.
    if (!generando_ || informes_.DetencionPedida())
        return;
    informes_.PedirDetencion();
    // The stop button stays disabled until FinDeGeneracion enables it again as the close button.
    BitBtnSalir_->setEnabled(false);
    PanelBotones_->setText(QStringLiteral("  Deteniendo la generación al terminar el albarán en curso ..."));
}

void TFormGeneracionAlbaranTickets::closeEvent(QCloseEvent* e)
{
    // A close during a run becomes a stop request. The event is ignored, and Generar closes the
    // window once the run ends, through cerrarAlTerminar_.
    if (generando_) {
        cerrarAlTerminar_ = true;
        PedirDetencion();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
    MostrarEstado(QString(), QString());
}

void TFormGeneracionAlbaranTickets::reject()
{
    // Esc comes through reject, and during a run it also becomes a stop request with a deferred
    // close.
    if (generando_) {
        cerrarAlTerminar_ = true;
        PedirDetencion();
        return;
    }
    QDialog::reject();
    MostrarEstado(QString(), QString());
}

void TFormGeneracionAlbaranTickets::BitBtnAceptarClick()
{
    Generar(true);
}

TResultadoAlbaranes TFormGeneracionAlbaranTickets::GenerarDesdeImportacion(const QString& codigoTienda,
                                                                           const QDate& desde,
                                                                           const QDate& hasta)
{
    // The filter members are set directly, and the lookups and date pickers on screen are left as
    // they are.
    CodigoTiendaDesde = CodigoTiendaHasta = codigoTienda;
    FechaDesde = desde;
    FechaHasta = hasta;
    CBCajasTodas_->setChecked(true);
    // setChecked does not emit clicked, so the click handler is called here to disable the tills
    // and clear their codes.
    CBCajasTodasClick();
    CargarTickets();
    repaint();
    // This run shows no panel texts. Generar returns after showing the notes, and the window
    // closes here.
    Generar(false);
    close();
    // This is the notes result of the run just made, taken from TResultadoGeneracionAlbaranes.
    return UltimoResultado;
}

void TFormGeneracionAlbaranTickets::MostrarAlbaranesGenerados()
{
    // The notes window shows the reports module's notes data source, which holds the notes the run
    // made.
    TFormAlbaranesGenerados w(informes_, &informes_.dsAlbaranesDeTickets, this);
    EjecutarAlbaranesGenerados(w);
}

void TFormGeneracionAlbaranTickets::BitBtnSalirClick()
{
    // During a run the button is its stop.
    if (generando_) {
        // During a run, this button asks for a stop and does not leave.
        PedirDetencion();
        return;
    }
    // Outside a run, the ticket and totals queries are closed before the window is left.
    informes_.qTickets.close();
    informes_.qTotalesTickets.close();
    IrAtras(this);
}

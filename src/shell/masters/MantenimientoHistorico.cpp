/*
 * A dialog over the history database's stores, their tills and each till's ticket series, with a
 * tree of the three levels beside one data-bound tab page per level. Pressing a node moves each
 * level's dataset to its row, opens that row's children and points the navigator at that level;
 * any data, state or record change of the three sources rebuilds the tree once, on the next pass
 * of the event loop. The till page's five master lookups show the code and name fetched by id,
 * accept a pick only while the till is edited, and write the picked id into the till. Closing asks
 * about each unposted dataset first.
 */
#include "shell/masters/MantenimientoHistorico.h"
#include "components/controls/GlifoAyuda.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBEdit.h"
#include "components/controls/qvDBRadioGroup.h"
#include "components/controls/qvGroupBox.h"
#include "components/lookup/qvDBEditLookupSrc.h"
#include "platform/sys/Sistema.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include "services/system/VariosSistema.h"
#include "shell/masters/NavegadorDatos.h"
#include "shell/masters/SentenciasHistorico.h"
#include "transfer/engine/DatosHistorico.h"
#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The level tag also indexes the icon array and the dataset array in RellenarArbol, so its values
// must stay 0, 1 and 2.
constexpr int kNivel = Qt::UserRole;    // dataset tag: 0 stores, 1 tills, 2 series
// The row is 0-based, while setRecNo takes fila + 1; the record being added carries kNueva (-2)
// instead of a row.
constexpr int kFila = Qt::UserRole + 1; // row of the node in its dataset

// The masters of a till: table, id column and the till's field.
struct DefMaestro {
    // Table that MostrarNombresCaja queries for the master's code and name.
    const char* tabla;
    // Key column of that query, and also the field read from a lookup's result row when a pick is
    // confirmed.
    const char* id;
    // Field of the till record that holds the master's id.
    const char* campoCaja;
};
// In the order of the lookups: warehouse, currency, rate, default customer, occasional customer.
constexpr DefMaestro kMaestros[] = {{"ALMACENES", "IDALMACENES", "ALMACEN"},
                                    {"MONEDAS", "IDMONEDAS", "MONEDA"},
                                    {"TARIFAS", "IDTARIFAS", "TARIFAVENTAS"},
                                    {"CLIENTES", "IDCLIENTES", "CLIENTEDEFECTO"},
                                    {"CLIENTES", "IDCLIENTES", "CLIENTEOCASIONAL"}};

// The field is found by a linear, case-insensitive name scan on each call; an unknown name gives
// an invalid QVariant, which reads as an empty text or as 0.
QVariant valorEn(const data::DataSet& ds, int fila, const char* campo)
{
    for (int i = 0; i < ds.fieldCount(); ++i)
        if (ds.field(i)->name().compare(QLatin1String(campo), Qt::CaseInsensitive) == 0)
            return ds.valueAt(fila, i);
    return {};
}

QString textoEn(const data::DataSet& ds, int fila, const char* campo)
{
    return valorEn(ds, fila, campo).toString();
}

// Puts a caption label in column col and the bound edit in col + 1 of the given grid row, tells
// the edit which label is its own, and returns the edit so the caller can keep it.
TqvDBEdit* editDatos(QWidget* padre, QGridLayout* g, int fila, int col, const QString& etiqueta,
                     const char* nombre, data::DataSource* ds, const char* campo)
{
    auto* l = new QLabel(etiqueta, padre);
    auto* e = new TqvDBEdit(padre);
    e->setObjectName(QLatin1String(nombre));
    e->setDataSource(ds);
    e->setDataField(QLatin1String(campo));
    e->setEtiqueta1(l);
    e->setEtiqueta(true);
    g->addWidget(l, fila, col);
    g->addWidget(e, fila, col + 1);
    return e;
}

} // namespace

TFormMantenimientoHistorico::TFormMantenimientoHistorico(TContextoSitio& sitio, TDatosHistorico& historico,
                                                         QWidget* parent)
    : QDialog(parent), sitio_(sitio), dt_(historico)
{
    setObjectName(QStringLiteral("FormMantenimientoHistorico"));
    setWindowTitle(QStringLiteral("Mto. Maestros de Historico"));
    auto* raiz = new QVBoxLayout(this);

    auto* arriba = new QHBoxLayout;
    // The object name "qvBotonAyuda" is what the main window's help command looks for among the
    // current window's children to click.
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->setCaption(QStringLiteral("Ayuda"));
    qvBotonAyuda->setMinimumSize(70, 26);
    Navegador = new TNavegadorDatos(this);
    Navegador->setObjectName(QStringLiteral("Navegador"));
    arriba->addWidget(qvBotonAyuda);
    arriba->addWidget(Navegador);
    arriba->addStretch();
    raiz->addLayout(arriba);

    auto* centro = new QHBoxLayout;
    fcDBTreeViewDatos = new QTreeWidget(this);
    fcDBTreeViewDatos->setObjectName(QStringLiteral("fcDBTreeViewDatos"));
    fcDBTreeViewDatos->setHeaderHidden(true);
    fcDBTreeViewDatos->setSelectionBehavior(QAbstractItemView::SelectRows);
    fcDBTreeViewDatos->setRootIsDecorated(true);
    fcDBTreeViewDatos->setMouseTracking(true); // hot tracking
    fcDBTreeViewDatos->setMinimumWidth(300);
    centro->addWidget(fcDBTreeViewDatos);

    PageControlDatos = new QTabWidget(this);
    PageControlDatos->setObjectName(QStringLiteral("PageControlDatos"));
    PageControlDatos->setDocumentMode(true); // flat buttons

    // Stores.
    auto* paginaTiendas = new QWidget;
    paginaTiendas->setObjectName(QStringLiteral("TabSheetTiendas"));
    auto* gt = new QGridLayout(paginaTiendas);
    data::DataSource* dsT = &dt_.dsTiendasHistorico;
    // Only edits the form refers to later are kept in members, e.g. the code edits that get the
    // focus when their page is chosen.
    qvDBEditCodigoTienda = editDatos(paginaTiendas, gt, 0, 0, QStringLiteral("Código"),
                                     "qvDBEditCodigoTienda", dsT, "CODIGOTIENDA");
    qvDBEditNombreTienda = editDatos(paginaTiendas, gt, 1, 0, QStringLiteral("Nombre"),
                                     "qvDBEditNombreTienda", dsT, "NOMBRETIENDA");
    editDatos(paginaTiendas, gt, 2, 0, QStringLiteral("Direccion"), "qvDBEditDireccion", dsT, "DIRECCION");
    editDatos(paginaTiendas, gt, 3, 0, QStringLiteral("Razón Social"), "qvDBEditRazonSocial", dsT,
              "RAZONSOCIAL");
    editDatos(paginaTiendas, gt, 4, 0, QStringLiteral("Localidad"), "qvDBEditLocalidad", dsT, "LOCALIDAD");
    editDatos(paginaTiendas, gt, 5, 0, QStringLiteral("CP"), "qvDBEditCodigoPostal", dsT, "CODIGOPOSTAL");
    editDatos(paginaTiendas, gt, 6, 0, QStringLiteral("Provincia"), "qvDBEditProvincia", dsT, "PROVINCIA");
    editDatos(paginaTiendas, gt, 7, 0, QStringLiteral("País"), "qvDBEditPais", dsT, "PAIS");
    editDatos(paginaTiendas, gt, 8, 0, QStringLiteral("E-mail 1"), "qvDBEditEMail1", dsT, "EMAIL1");
    editDatos(paginaTiendas, gt, 9, 0, QStringLiteral("Pag. Web"), "qvDBEditPaginaWeb", dsT, "PAGINAWEB");
    editDatos(paginaTiendas, gt, 10, 0, QStringLiteral("Teléfonos"), "qvDBEditTelefono1", dsT, "TELEFONO1");
    // The second phone shares row 10 with the first, in column 2, with no caption of its own.
    auto* telefono2 = new TqvDBEdit(paginaTiendas);
    telefono2->setObjectName(QStringLiteral("qvDBEditTelefono2"));
    telefono2->setDataSource(dsT);
    telefono2->setDataField(QStringLiteral("TELEFONO2"));
    gt->addWidget(telefono2, 10, 2);
    editDatos(paginaTiendas, gt, 11, 0, QStringLiteral("Fax"), "qvDBEditFax", dsT, "FAX");
    editDatos(paginaTiendas, gt, 12, 0, QStringLiteral("NIF/CIF"), "qvDBEditNIF", dsT, "NIF");
    gt->setRowStretch(13, 1);
    gt->setColumnStretch(1, 1);
    gt->setColumnStretch(2, 1);
    PageControlDatos->addTab(paginaTiendas, QStringLiteral("Datos de Tiendas"));

    // Tills.
    auto* paginaCajas = new QWidget;
    paginaCajas->setObjectName(QStringLiteral("TabSheetCajas"));
    auto* gc = new QGridLayout(paginaCajas);
    data::DataSource* dsC = &dt_.dsCajasHistorico;
    qvDBEditCodigoCaja = editDatos(paginaCajas, gc, 0, 0, QStringLiteral("Código"), "qvDBEditCodigoCaja", dsC,
                                   "CODIGOCAJA");
    qvDBEditNombreCaja = editDatos(paginaCajas, gc, 1, 0, QStringLiteral("Nombre"), "qvDBEditNombreCaja", dsC,
                                   "NOMBRECAJA");
    // Adding the name edit again moves it to span columns 1 and 2 of row 1, replacing the single
    // cell editDatos gave it.
    gc->addWidget(qvDBEditNombreCaja, 1, 1, 1, 2);
    const struct {
        const char* etiqueta;
        const char* nombre;
        const char* etiquetaNombre;
        QStringList sql;
    } lookups[] = {
        {"Almacén", "qvDBEditLookupAlmacenCajas", "LabelNombreAlmacenCajas", SentenciaBuscarAlmacenes()},
        {"Moneda", "qvDBEditLookupMonedaCajas", "LabelNombreMonedaCajas", SentenciaBuscarMonedas()},
        {"Tarifa", "qvDBEditLookupTarifaCajas", "LabelNombreTarifaCajas", SentenciaBuscarTarifasVenta()},
        {"Cliente defecto", "qvDBEditLookupClienteDefectoCajas", "LabelNombreClienteDefectoCajas",
         SentenciaBuscarClientes()},
        {"Cliente ocasional", "qvDBEditLookupClienteOcasionalCajas", "LabelNombreClienteOcasionalCajas",
         SentenciaBuscarClientes()},
    };
    // These pointer arrays let the loop store each new widget in its member, in the order of
    // lookups and of kMaestros.
    TqvDBEditLookup** edits[] = {&qvDBEditLookupAlmacenCajas, &qvDBEditLookupMonedaCajas,
                                 &qvDBEditLookupTarifaCajas, &qvDBEditLookupClienteDefectoCajas,
                                 &qvDBEditLookupClienteOcasionalCajas};
    QLabel** nombres[] = {&LabelNombreAlmacenCajas, &LabelNombreMonedaCajas, &LabelNombreTarifaCajas,
                          &LabelNombreClienteDefectoCajas, &LabelNombreClienteOcasionalCajas};
    // The five lookups take grid rows 2 to 6: caption, lookup edit, then the master's name label.
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QString::fromUtf8(lookups[i].etiqueta), paginaCajas);
        auto* e = new TqvDBEditLookup(paginaCajas);
        e->setObjectName(QLatin1String(lookups[i].nombre));
        // Lookups search through the history connection's transaction, the same one
        // MostrarNombresCaja uses.
        e->setDataBase(&sitio_.Conexiones.IBTransactionV7SQL);
        e->setSQL(lookups[i].sql);
        e->setFormatoCampos({QStringLiteral("CODIGO@6@Código"), QStringLiteral("NOMBRE@35@Nombre")});
        // Bound to the tills only to follow them: the confirmation writes the id itself.
        e->setDataSource(dsC);
        e->setEtiqueta1(l);
        e->setFixedWidth(100);
        auto* n = new QLabel(paginaCajas);
        n->setObjectName(QLatin1String(lookups[i].etiquetaNombre));
        gc->addWidget(l, 2 + i, 0);
        gc->addWidget(e, 2 + i, 1);
        gc->addWidget(n, 2 + i, 2);
        *edits[i] = e;
        *nombres[i] = n;
        // Every lookup's confirmation goes to one slot, which tells them apart by the sender.
        connect(e, &TCustomQvDBEditLookup::OnConfirmarCambios, this,
                &TFormMantenimientoHistorico::LookupConfirmarCambios);
    }
    gc->setRowStretch(7, 1);
    gc->setColumnStretch(2, 1);
    PageControlDatos->addTab(paginaCajas, QStringLiteral("Datos de Cajas"));

    // Series.
    auto* paginaSeries = new QWidget;
    paginaSeries->setObjectName(QStringLiteral("TabSheetSeries"));
    auto* vs = new QVBoxLayout(paginaSeries);
    data::DataSource* dsS = &dt_.dsSeriesHistorico;
    RadioGroupTipo = new TqvDBRadioGroup(paginaSeries);
    RadioGroupTipo->setObjectName(QStringLiteral("RadioGroupTipo"));
    RadioGroupTipo->setTitle(QStringLiteral("Tipo"));
    RadioGroupTipo->setItems({QStringLiteral("Oficial"), QStringLiteral(" Proforma")});
    // Values pair with the items by position: "Oficial" stores "1" and " Proforma" stores "0" in
    // OFICIALSN.
    RadioGroupTipo->setValues({QStringLiteral("1"), QStringLiteral("0")});
    RadioGroupTipo->setDataSource(dsS);
    RadioGroupTipo->setDataField(QStringLiteral("OFICIALSN"));
    {
        // Two columns: the items side by side.
        auto* viejo = RadioGroupTipo->layout();
        QList<QWidget*> botones;
        // Only the radio buttons' widgets are collected; any other layout items are dropped with
        // the old layout.
        for (int i = 0; i < viejo->count(); ++i)
            if (QWidget* w = viejo->itemAt(i)->widget())
                botones << w;
        const QMargins m = viejo->contentsMargins();
        // Deleting a layout leaves its widgets as children of the group, and the group takes a new
        // layout only once the old one is gone.
        delete viejo;
        auto* h = new QHBoxLayout(RadioGroupTipo);
        h->setContentsMargins(m);
        for (QWidget* w : botones)
            h->addWidget(w);
    }
    vs->addWidget(RadioGroupTipo);
    auto* grupoSerie = new TqvGroupBox(QStringLiteral(" Serie Tickets "), paginaSeries);
    grupoSerie->setObjectName(QStringLiteral("GroupBoxSerie"));
    auto* gs = new QGridLayout(grupoSerie);
    // The top margin leaves room for the group's title.
    gs->setContentsMargins(10, 20, 10, 8);
    qvDBEditCodigoSerie = editDatos(grupoSerie, gs, 0, 0, QStringLiteral("Código"), "qvDBEditCodigoSerie",
                                    dsS, "CODIGOSERIE");
    qvDBEditNombreSerie = editDatos(grupoSerie, gs, 1, 0, QStringLiteral("Nombre"), "qvDBEditNombreSerie",
                                    dsS, "NOMBRESERIE");
    qvDBEditNumeroSerie = editDatos(grupoSerie, gs, 2, 0, QStringLiteral("Nº Ticket"), "qvDBEditNumeroSerie",
                                    dsS, "NUMERO");
    vs->addWidget(grupoSerie);
    vs->addStretch();
    PageControlDatos->addTab(paginaSeries, QStringLiteral("Series de Tickets"));
    centro->addWidget(PageControlDatos, 1);
    raiz->addLayout(centro, 1);

    auto* pie = new QHBoxLayout;
    pie->addStretch();
    BitBtnSalir = new QPushButton(QStringLiteral("&Salir"), this);
    BitBtnSalir->setObjectName(QStringLiteral("BitBtnSalir"));
    BitBtnSalir->setAutoDefault(false);
    BitBtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setDefault(true);
    pie->addWidget(BitBtnSalir);
    pie->addWidget(BitBtnAceptar);
    raiz->addLayout(pie);
    resize(820, 520);

    // The navigator starts on the stores, matching page 0 which FormShow selects.
    Navegador->setDataSource(&dt_.dsTiendasHistorico);
    // This source over the tills dataset backs no edit; it is used only for its signals, which
    // drive the lookups' read-only state and the master names below.
    dsCajasOculto.setDataSet(&dt_.tCajasHistorico);

    // Both buttons end in done(), so either way the pending changes are asked about first.
    connect(BitBtnSalir, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(qvBotonAyuda, &TqvBoton::clicked, this, &TFormMantenimientoHistorico::qvBotonAyudaClick);
    // A node acts on the mouse press, not on release or selection.
    connect(fcDBTreeViewDatos, &QTreeWidget::itemPressed, this,
            [this](QTreeWidgetItem* n) { fcDBTreeViewDatosMouseDown(n); });
    connect(fcDBTreeViewDatos, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* n) { fcDBTreeViewDatosDblClick(n); });
    connect(PageControlDatos, &QTabWidget::currentChanged, this,
            &TFormMantenimientoHistorico::PageControlDatosChange);
    connect(&dsCajasOculto, &data::DataSource::stateChanged, this,
            &TFormMantenimientoHistorico::dsCajasOcultoStateChange);
    connect(qvDBEditCodigoCaja, &QLineEdit::textChanged, this,
            &TFormMantenimientoHistorico::qvDBEditCodigoCajaChange);
    // Another till with the same code text changes no text: follow the row too.
    connect(&dsCajasOculto, &data::DataSource::recordChanged, this,
            &TFormMantenimientoHistorico::qvDBEditCodigoCajaChange);
    connect(&dsCajasOculto, &data::DataSource::dataChanged, this,
            &TFormMantenimientoHistorico::qvDBEditCodigoCajaChange);
    // Each data, state or record change of the three sources asks for a rebuild; programarArbol
    // folds a burst of them into one.
    for (data::DataSource* ds : {&dt_.dsTiendasHistorico, &dt_.dsCajasHistorico, &dt_.dsSeriesHistorico}) {
        connect(ds, &data::DataSource::dataChanged, this, &TFormMantenimientoHistorico::programarArbol);
        connect(ds, &data::DataSource::stateChanged, this, &TFormMantenimientoHistorico::programarArbol);
        connect(ds, &data::DataSource::recordChanged, this, &TFormMantenimientoHistorico::programarArbol);
    }
    // Run once here so the lookups start read-only or editable to match the tills' state when the
    // dialog opens.
    dsCajasOcultoStateChange();
}

TFormMantenimientoHistorico::~TFormMantenimientoHistorico() = default;

// --- showing --------------------------------------------------------------------------------

void TFormMantenimientoHistorico::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only the first show sets the page, fills the tree and centres the dialog on the screen's
    // available area; a later show keeps where it was.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
}

void TFormMantenimientoHistorico::FormShow()
{
    PageControlDatos->setCurrentIndex(0);
    // The caption goes only when the help glyph could be set, so the button is never left blank.
    if (PonerGlifoAyuda(qvBotonAyuda))
        qvBotonAyuda->setCaption(QString());
    RellenarArbol();
    qvDBEditCodigoCajaChange();
}

void TFormMantenimientoHistorico::keyPressEvent(QKeyEvent* e)
{
    // F1 opens this dialog's help; every other key, Esc included, takes the default path, which
    // ends in done() and so still asks about pending changes.
    if (e->key() == Qt::Key_F1) {
        qvBotonAyudaClick();
        return;
    }
    QDialog::keyPressEvent(e); // Esc closes
}

bool TFormMantenimientoHistorico::GuardarCambiosPendientes()
{
    // What is typed in the edit with the focus is not in the record yet.
    if (auto* edit = qobject_cast<TqvDBEdit*>(QApplication::focusWidget()))
        edit->actualizarRegistro();
    // Series, then tills, then stores: children before parents, asking once per dataset in edit;
    // Cancel, a closed box or a failed post returns false at once, leaving the later datasets
    // unasked and the dialog open.
    for (data::DataSet* ds : {&dt_.tSeriesHistorico, &dt_.tCajasHistorico, &dt_.tTiendasHistorico}) {
        if (!ds->active() || !ds->editing())
            continue;
        switch (MensajeDlg(QStringLiteral("¿Guardar los cambios?"), mtConfirmation, mbYesNoCancel)) {
        case mrYes:
            try {
                ds->post();
            } catch (const std::exception& e) {
                MostrarErrorBD(e);
                return false;
            }
            break;
        case mrNo:
            ds->cancel();
            break;
        default:
            return false;
        }
    }
    return true;
}

void TFormMantenimientoHistorico::done(int resultado)
{
    // Aceptar, Salir and Esc all reach done(); the dialog closes only when every pending change
    // was posted or dropped.
    if (GuardarCambiosPendientes())
        QDialog::done(resultado);
}

void TFormMantenimientoHistorico::qvBotonAyudaClick()
{
    MostrarAyuda(QStringLiteral("mantenimientodehist.rico.htm"));
}

// --- tree -----------------------------------------------------------------------------------

void TFormMantenimientoHistorico::programarArbol()
{
    // No second timer while one is pending, and changes signalled during a rebuild schedule
    // nothing.
    if (arbolPendiente_ || rellenando_)
        return;
    arbolPendiente_ = true;
    // A zero-delay single shot runs once the current event is done, so many changes of one step
    // give one rebuild; bound to this, it never runs after the dialog is destroyed.
    QTimer::singleShot(0, this, [this] {
        arbolPendiente_ = false;
        RellenarArbol();
    });
}

void TFormMantenimientoHistorico::RellenarArbol()
{
    // Set for the whole rebuild so signals raised meanwhile are ignored by programarArbol.
    rellenando_ = true;
    fcDBTreeViewDatos->clear();
    const data::DataSet& tiendas = dt_.tTiendasHistorico;
    const data::DataSet& cajas = dt_.tCajasHistorico;
    const data::DataSet& series = dt_.tSeriesHistorico;
    const QIcon iconos[] = {style()->standardIcon(QStyle::SP_DirHomeIcon),
                            style()->standardIcon(QStyle::SP_ComputerIcon),
                            style()->standardIcon(QStyle::SP_FileIcon)};
    // The rows shown under a store or till are those of the open tills or series.
    if (cajas.active())
        tiendaCajas_ = dt_.tCajasHistorico.param(QStringLiteral("ParTIENDA")).toLongLong();
    // cajaSeries_ is the till whose series are open; when a dataset is closed its id keeps the
    // value of the last rebuild.
    if (series.active())
        cajaSeries_ = dt_.tSeriesHistorico.param(QStringLiteral("ParCaja")).toLongLong();
    const auto nodo = [&](QTreeWidgetItem* n, int nivel, int fila, const QString& texto) {
        n->setText(0, texto);
        n->setToolTip(0, texto);
        n->setData(0, kNivel, nivel);
        n->setData(0, kFila, fila);
        n->setIcon(0, iconos[nivel]);
    };
    // A record being added shows as a node of its own, after the rows, never over another one.
    constexpr int kNueva = -2;
    // True only for an open dataset in Insert state; such a record has no row, so it is read
    // through campo and tagged kNueva.
    const auto nuevo = [&](const data::DataSet& ds) {
        return ds.active() && ds.state() == data::DataSetState::Insert;
    };
    // campo reads the current record's field, since the record being added has no row for textoEn.
    const auto campo = [](const data::DataSet& ds, const char* c) {
        const data::Field* f = ds.findField(QLatin1String(c));
        return f ? f->value().toString() : QString();
    };
    const auto textoTienda = [](const QString& nombre, const QString& codigo) {
        return QStringLiteral("Tienda: %1 %2").arg(nombre, codigo);
    };
    if (tiendas.active()) {
        // Each store is a top node; only the store whose IDTIENDAS equals tiendaCajas_ gets till
        // children, e.g. tills opened for store 7 appear only under the store with IDTIENDAS 7,
        // and likewise series only under the till matching cajaSeries_.
        for (int t = 0; t < tiendas.recordCount(); ++t) {
            auto* nt = new QTreeWidgetItem(fcDBTreeViewDatos);
            nodo(nt, 0, t,
                 textoTienda(textoEn(tiendas, t, "NOMBRETIENDA"), textoEn(tiendas, t, "CODIGOTIENDA")));
            if (!cajas.active() || valorEn(tiendas, t, "IDTIENDAS").toLongLong() != tiendaCajas_)
                continue;
            for (int c = 0; c < cajas.recordCount(); ++c) {
                auto* nc = new QTreeWidgetItem(nt);
                nodo(nc, 1, c, QStringLiteral("Caja: %1").arg(textoEn(cajas, c, "NOMBRECAJA")));
                if (!series.active() || valorEn(cajas, c, "IDCAJAS").toLongLong() != cajaSeries_)
                    continue;
                for (int s = 0; s < series.recordCount(); ++s)
                    nodo(new QTreeWidgetItem(nc), 2, s,
                         QStringLiteral("Ticket Serie: %1 (%2)")
                             .arg(textoEn(series, s, "NOMBRESERIE"), textoEn(series, s, "NUMERO")));
                // The series being added goes last under the till whose series are open.
                if (nuevo(series))
                    nodo(new QTreeWidgetItem(nc), 2, kNueva,
                         QStringLiteral("Ticket Serie: %1 (%2)")
                             .arg(campo(series, "NOMBRESERIE"), campo(series, "NUMERO")));
                nc->setExpanded(true);
            }
            // The till being added goes last under the store whose tills are open.
            if (nuevo(cajas))
                nodo(new QTreeWidgetItem(nt), 1, kNueva,
                     QStringLiteral("Caja: %1").arg(campo(cajas, "NOMBRECAJA")));
            nt->setExpanded(true);
        }
        // The store being added goes after all stores, as a top node.
        if (nuevo(tiendas))
            nodo(new QTreeWidgetItem(fcDBTreeViewDatos), 0, kNueva,
                 textoTienda(campo(tiendas, "NOMBRETIENDA"), campo(tiendas, "CODIGOTIENDA")));
    }
    // The node of the navigator's current row is the current one.
    const data::DataSource* fuente = Navegador->DataSource();
    // The navigator's source picks the level to select: series 2, tills 1, anything else 0.
    const int nivel = fuente == &dt_.dsSeriesHistorico ? 2 : fuente == &dt_.dsCajasHistorico ? 1 : 0;
    const data::DataSet* ds[] = {&tiendas, &cajas, &series};
    // The current node is the level's kNueva node while it inserts, else its current row; when no
    // node matches, none is made current.
    if (QTreeWidgetItem* actual = nodoDe(nivel, nuevo(*ds[nivel]) ? kNueva : ds[nivel]->currentRow()))
        fcDBTreeViewDatos->setCurrentItem(actual);
    rellenando_ = false;
}

QTreeWidgetItem* TFormMantenimientoHistorico::nodoDe(int nivel, int fila) const
{
    // A preorder walk over every node, returning the first one with that level and row.
    for (QTreeWidgetItemIterator it(fcDBTreeViewDatos); *it; ++it)
        if ((*it)->data(0, kNivel).toInt() == nivel && (*it)->data(0, kFila).toInt() == fila)
            return *it;
    return nullptr;
}

void TFormMantenimientoHistorico::fcDBTreeViewDatosMouseDown(QTreeWidgetItem* nodo)
{
    if (!nodo)
        return;
    const int nivel = nodo->data(0, kNivel).toInt();
    const int fila = nodo->data(0, kFila).toInt();
    if (fila < 0)
        return; // the record being added: it is the current one already
    QTreeWidgetItem* padre = nodo->parent();
    QTreeWidgetItem* abuelo = padre ? padre->parent() : nullptr;
    try {
        // A pressed node that already has children opens, so its next level shows.
        if (nodo->childCount() > 0)
            nodo->setExpanded(true);
        // The dataset of each level goes to the row of its node on the way down.
        if (nivel == 0)
            dt_.tTiendasHistorico.setRecNo(fila + 1);
        if (nivel == 1 && padre)
            dt_.tTiendasHistorico.setRecNo(padre->data(0, kFila).toInt() + 1);
        if (nivel == 1)
            dt_.tCajasHistorico.setRecNo(fila + 1);
        if (nivel == 2 && padre && abuelo) {
            dt_.tTiendasHistorico.setRecNo(abuelo->data(0, kFila).toInt() + 1);
            dt_.tCajasHistorico.setRecNo(padre->data(0, kFila).toInt() + 1);
        }
        if (nivel == 2)
            dt_.tSeriesHistorico.setRecNo(fila + 1);
        // The page index equals the level; a change of page also reaches PageControlDatosChange,
        // and the switch below sets the navigator either way.
        PageControlDatos->setCurrentIndex(nivel);
        switch (nivel) {
        case 0: {
            const qint64 id = dt_.tTiendasHistorico.fieldByName(QStringLiteral("IDTIENDAS"))->asInteger();
            // The store's tills are opened, and they appear under it at the next rebuild.
            dt_.AbrirCajasTienda(int(id));
            Navegador->setDataSource(&dt_.dsTiendasHistorico);
            break;
        }
        case 1: {
            const qint64 id = dt_.tCajasHistorico.fieldByName(QStringLiteral("IDCAJAS"))->asInteger();
            // The till's series are opened, and they appear under it at the next rebuild.
            dt_.AbrirSeriesCaja(int(id));
            Navegador->setDataSource(&dt_.dsCajasHistorico);
            break;
        }
        default:
            Navegador->setDataSource(&dt_.dsSeriesHistorico);
            break;
        }
    } catch (const std::exception& e) {
        // A failure to place or open a dataset shows as a warning, and the tree is still rebuilt.
        MostrarMensajeDlg(TextoError(e), mtWarning, mbOK);
    }
    // Always scheduled, so the tree picks up the children just opened.
    programarArbol();
}

void TFormMantenimientoHistorico::fcDBTreeViewDatosDblClick(QTreeWidgetItem* nodo)
{
    if (nodo)
        nodo->setIcon(0, nodo->icon(0)); // the image stays the one of its level
}

// The page order matches the levels; any other index changes nothing.
void TFormMantenimientoHistorico::PageControlDatosChange(int pagina)
{
    switch (pagina) {
    case 0:
        qvDBEditCodigoTienda->setFocus();
        Navegador->setDataSource(&dt_.dsTiendasHistorico);
        break;
    case 1:
        qvDBEditCodigoCaja->setFocus();
        Navegador->setDataSource(&dt_.dsCajasHistorico);
        break;
    case 2:
        qvDBEditCodigoSerie->setFocus();
        Navegador->setDataSource(&dt_.dsSeriesHistorico);
        break;
    default:
        break;
    }
}

// --- tills and their masters ----------------------------------------------------------------

bool TFormMantenimientoHistorico::editandoCaja() const
{
    return dt_.tCajasHistorico.editing();
}

void TFormMantenimientoHistorico::lookupsSoloLectura(bool soloLectura)
{
    for (TqvDBEditLookup* e :
         {qvDBEditLookupAlmacenCajas, qvDBEditLookupMonedaCajas, qvDBEditLookupTarifaCajas,
          qvDBEditLookupClienteDefectoCajas, qvDBEditLookupClienteOcasionalCajas})
        e->setReadOnly(soloLectura);
}

void TFormMantenimientoHistorico::dsCajasOcultoStateChange()
{
    // The lookups take a pick only while the till is in edit.
    lookupsSoloLectura(!editandoCaja());
    // A new till has none of the masters yet: the previous till's must not stay shown.
    if (dt_.tCajasHistorico.state() == data::DataSetState::Insert)
        MostrarNombresCaja(QString(), QString(), QString(), QString(), QString());
}

void TFormMantenimientoHistorico::qvDBEditCodigoCajaChange()
{
    const data::DataSet& cajas = dt_.tCajasHistorico;
    // While a till is added its master texts stay as dsCajasOcultoStateChange emptied them.
    if (!cajas.active() || cajas.state() == data::DataSetState::Insert)
        return;
    const auto id = [&](const char* campo) {
        // An empty dataset or a missing field gives empty ids, so all five masters are cleared.
        const data::Field* f = cajas.isEmpty() ? nullptr : cajas.findField(QLatin1String(campo));
        return f ? f->asString() : QString();
    };
    // The arguments follow this function's order, occasional customer before default and rate
    // last; MostrarNombresCaja puts them back in kMaestros order.
    MostrarNombresCaja(id("ALMACEN"), id("MONEDA"), id("CLIENTEOCASIONAL"), id("CLIENTEDEFECTO"),
                       id("TARIFAVENTAS"));
}

void TFormMantenimientoHistorico::MostrarNombresCaja(const QString& idAlmacen, const QString& idMoneda,
                                                     const QString& idClienteOcasional,
                                                     const QString& idClienteDefecto, const QString& idTarifa)
{
    TqvDBEditLookup* edits[] = {qvDBEditLookupAlmacenCajas, qvDBEditLookupMonedaCajas,
                                qvDBEditLookupTarifaCajas, qvDBEditLookupClienteDefectoCajas,
                                qvDBEditLookupClienteOcasionalCajas};
    QLabel* etiquetas[] = {LabelNombreAlmacenCajas, LabelNombreMonedaCajas, LabelNombreTarifaCajas,
                           LabelNombreClienteDefectoCajas, LabelNombreClienteOcasionalCajas};
    // Rearranged so index i matches edits, etiquetas and kMaestros.
    const QString ids[] = {idAlmacen, idMoneda, idTarifa, idClienteDefecto, idClienteOcasional};
    try {
        std::unique_ptr<fb::Statement> q;
        for (int i = 0; i < 5; ++i) {
            QString codigo, nombre;
            bool ok = false;
            // A non-numeric or empty id fails the conversion, so no query runs; without a
            // connection none runs either, and the texts are emptied.
            const qint64 id = ids[i].toLongLong(&ok);
            // An empty id has no master: its texts are emptied, never left from another till.
            if (ok && sitio_.Conexiones.IBDBVorlan7SQL.connected()) {
                q = std::make_unique<fb::Statement>(sitio_.Conexiones.IBTransactionV7SQL);
                q->prepare(SentenciaCodigoNombreMaestro(QLatin1String(kMaestros[i].tabla),
                                                        QLatin1String(kMaestros[i].id)));
                q->setInt(QStringLiteral("ParId"), id);
                q->execute();
                // No row for the id leaves code and name empty.
                if (q->fetch()) {
                    codigo = q->value(0).toString();
                    nombre = q->value(1).toString();
                    q->closeCursor();
                }
            }
            edits[i]->setText(codigo);
            etiquetas[i]->setText(nombre);
        }
    } catch (const std::exception& e) {
        MostrarErrorBD(e);
    }
    // The read-only state is set again after the texts change, following the till's state.
    lookupsSoloLectura(!editandoCaja());
}

void TFormMantenimientoHistorico::LookupConfirmarCambios(TCustomQvDBEditLookup* sender)
{
    // Only a till being edited takes the pick.
    if (!editandoCaja())
        return;
    TqvDBEditLookup* edits[] = {qvDBEditLookupAlmacenCajas, qvDBEditLookupMonedaCajas,
                                qvDBEditLookupTarifaCajas, qvDBEditLookupClienteDefectoCajas,
                                qvDBEditLookupClienteOcasionalCajas};
    QLabel* etiquetas[] = {LabelNombreAlmacenCajas, LabelNombreMonedaCajas, LabelNombreTarifaCajas,
                           LabelNombreClienteDefectoCajas, LabelNombreClienteOcasionalCajas};
    // The sender is matched against each edit to get its index into kMaestros and the name labels.
    for (int i = 0; i < 5; ++i) {
        if (edits[i] != sender)
            continue;
        try {
            const TqvRxMemoryData* r = sender->DataSetResultado();
            // The pick's id goes into the till's field for that master; e.g. a pick on the rate
            // lookup (index 2) copies IDTARIFAS into TARIFAVENTAS.
            dt_.tCajasHistorico.fieldByName(QLatin1String(kMaestros[i].campoCaja))
                ->setValue(r->fieldByName(QLatin1String(kMaestros[i].id))->value());
            // Only the name label is set here; the code text stays as the lookup shows it.
            etiquetas[i]->setText(r->fieldByName(QStringLiteral("NOMBRE"))->asString());
        } catch (const std::exception& e) {
            MostrarErrorBD(e);
        }
    }
}

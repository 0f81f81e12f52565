/*
 * Builds and runs the article search window. The constructor builds a title strip with the search
 * kinds, other searches, families and commands, a left panel with an activity/group tree and
 * warehouse and rate selectors, the grid, and menus for sorting, row height and saving the chosen
 * columns to user preferences. Inicializar runs before showing: it copies the inputs, requires two
 * titled columns, binds the three datasets to the caller's database and analyses the SQL. The
 * first showEvent picks the document type, runs the first search, fills the panels and reads the
 * layout and settings from kFicheroBusquedasScan, which done() writes back. Each search rebuilds
 * the statement from analisis_ and the options kept in ultimas_, while the selectors change
 * ParAlmacen, ParCodigoTarifa or NombreFiltro and search again.
 */
#include "components/search/qvScanArticulos.h"
#include "components/search/qvScanComun.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBGrid.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "components/datasets/qvIBDataSet.h"
#include "components/search/AyudaRapidaScan.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The section of the settings file that holds this window's panel sizes, row height and sort.
const QString kSeccionScan = QStringLiteral("qvScanArticulos");
const QColor kGrisHint(183, 183, 183);
const QColor kAzul(0, 128, 192);
const QColor kFondo(224, 224, 224);

// One entry of the other-searches combo; Inicializar fills the combo in this table's order, so a
// combo index is an index into kOtras.
struct OtraEntrada {
    const char* texto;
    int modo;            // search kind
    const char* columna; // kind 1: the column ("@" stands for the ARTICULOS alias)
};
// Entries 0 to 2 are the "all", code and name kinds. From entry 3 on, each searches one fixed
// column, with "@" replaced by the articles alias.
const OtraEntrada kOtras[] = {
    {"Todo", 2, ""},
    {"Código", 0, ""},
    {"Nombre", 1, ""},
    {"Nombre Largo", 1, "@.NOMBRELARGO"},
    {"EAN", 1, "@.CODIGOEAN"},
    {"Observaciones", 1, "@.OBSERVACIONES"},
    {"Ref. Proveedor", 1, "@.REFERENCIAPROVEEDOR"},
    {"Part Number", 1, "@.PARTNUMBER"},
    {"Cód. Familia", 1, "FA.CODIGO"},
    {"Familia", 1, "FA.NOMBRE"},
    {"Cód. Marca", 1, "MARCA.CODIGO"},
    {"Marca", 1, "MARCA.NOMBRE"},
    {"Cód. Gama", 1, "GAMA.CODIGO"},
    {"Gama", 1, "GAMA.NOMBRE"},
    {"Cód. Fabricante", 1, "FABRIC.CODIGO"},
    {"Fabricante", 1, "FABRIC.NOMBRE"},
    {"Cód. Prov. Habitual", 1, "PVH.CODIGO"},
    {"Prov. Habitual", 1, "PVH.NOMBRE"},
};

// Makes the grey header shown above the warehouse and rate selectors.
QLabel* cabecera(const QString& texto)
{
    auto* l = new QLabel(texto);
    l->setMinimumHeight(22);
    l->setStyleSheet(
        QStringLiteral("background: rgb(128, 128, 128); color: white; font: bold 9pt \"Tahoma\";"));
    return l;
}

} // namespace

TqvScanArticulo::TqvScanArticulo(QWidget* parent) : TqvScanBase(parent)
{
    datosSinPrefijo_ = true;
    setObjectName(QStringLiteral("qvScanArticulo"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowStaysOnTopHint);
    resize(1153, 702);

    qvQueryScan->setBufferChunks(100);
    // One helper query, shared by the tree, family, warehouse and rate loaders; each loader closes
    // it before setting new text.
    qConsultas = new TqvIBQuery(this);
    qConsultas->setObjectName(QStringLiteral("qConsultas"));
    tPreferenciasUsuarios = new TqvIBDataSet(this);
    tPreferenciasUsuarios->setObjectName(QStringLiteral("tPreferenciasUsuarios"));

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->setSizeConstraint(QLayout::SetNoConstraint);

    // Title strip: search kinds, search box, other searches, family and the commands.
    auto* arriba = new QFrame;
    arriba->setObjectName(QStringLiteral("PanelTitulo"));
    arriba->setAutoFillBackground(true);
    QPalette pp = arriba->palette();
    pp.setColor(QPalette::Window, kFondo);
    arriba->setPalette(pp);
    // The strip's children use fixed geometry down to y 68 (the check boxes at 48 plus 20), so its
    // height is fixed to hold them.
    arriba->setFixedHeight(76);
    // Buttons sit at the given x on 52-pixel steps for 50-wide buttons; each label is 4 pixels in
    // and lets clicks through to its button.
    auto boton = [arriba](const QString& nombre, TqvBoton*& b, QLabel*& l, const QString& texto, int x,
                          const QString& hint) {
        b = new TqvBoton(arriba);
        b->setObjectName(nombre);
        b->setFlat(true);
        b->setGeometry(x, 6, 50, 42);
        b->setToolTip(hint);
        l = new QLabel(texto, arriba);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setGeometry(x + 4, 9, 46, 36);
    };
    boton(QStringLiteral("BotonF2"), BotonF2, LabelF2, QStringLiteral("   F2\r\nCódigo"), 6,
          QStringLiteral("Scan por Código de Artículo"));
    boton(QStringLiteral("BotonF4"), BotonF4, LabelF4, QStringLiteral("   F4\r\nNombre"), 58,
          QStringLiteral("Scan por Nombre de Artículo"));
    boton(QStringLiteral("BotonF5"), BotonF5, LabelF5, QStringLiteral("  F5\r\nScan"), 110,
          QStringLiteral("Scan por cualquier Campo ....."));

    wwIncrementalSearchScan = new QLineEdit(arriba);
    wwIncrementalSearchScan->setObjectName(QStringLiteral("wwIncrementalSearchScan"));
    wwIncrementalSearchScan->setGeometry(170, 12, 300, 28);
    wwIncrementalSearchScan->setToolTip(QStringLiteral("Anote texto a Buscar y F2-F4-F5 o INTRO"));
    wwIncrementalSearchScan->setPlaceholderText(QStringLiteral("Texto a Buscar   (F2, F4, F5)"));
    QPalette pb = wwIncrementalSearchScan->palette();
    pb.setColor(QPalette::PlaceholderText, kGrisHint);
    pb.setColor(QPalette::Text, kAzul);
    wwIncrementalSearchScan->setPalette(pb);
    // Sets italic for the empty box; the textChanged connection keeps the style in step after
    // that.
    estiloBuscador();

    LabelOtrasBusquedas = new QLabel(QStringLiteral("Otras Búsquedas por Scan"), arriba);
    LabelOtrasBusquedas->setObjectName(QStringLiteral("LabelOtrasBusquedas"));
    LabelOtrasBusquedas->setGeometry(484, 4, 170, 16);
    ComboBoxOtrasBusquedas = new QComboBox(arriba);
    ComboBoxOtrasBusquedas->setObjectName(QStringLiteral("ComboBoxOtrasBusquedas"));
    ComboBoxOtrasBusquedas->setGeometry(484, 20, 170, 24);
    ComboBoxFamilia = new QComboBox(arriba);
    ComboBoxFamilia->setObjectName(QStringLiteral("ComboBoxFamilia"));
    ComboBoxFamilia->setGeometry(666, 20, 210, 24);
    // The placeholder shows while no item is current; estiloFamilia greys it and sets index -1
    // when needed.
    ComboBoxFamilia->setPlaceholderText(QStringLiteral("Familias"));
    estiloFamilia(false);
    CheckBoxDescatalogados = new QCheckBox(QStringLiteral("  Ver Descatalogados"), arriba);
    CheckBoxDescatalogados->setObjectName(QStringLiteral("CheckBoxDescatalogados"));
    CheckBoxDescatalogados->setGeometry(170, 48, 170, 20);
    CheckBoxAutoscan = new QCheckBox(QStringLiteral("Desactivar autoscan"), arriba);
    CheckBoxAutoscan->setObjectName(QStringLiteral("CheckBoxAutoscan"));
    CheckBoxAutoscan->setGeometry(350, 48, 150, 20);
    CheckBoxAutoscan->hide();
    BotonColumnas = new TqvBoton(arriba);
    BotonColumnas->setObjectName(QStringLiteral("BotonColumnas"));
    BotonColumnas->setCaption(QStringLiteral("  Columnas"));
    BotonColumnas->setGeometry(890, 8, 110, 26);
    BotonAyuda = new TqvBoton(arriba);
    BotonAyuda->setObjectName(QStringLiteral("BotonAyuda"));
    BotonAyuda->setCaption(QStringLiteral(" Ayuda Búsqueda Avanzada"));
    BotonAyuda->setGeometry(890, 40, 200, 26);
    BotonOpciones = new QPushButton(QStringLiteral("+ Opciones"), arriba);
    BotonOpciones->setObjectName(QStringLiteral("BotonOpciones"));
    BotonOpciones->setGeometry(1010, 8, 100, 26);
    raiz->addWidget(arriba);

    // Left panel (tree, warehouses, rates) beside the grid.
    SplitterIzquierda = new QSplitter(Qt::Horizontal);
    SplitterIzquierda->setObjectName(QStringLiteral("SplitterIzquierda"));
    SplitterIzquierda->setChildrenCollapsible(false);
    PanelFondoIzquierda = new QWidget;
    PanelFondoIzquierda->setObjectName(QStringLiteral("PanelFondoIzquierda"));
    auto* li = new QVBoxLayout(PanelFondoIzquierda);
    li->setContentsMargins(0, 0, 0, 0);
    SplitterActFamilia = new QSplitter(Qt::Vertical);
    SplitterActFamilia->setObjectName(QStringLiteral("SplitterActFamilia"));
    SplitterActFamilia->setChildrenCollapsible(false);
    li->addWidget(SplitterActFamilia);

    PanelFondoActFamilia = new QWidget;
    PanelFondoActFamilia->setObjectName(QStringLiteral("PanelFondoActFamilia"));
    auto* la = new QVBoxLayout(PanelFondoActFamilia);
    la->setContentsMargins(0, 0, 0, 0);
    la->setSpacing(0);
    auto* cabezaArbol = new QWidget;
    cabezaArbol->setFixedHeight(36);
    cabezaArbol->setAutoFillBackground(true);
    cabezaArbol->setPalette(pp);
    TabControlaActGrp = new QTabBar(cabezaArbol);
    TabControlaActGrp->setObjectName(QStringLiteral("TabControlaActGrp"));
    TabControlaActGrp->addTab(QStringLiteral("      Actividad      "));
    TabControlaActGrp->addTab(QStringLiteral("        Grupo         "));
    TabControlaActGrp->setGeometry(30, 6, 260, 30);
    // The two images share one place, and one is hidden at any time. eventFilter swaps them on a
    // mouse release and expands or collapses the tree.
    ImageDesplegar = new QLabel(QStringLiteral("[+]"), cabezaArbol);
    ImageDesplegar->setObjectName(QStringLiteral("ImageDesplegar"));
    ImageDesplegar->setToolTip(QStringLiteral("Desplegar"));
    ImageDesplegar->setGeometry(8, 11, 20, 16);
    ImagePlegar = new QLabel(QStringLiteral("[-]"), cabezaArbol);
    ImagePlegar->setObjectName(QStringLiteral("ImagePlegar"));
    ImagePlegar->setToolTip(QStringLiteral("Plegar"));
    ImagePlegar->setGeometry(8, 11, 20, 16);
    ImagePlegar->hide();
    ImageDesplegar->installEventFilter(this);
    ImagePlegar->installEventFilter(this);
    la->addWidget(cabezaArbol);
    HTMLTreeListBalance = new QTreeWidget;
    HTMLTreeListBalance->setObjectName(QStringLiteral("HTMLTreeListBalance"));
    HTMLTreeListBalance->setHeaderHidden(true);
    HTMLTreeListBalance->setEditTriggers(QAbstractItemView::NoEditTriggers);
    la->addWidget(HTMLTreeListBalance, 1);
    SplitterActFamilia->addWidget(PanelFondoActFamilia);

    auto* abajoIzq = new QWidget;
    auto* lt = new QVBoxLayout(abajoIzq);
    lt->setContentsMargins(0, 0, 0, 0);
    PanelAlmacenes = new QWidget;
    PanelAlmacenes->setObjectName(QStringLiteral("PanelAlmacenes"));
    auto* lal = new QVBoxLayout(PanelAlmacenes);
    lal->setContentsMargins(0, 0, 0, 0);
    lal->addWidget(cabecera(QStringLiteral("               Almacenes")));
    ComboBoxAlmacenes = new QComboBox;
    ComboBoxAlmacenes->setObjectName(QStringLiteral("ComboBoxAlmacenes"));
    lal->addWidget(ComboBoxAlmacenes);
    lt->addWidget(PanelAlmacenes);
    PanelTarifas = new QWidget;
    PanelTarifas->setObjectName(QStringLiteral("PanelTarifas"));
    auto* lta = new QVBoxLayout(PanelTarifas);
    lta->setContentsMargins(0, 0, 0, 0);
    lta->addWidget(cabecera(QStringLiteral("               Tarifas")));
    ComboBoxTarifas = new QComboBox;
    ComboBoxTarifas->setObjectName(QStringLiteral("ComboBoxTarifas"));
    lta->addWidget(ComboBoxTarifas);
    CheckBoxTarifaCliente = new QCheckBox(QStringLiteral("Ver Tarifa Cliente"));
    CheckBoxTarifaCliente->setObjectName(QStringLiteral("CheckBoxTarifaCliente"));
    lta->addWidget(CheckBoxTarifaCliente);
    lt->addWidget(PanelTarifas);
    lt->addStretch(1);
    SplitterActFamilia->addWidget(abajoIzq);
    SplitterIzquierda->addWidget(PanelFondoIzquierda);

    qvDBGridScan = new TqvDBGrid;
    qvDBGridScan->setObjectName(QStringLiteral("qvDBGridScan2"));
    qvDBGridScan->GuardarColumnas = false;
    qvDBGridScan->MoveByRow = true;
    qvDBGridScan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qvDBGridScan->setToolTip(QStringLiteral("Pulse Return o Doble-click\r\npara seleccionar elemento."));
    qvDBGridScan->horizontalHeader()->setSectionsClickable(true);
    // Boolean and SmallInt fields draw a check box, ticked when the text is "1" or "true", and
    // lose their text. When the shared painter does not stop it, and warehouse stock is read, a
    // row with negative STOCKACTUAL1 gets red text. That column is looked up by name for each
    // cell.
    qvDBGridScan->alPintarCelda = [this](QStyleOptionViewItem& o, const QModelIndex& i) {
        const QString campo = campoDeColumna(i.column());
        if (data::Field* f = qvDBGridScan->modeloColumnas()->campo(i.column());
            f && (f->type() == data::FieldType::Boolean || f->type() == data::FieldType::SmallInt)) {
            o.features |= QStyleOptionViewItem::HasCheckIndicator;
            o.checkState = i.data().toString() == QLatin1String("1") ||
                    i.data().toString() == QLatin1String("true")
                ? Qt::Checked
                : Qt::Unchecked;
            o.text.clear();
        }
        if (pintarCeldaComun(o, i, !CampoBusqueda.isEmpty() && campo == CampoBusqueda))
            return;
        if (LeeAlmacenes && qvQueryScan->active()) {
            const int c = int(qvQueryScan->fieldNames().indexOf(QStringLiteral("STOCKACTUAL1"), 0));
            if (c >= 0 && qvQueryScan->valueAt(i.row(), c).toDouble() < 0)
                o.palette.setColor(QPalette::Text, Qt::red);
        }
    };
    // A row resized by hand becomes a percentage of the font height, e.g. 21 pixels on a 15-pixel
    // font gives 140. setAlturaFilas then applies it to every row; it blocks this signal, so
    // setting the size does not call back here.
    connect(qvDBGridScan->verticalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int nuevo) {
        const int base = qMax(1, qvDBGridScan->fontMetrics().height());
        const int pct = qRound(nuevo * 100.0 / base);
        if (pct != alturaFilas_)
            setAlturaFilas(pct);
    });
    SplitterIzquierda->addWidget(qvDBGridScan);
    // The grid, not the left panel, takes the extra width.
    SplitterIzquierda->setStretchFactor(1, 1);
    raiz->addWidget(SplitterIzquierda, 1);
    // handle(1) is the divider between each splitter's two panes; leaving it with the mouse sets
    // separadorTocado_, which counts as a layout change.
    for (QSplitter* s : {SplitterIzquierda, SplitterActFamilia})
        s->handle(1)->installEventFilter(this);

    auto* abajo = new QFrame;
    abajo->setAutoFillBackground(true);
    abajo->setPalette(pp);
    auto* lb = new QHBoxLayout(abajo);
    LabelNumReg = new QLabel(QStringLiteral("Nº Reg: "));
    LabelNumReg->setObjectName(QStringLiteral("LabelNumReg"));
    LabelNumReg->setMinimumWidth(160);
    lb->addWidget(LabelNumReg);
    BitBtnF6 = new QPushButton(QStringLiteral("F6   Ver Stocks"));
    BitBtnF6->setObjectName(QStringLiteral("BitBtnF6"));
    BitBtnF6->hide();
    lb->addWidget(BitBtnF6);
    lb->addStretch(1);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar y Cerrar"));
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setMinimumWidth(150);
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    lb->addWidget(BitBtnAceptar);
    raiz->addWidget(abajo);

    // Menus.
    PopupMenuTitulos = new QMenu(this);
    auto* asc = PopupMenuTitulos->addAction(QStringLiteral("Ordenar Ascendente por el Campo:   "));
    auto* desc = PopupMenuTitulos->addAction(QStringLiteral("Ordenar Descendente por el Campo:   "));
    connect(asc, &QAction::triggered, this, [this] {
        // Makes the next FormatearCampos apply the column format again after the sort reopens the
        // query.
        AplicarFormato = true;
        OrdenarPorCampo(false);
    });
    connect(desc, &QAction::triggered, this, [this] {
        AplicarFormato = true;
        OrdenarPorCampo(true);
    });
    PopupMenuOpciones = new QMenu(this);
    auto* restaurar = PopupMenuOpciones->addAction(QStringLiteral("Restaurar altura de las Filas"));
    connect(restaurar, &QAction::triggered, this, &TqvScanArticulo::RestaurarAlturaFilas);
    MenuPreferencias = PopupMenuOpciones->addMenu(QStringLiteral("Guardar En Preferencias de Usuario"));
    AccionTodosTipos = MenuPreferencias->addAction(QStringLiteral("Ficha / Compras / Ventas"));
    AccionTipo = MenuPreferencias->addAction(QStringLiteral("Ventas"));
    // Errors from saving preferences are shown here, so none leaves the menu slot.
    auto guardar = [this](bool todos) {
        try {
            GuardarPreferencias(todos);
        } catch (const std::exception& ex) {
            MostrarError(ex);
        }
    };
    connect(AccionTodosTipos, &QAction::triggered, this, [guardar] { guardar(true); });
    connect(AccionTipo, &QAction::triggered, this, [guardar] { guardar(false); });
    connect(BotonOpciones, &QPushButton::clicked, this, [this] { PopupMenuOpciones->popup(QCursor::pos()); });
    connect(BotonColumnas, &TqvBoton::clicked, this, &TqvScanArticulo::AbrirColumnas);
    connect(BotonAyuda, &TqvBoton::clicked, this, &TqvScanArticulo::AbrirAyuda);

    // Selectors; their errors go to the standard error message.
    auto protegido = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& ex) {
            MostrarError(ex);
        }
    };
    connect(ComboBoxOtrasBusquedas, &QComboBox::activated, this, [this](int i) { OtraBusqueda(i); });
    connect(ComboBoxFamilia, &QComboBox::activated, this,
            [this, protegido](int i) { protegido([this, i] { ElegirFamilia(i); }); });
    connect(ComboBoxAlmacenes, &QComboBox::activated, this,
            [this, protegido](int i) { protegido([this, i] { ElegirAlmacen(i); }); });
    connect(ComboBoxTarifas, &QComboBox::activated, this,
            [this, protegido](int i) { protegido([this, i] { ElegirTarifa(i); }); });
    connect(CheckBoxTarifaCliente, &QCheckBox::clicked, this,
            [this, protegido] { protegido([this] { PulsarTarifaCliente(); }); });
    connect(HTMLTreeListBalance, &QTreeWidget::itemClicked, this,
            [this, protegido](QTreeWidgetItem* n) { protegido([this, n] { ClickArbol(n); }); });
    connect(TabControlaActGrp, &QTabBar::currentChanged, this, [this, protegido](int i) {
        // Before the first show a tab change does nothing; CargarPaneles builds the tree during
        // showEvent.
        if (mostrada_)
            protegido([this, i] { CambiarPestana(i); });
    });
    connect(wwIncrementalSearchScan, &QLineEdit::textChanged, this, [this] { estiloBuscador(); });
    conectarControles();
    // The window sees every key before its controls.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
}

TqvScanArticulo::~TqvScanArticulo()
{
    // The grid's last word on its layout, in the file it was last bound to.
    guardarRejilla();
}

void TqvScanArticulo::Inicializar(const TqvScanEntradas& e, bool Es_FichaArticulo)
{
    e_ = e;
    ficha_ = Es_FichaArticulo;
    ModoBusqueda = e.ModoBusqueda;
    // qMax keeps a negative count from making a string of negative length; 2 and "AB" give "__AB".
    TextoBuscar = QString(qMax(0, e.Caracteres_Ignorar_Busqueda_F2), QLatin1Char('_')) + e.TextoInicial;

    QStringList titulos;
    FormatoCamposEntrada.clear();
    FormatoColumnas.clear();
    for (const QString& linea : e.FormatoCampos) {
        FormatoCamposEntrada << linea;
        FormatoColumnas << QString(linea).replace(QLatin1Char('@'), QLatin1Char('\t'));
        // Only lines with at least two '@' count as titled, and the title is everything from the
        // third part on: "CODIGO@10@Código" gives "Código".
        if (linea.count(QLatin1Char('@')) >= 2)
            titulos << linea.section(QLatin1Char('@'), 2);
    }
    // Checked before any dataset is bound, so a bad format leaves the window untouched except for
    // the format lists.
    if (titulos.size() < 2)
        throw data::DataError(QStringLiteral(
            "La búsqueda de artículos necesita al menos dos columnas con título en FormatoCampos"));

    // The search query, the helper query and the preferences table all use the caller's database.
    for (data::DbDataSet* d :
         std::initializer_list<data::DbDataSet*>{qvQueryScan, qConsultas, tPreferenciasUsuarios})
        d->setTransaction(e.DataBase);
    qvPrepararPreferencias(*tPreferenciasUsuarios, e.DataBase);

    analisis_ = qvAnalizarArticulos(e.SQL);
    LineasSQL = analisis_.LineasSQL;
    // SQLBase keeps the analysed lines apart from LineasSQL.
    SQLBase = analisis_.LineasSQL;
    LineaGroup = analisis_.LineaGroup;
    ParametrosScan = e.ParametrosSQL;
    AliasFrom = analisis_.AliasFrom;
    AliasArticulos = analisis_.AliasArticulos;
    CampoCodigo = analisis_.CampoCodigo;
    CampoNombre = analisis_.CampoNombre;

    LabelF2->setText(QStringLiteral("   F2\r\n") + titulos[0].left(7));
    LabelF4->setText(QStringLiteral("   F4\r\n") + titulos[1].left(7));
    LabelOtrasBusquedas->setVisible(e.Ventana_Scan_Grande);
    setWindowTitle(e.Caption_Ventana);
    // Without auxiliary data both rate codes are empty, so PulsarTarifaCliente would set an empty
    // code.
    TarifaVentas = e.Usar_Datos_Auxiliares ? e.CodigoTarifaVentas : QString();
    TarifaCliente = e.Usar_Datos_Auxiliares ? e.CodigoTarifaCliente : QString();

    // Rebuilt from kOtras each time, so combo indices and table indices always match.
    ComboBoxOtrasBusquedas->clear();
    for (const OtraEntrada& o : kOtras)
        ComboBoxOtrasBusquedas->addItem(QString::fromUtf8(o.texto));
}

QString TqvScanArticulo::campoDeColumna(int columna) const
{
    return qvDBGridScan->modeloColumnas()->nombreCampo(columna);
}

TqvParametro* TqvScanArticulo::parametro(const QString& nombre)
{
    // Returns a pointer into ParametrosScan to the first name match, with case ignored, or null.
    // It stays valid only while the list is not changed.
    for (TqvParametro& p : ParametrosScan)
        if (p.Nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// --- statements ---------------------------------------------------------------------------

int TqvScanArticulo::columnasResultado()
{
    // A negative count means not yet known. It is learned once by preparing a build with repeated
    // values, order "1" and a count of 0, then cached.
    if (columnas_ < 0) {
        fb::Statement p(*e_.DataBase);
        TqvOpcionesArticulos o;
        o.CampoCodigo = CampoCodigo;
        o.Incluir_Valores_Repetidos = true;
        o.OrdenActual = QStringLiteral("1");
        p.prepare(qvConstruirSQLArticulos(analisis_, o, 0).Resultado);
        columnas_ = p.columnCount();
    }
    return columnas_;
}

void TqvScanArticulo::ConstruirSQL()
{
    qvQueryScan->close();
    TqvOpcionesArticulos o;
    opcionesComunes(o);
    o.VerDescatalogados = CheckBoxDescatalogados->isChecked();
    o.ArbolGrupo = TabControlaActGrp->currentIndex() == 1;
    o.NombreFiltro = NombreFiltro;
    o.OrdenActual = OrdenActual;
    // The options are kept so OrdenarPorCampo can rebuild with only the order changed.
    ultimas_ = o;
    sentencia_ = qvConstruirSQLArticulos(analisis_, o, columnasResultado());
    qvQueryScan->setSelectSql(sentencia_.Resultado);
}

void TqvScanArticulo::darParametros(TqvIBQuery& q, const TqvSentenciaArticulos& s, bool todos)
{
    q.clearParams();
    const QStringList usados = q.statementParams();
    for (const TqvParametro& x : ParametrosScan) {
        if (!usados.contains(x.Nombre, Qt::CaseInsensitive)) {
            if (todos)
                throw data::DataError(QStringLiteral("La sentencia no tiene el parámetro %1").arg(x.Nombre));
            continue;
        }
        q.setParam(x.Nombre, x.Valor);
    }
    // The statement's own parameters are set last, so they win over a caller parameter of the same
    // name.
    for (const auto& p : s.parametros)
        q.setParam(p.first, p.second);
}

void TqvScanArticulo::darParametrosResultado()
{
    darParametros(*qvQueryScan, sentencia_, true);
}

void TqvScanArticulo::abrirResultado()
{
    // Preparar runs before open, so the parameters set by darParametros go to a prepared
    // statement.
    qvQueryScan->Preparar();
    qvQueryScan->open();
    FormatearCampos();
}

void TqvScanArticulo::FormatearCampos()
{
    // The column format is applied once per request and the flag is cleared; the sort menu sets it
    // again.
    if (AplicarFormato) {
        aplicarFormatoColumnas();
        AplicarFormato = false;
    }
    qvFormatearCamposScan(*qvQueryScan, true);
}

// --- search kinds -------------------------------------------------------------------------

void TqvScanArticulo::ponerModo(int modo)
{
    // The incremental field is the first format column for codes and the second otherwise; with
    // one column both are the first.
    const QString primero = qvCampoDeColumna(FormatoColumnas.value(0));
    const QString segundo = FormatoColumnas.size() > 1 ? qvCampoDeColumna(FormatoColumnas[1]) : primero;
    campoIncremental_ = modo == 0 ? primero : segundo;
    ModoBusqueda = modo;
    if (modo == 0) {
        setWindowTitle(e_.Caption_Ventana + QStringLiteral(" Scan por Código"));
        CampoBusqueda = CampoCodigo;
        ComboBoxOtrasBusquedas->setCurrentIndex(1);
    } else if (modo == 1) {
        // Kind 1 restores the analysed name field, undoing a column chosen among the other
        // searches.
        CampoNombre = analisis_.CampoNombre;
        setWindowTitle(e_.Caption_Ventana + QStringLiteral(" Scan por Nombre"));
        CampoBusqueda = CampoNombre;
        ComboBoxOtrasBusquedas->setCurrentIndex(2);
    } else {
        setWindowTitle(e_.Caption_Ventana + QStringLiteral(" Scan por Todo"));
        CampoBusqueda = CampoNombre;
        ComboBoxOtrasBusquedas->setCurrentIndex(0);
    }
}

void TqvScanArticulo::CambiarModoBusqueda(int modo)
{
    try {
        ponerModo(modo);
        TextoBuscar = wwIncrementalSearchScan->text();
        // Unlike the general window, here the grid is positioned on the text before the search
        // runs.
        posicionar(TextoBuscar);
        EjecutarBusqueda();
        wwIncrementalSearchScan->setFocus();
    } catch (const std::exception& ex) {
        // Nothing of a search is dropped: what the search dialogs did not show shows here.
        MostrarError(ex);
    }
}

void TqvScanArticulo::OtraBusqueda(int entrada)
{
    // Indices outside kOtras, such as -1 from an empty combo, are ignored.
    if (entrada < 0 || entrada >= int(std::size(kOtras)))
        return;
    const OtraEntrada& o = kOtras[entrada];
    ModoBusqueda = o.modo;
    // Entries 1 and 2 bring back the analysed code or name field.
    if (entrada == 1)
        CampoCodigo = analisis_.CampoCodigo;
    if (entrada == 2)
        CampoNombre = analisis_.CampoNombre;
    if (entrada >= 3) {
        // "@.NOMBRELARGO" with alias "A" gives "A.NOMBRELARGO"; the incremental field is the part
        // after the last dot, "NOMBRELARGO".
        const QString c = QString::fromUtf8(o.columna).replace(QLatin1String("@"), AliasArticulos);
        CampoNombre = CampoBusqueda = c;
        campoIncremental_ = c.section(QLatin1Char('.'), -1);
    } else {
        campoIncremental_.clear();
        CampoBusqueda = entrada == 1 ? CampoCodigo : CampoNombre;
    }
    ComboBoxOtrasBusquedas->setCurrentIndex(entrada);
    setWindowTitle(e_.Caption_Ventana + QStringLiteral(" Scan por ") + QString::fromUtf8(o.texto));
    TextoBuscar = wwIncrementalSearchScan->text();
    // With empty text only the kind, field and title change; the search waits for text.
    if (!TextoBuscar.isEmpty()) {
        EjecutarBusqueda();
        wwIncrementalSearchScan->setFocus();
    }
}

// --- sorting ------------------------------------------------------------------------------

void TqvScanArticulo::OrdenarPorCampo(bool descendente)
{
    // Only a field the result lists is a sort column (the grid layout comes from a file).
    if (CampoOrden.isEmpty() || !qvQueryScan->findField(CampoOrden)) {
        MensajeDlg(QStringLiteral("Error, Imposible Ordenar por este Campo"), mtError, mbOK);
        return;
    }
    qvQueryScan->disableControls();
    try {
        qvQueryScan->close();
        // The new order goes into both OrdenActual and ultimas_. The rebuild keeps every other
        // option of the last build, and ConstruirSQL later keeps the order too.
        OrdenActual = qvExpresionOrden(CampoOrden, descendente);
        ultimas_.OrdenActual = OrdenActual;
        sentencia_ = qvConstruirSQLArticulos(analisis_, ultimas_, columnasResultado());
        qvQueryScan->setSelectSql(sentencia_.Resultado);
        darParametros(*qvQueryScan, sentencia_, true);
        qvQueryScan->Preparar();
        qvQueryScan->open();
        qvQueryScan->enableControls();
        FormatearCampos();
    } catch (const std::exception& ex) {
        // On failure the query is left closed and the controls enabled again.
        qvQueryScan->close();
        qvQueryScan->enableControls();
        MostrarError(ex);
    }
}

// --- selectors ----------------------------------------------------------------------------

void TqvScanArticulo::construirArbol()
{
    HTMLTreeListBalance->clear();
    // Each row's first four columns become one TqvFilaArbol; the query is closed before any item
    // is made.
    qConsultas->close();
    qConsultas->setSelectSql(qvSentenciaArbolArticulos(TabControlaActGrp->currentIndex() == 1));
    qConsultas->Preparar();
    qConsultas->open();
    QList<TqvFilaArbol> filas;
    for (int i = 0; i < qConsultas->recordCount(); ++i)
        filas.append({qConsultas->valueAt(i, 0).toString(), qConsultas->valueAt(i, 1).toString(),
                      qConsultas->valueAt(i, 2).toString(), qConsultas->valueAt(i, 3).toString()});
    qConsultas->close();
    // Each node added becomes the selected one without scrolling to it: a tree hidden meanwhile
    // (a tab change) would otherwise open that node's parent as soon as it shows again.
    const bool desplazar = HTMLTreeListBalance->hasAutoScroll();
    HTMLTreeListBalance->setAutoScroll(false);
    for (const TqvNodoArbol& n : qvConstruirArbol(filas)) {
        auto* padre = new QTreeWidgetItem(HTMLTreeListBalance, {n.texto});
        for (const QString& f : n.familias)
            HTMLTreeListBalance->setCurrentItem(new QTreeWidgetItem(padre, {f}));
    }
    HTMLTreeListBalance->setAutoScroll(desplazar);
    // The tree always starts collapsed, which matches the expand image that CambiarPestana offers.
    HTMLTreeListBalance->collapseAll();
}

void TqvScanArticulo::CargarPaneles()
{
    construirArbol();

    qConsultas->close();
    qConsultas->setSelectSql(qvSentenciaFamiliasArticulos());
    qConsultas->Preparar();
    qConsultas->open();
    ComboBoxFamilia->clear();
    // "Todas" is always item 0, and the families follow as "CODE - NAME" in ASCII upper case.
    ComboBoxFamilia->addItem(QStringLiteral("Todas"));
    for (int i = 0; i < qConsultas->recordCount(); ++i)
        ComboBoxFamilia->addItem(qvMayusculasAscii(qConsultas->valueAt(i, 0).toString() +
                                                   QLatin1String(" - ") +
                                                   qConsultas->valueAt(i, 1).toString()));
    qConsultas->close();
    // No family is current, so the "Familias" hint shows.
    ComboBoxFamilia->setCurrentIndex(-1);
    estiloFamilia(false);

    PanelAlmacenes->setVisible(LeeAlmacenes);
    PanelTarifas->setVisible(LeeAlmacenes);
    // The client rate box is shown only for sales documents that read warehouse stock.
    CheckBoxTarifaCliente->setVisible(LeeAlmacenes && tipo_ == TTipoDocumentoScan::Ventas);
    if (!LeeAlmacenes)
        return;
    TqvParametro* almacen = parametro(QStringLiteral("ParAlmacen"));
    TqvParametro* tarifa = parametro(QStringLiteral("ParCodigoTarifa"));
    // Both parameters are needed. When ParAlmacen is missing it is the one named, even if the rate
    // is missing too; otherwise ParCodigoTarifa is named.
    if (!almacen || !tarifa)
        throw data::DataError(
            QStringLiteral("La sentencia de artículos no declara el parámetro %1")
                .arg(almacen ? QStringLiteral("ParCodigoTarifa") : QStringLiteral("ParAlmacen")));
    qConsultas->setSelectSql(qvSentenciaAlmacenesArticulos());
    qConsultas->Preparar();
    qConsultas->open();
    ComboBoxAlmacenes->clear();
    IdsAlmacenes.clear();
    // IdsAlmacenes runs in step with the combo rows. The row whose id equals the current
    // ParAlmacen value becomes current.
    for (int i = 0; i < qConsultas->recordCount(); ++i) {
        ComboBoxAlmacenes->addItem(qConsultas->valueAt(i, 2).toString());
        IdsAlmacenes << qConsultas->valueAt(i, 0).toString();
        if (IdsAlmacenes.last() == almacen->Valor.toString())
            ComboBoxAlmacenes->setCurrentIndex(i);
    }
    qConsultas->close();
    qConsultas->setSelectSql(qvSentenciaTarifasArticulos());
    qConsultas->Preparar();
    qConsultas->open();
    ComboBoxTarifas->clear();
    CodigosTarifas.clear();
    // CodigosTarifas runs in step with the "(code)  name" rows. A match with the current
    // ParCodigoTarifa value becomes current and the sales rate.
    for (int i = 0; i < qConsultas->recordCount(); ++i) {
        const QString codigo = qConsultas->valueAt(i, 0).toString();
        ComboBoxTarifas->addItem(QLatin1Char('(') + codigo + QLatin1String(")  ") +
                                 qConsultas->valueAt(i, 1).toString());
        CodigosTarifas << codigo;
        if (codigo == tarifa->Valor.toString()) {
            ComboBoxTarifas->setCurrentIndex(i);
            TarifaVentas = codigo;
        }
    }
    qConsultas->close();
}

void TqvScanArticulo::ClickArbol(QTreeWidgetItem* nodo)
{
    if (!nodo)
        return;
    // A family node searches by its text without the first character, with kind 4. A top node
    // searches by the name after the dash, with kind 3.
    if (nodo->parent()) {
        NombreFiltro = nodo->text(0).mid(1);
        CambiarModoBusqueda(4);
    } else {
        NombreFiltro = qvNombreTrasGuion(nodo->text(0));
        CambiarModoBusqueda(3);
    }
}

void TqvScanArticulo::ElegirFamilia(int entrada)
{
    if (entrada < 0)
        return;
    // "Todas" becomes the filter name, and the combo goes back to the hint. Any other row gives
    // the name that qvNombreTrasGuion takes from "CODE - NAME". Both run kind 4, like a family
    // node of the tree.
    if (entrada == 0) {
        NombreFiltro = QStringLiteral("Todas");
        ComboBoxFamilia->setCurrentIndex(-1); // the hint "Familias"
        estiloFamilia(false);
    } else {
        NombreFiltro = qvNombreTrasGuion(ComboBoxFamilia->itemText(entrada));
    }
    CambiarModoBusqueda(4);
}

void TqvScanArticulo::ElegirAlmacen(int entrada)
{
    TqvParametro* p = parametro(QStringLiteral("ParAlmacen"));
    // Without the parameter, or for a row outside IdsAlmacenes, nothing changes.
    if (!p || entrada < 0 || entrada >= IdsAlmacenes.size())
        return;
    p->Valor = IdsAlmacenes[entrada];
    EjecutarBusqueda();
}

void TqvScanArticulo::ElegirTarifa(int entrada)
{
    TqvParametro* p = parametro(QStringLiteral("ParCodigoTarifa"));
    if (!p || entrada < 0 || entrada >= CodigosTarifas.size())
        return;
    // Kept as TarifaVentas, so unticking the client rate returns to this rate.
    TarifaVentas = CodigosTarifas[entrada];
    p->Valor = TarifaVentas;
    EjecutarBusqueda();
}

void TqvScanArticulo::PulsarTarifaCliente()
{
    TqvParametro* p = parametro(QStringLiteral("ParCodigoTarifa"));
    if (!p)
        return;
    // Ticked means the client rate, otherwise the sales rate. The combo follows the code: with
    // rates "01" and "02" and client rate "05" it shows row 0 while the parameter holds "05", and
    // with no rates it shows none.
    const QString codigo = CheckBoxTarifaCliente->isChecked() ? TarifaCliente : TarifaVentas;
    p->Valor = codigo;
    const int i = int(CodigosTarifas.indexOf(codigo));
    ComboBoxTarifas->setCurrentIndex(i >= 0 ? i : (CodigosTarifas.isEmpty() ? -1 : 0));
    EjecutarBusqueda();
}

void TqvScanArticulo::CambiarPestana(int pestana)
{
    // Moves the images and tab strip for the chosen tab. The tree is hidden while it is rebuilt;
    // see construirArbol.
    const int x = pestana == 1 ? 104 : 8;
    ImagePlegar->move(x, 11);
    ImageDesplegar->move(x, 11);
    TabControlaActGrp->move(pestana == 1 ? 8 : 30, 6);
    HTMLTreeListBalance->hide();
    construirArbol();
    HTMLTreeListBalance->show();
    // Collapsed again: the image that expands it is the one offered.
    ImagePlegar->hide();
    ImageDesplegar->show();
}

void TqvScanArticulo::estiloBuscador()
{
    // An empty box is shown in italic, to match its hint; typed text is shown in bold.
    QFont f = wwIncrementalSearchScan->font();
    const bool vacio = wwIncrementalSearchScan->text().isEmpty();
    f.setItalic(vacio);
    f.setBold(!vacio);
    wwIncrementalSearchScan->setFont(f);
}

void TqvScanArticulo::estiloFamilia(bool dentro)
{
    QFont f = ComboBoxFamilia->font();
    // Outside focus with no family, or with "Todas", the combo is italic and grey. In focus or
    // with a family chosen it is blue.
    const bool hint = !dentro && ComboBoxFamilia->currentIndex() <= 0;
    f.setItalic(hint);
    ComboBoxFamilia->setFont(f);
    QPalette p = ComboBoxFamilia->palette();
    p.setColor(QPalette::ButtonText, hint ? kGrisHint : kAzul);
    p.setColor(QPalette::Text, hint ? kGrisHint : kAzul);
    p.setColor(QPalette::PlaceholderText, kGrisHint);
    ComboBoxFamilia->setPalette(p);
    // "Todas" outside focus goes back to index -1 so the "Familias" hint shows instead.
    if (hint && ComboBoxFamilia->currentIndex() == 0)
        ComboBoxFamilia->setCurrentIndex(-1);
}

// --- commands -----------------------------------------------------------------------------

void TqvScanArticulo::AbrirColumnas()
{
    // Makes guardarRejilla write the grid's Selected() list to the settings file, not
    // GuardarDisposicion.
    columnasSinGuardar_ = true;
    TFormPrevColsScan elegir(this);
    // The chooser's own type action gets this window's document type caption.
    elegir.AccionTipo->setText(AccionTipo->text());
    const QStringList previas = qvDBGridScan->Selected();
    // The caller's initial layout shows while the chooser is open.
    try {
        // If the caller's initial layout was stored at first show, it is put on the grid while the
        // chooser is open.
        const ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
        const QStringList inicial = qvLeerDisposicion(f, seccionRejilla(), qvDBGridScan->IniDelimitador);
        if (!inicial.isEmpty())
            qvDBGridScan->setSelected(inicial);
    } catch (...) {
        // Without the stored layout the grid keeps its columns meanwhile.
    }
    elegir.CargarColumnas(previas);
    qvPrepararPreferencias(*elegir.tPreferenciasUsuarios, e_.DataBase);
    // Accepting puts the chosen definitions on the grid and keeps their captions for
    // GuardarPreferencias. Cancelling puts back the columns shown before.
    if (elegir.exec() == QDialog::Accepted) {
        elegir.ColumnasElegidas = elegir.definicionesMarcadas();
        ColumnasMostradas = elegir.captionsMarcados();
        ColumnasElegidasAceptadas = true;
        qvDBGridScan->setSelected(elegir.ColumnasElegidas);
    } else {
        qvDBGridScan->setSelected(previas);
    }
}

void TqvScanArticulo::GuardarPreferencias(bool todosLosTipos)
{
    // Before a choice was accepted there is nothing to store: the user's stored choice stays.
    if (!ColumnasElegidasAceptadas) {
        MostrarMensajeDlg(QStringLiteral("Elija antes las columnas con el botón \"Columnas\" y acéptelas.\r\n"
                                         "No se ha guardado nada en las Preferencias de Usuario."),
                          mtWarning, mbOK);
        return;
    }
    // After saving, closing stores the grid layout through GuardarDisposicion again.
    columnasSinGuardar_ = false;
    QList<TTipoDocumentoScan> tipos;
    // All three document types, or only this window's.
    if (todosLosTipos)
        tipos = {TTipoDocumentoScan::Compras, TTipoDocumentoScan::Ventas, TTipoDocumentoScan::Ficha};
    else
        tipos = {tipo_};
    TqvIdsPreferencia ids;
    ids.IdEmpresa = IdEmpresa;
    ids.IdGrupoEmpresa = IdGrupoEmpresa;
    ids.IdUsuario = IdUsuario;
    qvGuardarPreferencias(*tPreferenciasUsuarios, tipos, qvListasPreferencia(ColumnasMostradas), ids, true);
}

void TqvScanArticulo::AbrirAyuda()
{
    TFormAyudaRapidaScan ayuda(this);
    ayuda.PrepararAyudaArticulos();
    ayuda.exec();
}

void TqvScanArticulo::setAlturaFilas(int porcentaje)
{
    // The row height is at least 10 percent of the font height.
    alturaFilas_ = qMax(10, porcentaje);
    const int base = qMax(1, qvDBGridScan->fontMetrics().height());
    // Blocks sectionResized, so the row-resize handler does not run for this change.
    QSignalBlocker b(qvDBGridScan->verticalHeader());
    qvDBGridScan->verticalHeader()->setMinimumSectionSize(1);
    // A 15-pixel font at 140 percent gives 21 pixels. The minimum section size of 1 lets small
    // percentages apply, and each row is at least 1 pixel.
    qvDBGridScan->verticalHeader()->setDefaultSectionSize(qMax(1, base * alturaFilas_ / 100));
}

void TqvScanArticulo::RestaurarAlturaFilas()
{
    setAlturaFilas(140);
}

bool TqvScanArticulo::DisposicionCambiada() const
{
    // guardarAjustes writes only when a divider was touched, the row height differs from the
    // height read, or the sort differs from the one read.
    return separadorTocado_ || alturaFilas_ != alturaRecordada_ || OrdenActual != OrdenInicial;
}

// --- settings -----------------------------------------------------------------------------

QString TqvScanArticulo::seccionRejilla() const
{
    // showEvent names the grid by document type, so each type keeps its own layout section.
    return objectName() + qvDBGridScan->objectName();
}

void TqvScanArticulo::leerAjustes()
{
    // These defaults stay when the file cannot be read; readInteger and readString also fall back
    // to them when a key is missing.
    int act = 391, izq = 301, altura = 140;
    QString orden = kOrdenInicialArticulos;
    try {
        const ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
        act = f.readInteger(kSeccionScan, QStringLiteral("PanelFondoActFamiliaHeight"), act);
        izq = f.readInteger(kSeccionScan, QStringLiteral("PanelFondoIzquiedaWidth"), izq);
        altura = f.readInteger(kSeccionScan, QStringLiteral("TablaAlturaRejilla"), altura);
        orden = f.readString(kSeccionScan, QStringLiteral("CampoOrdenacionPorDefecto"), orden);
    } catch (...) {
        // Unreadable settings give the defaults.
    }
    const TqvIdsPreferencia ids = qvLeerIdsPreferencia();
    IdEmpresa = ids.IdEmpresa;
    IdGrupoEmpresa = ids.IdGrupoEmpresa;
    IdUsuario = ids.IdUsuario;
    // The first pane gets the stored size and the second the rest, at least 1 pixel.
    SplitterActFamilia->setSizes({act, qMax(1, SplitterActFamilia->height() - act)});
    SplitterIzquierda->setSizes({izq, qMax(1, SplitterIzquierda->width() - izq)});
    setAlturaFilas(altura);
    // Recorded after setAlturaFilas, so the clamped value is the one compared later.
    alturaRecordada_ = alturaFilas_;

    // The stored sort reaches the statement text: it must name the window's own columns.
    QStringList columnas = qvColumnasOrdenables(LineasSQL);
    columnas << QStringLiteral("A.CODIGO");
    for (const QString& c : FormatoColumnas)
        columnas << qvCampoDeColumna(c);
    if (qvQueryScan->active())
        columnas << qvQueryScan->fieldNames();
    // A stored sort that names none of these columns is dropped with a warning and the initial
    // order is used.
    if (orden.trimmed() != kOrdenInicialArticulos && !qvOrdenValido(orden, columnas)) {
        MostrarMensajeDlg(
            QStringLiteral("El orden guardado en %1 no corresponde a ninguna columna de la búsqueda "
                           "y no se usa:\r\n%2")
                .arg(kFicheroBusquedasScan, orden),
            mtWarning, mbOK);
        orden = kOrdenInicialArticulos;
    }
    OrdenActual = OrdenInicial = orden.trimmed();
}

void TqvScanArticulo::guardarAjustes()
{
    // Nothing is written when DisposicionCambiada reports no change.
    if (!DisposicionCambiada())
        return;
    try {
        ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
        // The current pane sizes are written, not the ones read.
        f.writeInteger(kSeccionScan, QStringLiteral("PanelFondoActFamiliaHeight"),
                       PanelFondoActFamilia->height());
        f.writeInteger(kSeccionScan, QStringLiteral("PanelFondoIzquiedaWidth"), PanelFondoIzquierda->width());
        f.writeInteger(kSeccionScan, QStringLiteral("TablaAlturaRejilla"), alturaFilas_);
        f.writeString(kSeccionScan, QStringLiteral("CampoOrdenacionPorDefecto"), OrdenActual);
        f.save();
    } catch (const ini::IniError& ex) {
        // A settings file that cannot be written only gives a warning.
        MostrarMensajeDlg(ex.message(), mtWarning, mbOK);
    }
}

void TqvScanArticulo::guardarRejilla()
{
    // Nothing is stored before the first show. done and the destructor both call this, so it can
    // run twice.
    if (!mostrada_)
        return;
    if (!columnasSinGuardar_) {
        qvDBGridScan->GuardarDisposicion();
        return;
    }
    try {
        ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
        qvEscribirDisposicion(f, seccionRejilla(), qvDBGridScan->Selected(), qvDBGridScan->IniDelimitador);
        f.save();
    } catch (...) {
        // A read-only program folder leaves the layout unsaved.
    }
}

// --- show, keys, close --------------------------------------------------------------------

void TqvScanArticulo::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    if (mostrada_)
        return;
    mostrada_ = true;
    // Purchases win, then the article form, and otherwise the document is a sale. The type names
    // the grid, and with it the layout section and AccionTipo's caption.
    tipo_ = e_.Es_Compras ? TTipoDocumentoScan::Compras
        : ficha_          ? TTipoDocumentoScan::Ficha
                          : TTipoDocumentoScan::Ventas;
    qvDBGridScan->setObjectName(qvRejillaTipoDocumento(tipo_));
    AccionTipo->setText(qvNombreTipoDocumento(tipo_));
    CheckBoxTarifaCliente->setVisible(tipo_ == TTipoDocumentoScan::Ventas);
    BitBtnF6->setVisible(e_.Es_Tabla_Articulos || e_.Es_Tabla_Clientes);
    BitBtnF6->setText(e_.Es_Tabla_Clientes || e_.Es_Compras ? QStringLiteral("F6   Alta Rápida")
                                                            : QStringLiteral("F6   Ver Stocks"));
    CheckBoxDescatalogados->setVisible(e_.Es_Tabla_Articulos && !e_.Es_Tabla_Clientes);
    CheckBoxDescatalogados->setChecked(false);
    // Only kinds 0 to 2 can start the window.
    ponerModo(qBound(0, ModoBusqueda, 2));

    primeraBusqueda();
    if (e_.Caracteres_Ignorar_Busqueda_F2 > 0) {
        const int n = e_.Caracteres_Ignorar_Busqueda_F2;
        QTimer::singleShot(0, this, [this, n] {
            // Selects what follows the first n characters of the search box, leaving the ignored
            // prefix unselected.
            wwIncrementalSearchScan->setSelection(n, int(wwIncrementalSearchScan->text().size()) - n);
        });
    }
    // Warehouse stock counts as read when the first search's statement mentions ARTICULOSALMACEN.
    // It decides the left panels and the red negative stock.
    LeeAlmacenes = sentencia_.Resultado.contains(QLatin1String("ARTICULOSALMACEN"), Qt::CaseInsensitive);
    try {
        CargarPaneles();
        // The caller's columns are the grid's initial layout.
        try {
            ini::IniFile f(sys::programFile(kFicheroBusquedasScan));
            // The caller's columns are stored as the initial layout before leerAjustes, and
            // AbrirColumnas reads them back from there.
            qvEscribirDisposicion(f, seccionRejilla(), FormatoColumnas, qvDBGridScan->IniDelimitador);
            f.save();
        } catch (const ini::IniError&) {
            // A read-only program folder: nothing to keep.
        }
        leerAjustes();
        // The stored grid layout is loaded only over an open result.
        if (qvQueryScan->active())
            qvDBGridScan->CargarDisposicion();
    } catch (const std::exception& ex) {
        // The rest of the show is skipped; the window shows what was built.
        MostrarError(ex);
    }
    centrarEnPantalla(false);
    wwIncrementalSearchScan->setFocus();
}

bool TqvScanArticulo::eventFilter(QObject* o, QEvent* ev)
{
    // A pointer leaving a divider counts as touching it, whether or not the divider moved.
    if (ev->type() == QEvent::Leave &&
        (o == SplitterIzquierda->handle(1) || o == SplitterActFamilia->handle(1))) {
        separadorTocado_ = true;
    } else if (ev->type() == QEvent::MouseButtonRelease && o == ImageDesplegar) {
        HTMLTreeListBalance->expandAll();
        ImageDesplegar->hide();
        ImagePlegar->show();
        return true;
    } else if (ev->type() == QEvent::MouseButtonRelease && o == ImagePlegar) {
        HTMLTreeListBalance->collapseAll();
        ImagePlegar->hide();
        ImageDesplegar->show();
        return true;
    } else if (o == ComboBoxFamilia && ev->type() == QEvent::FocusIn) {
        estiloFamilia(true);
    } else if (o == ComboBoxFamilia && ev->type() == QEvent::FocusOut) {
        estiloFamilia(false);
    } else if (ev->type() == QEvent::KeyPress) {
        // The filter is on every child. Only keys of widgets in this window go to teclaEnControl,
        // so windows such as a combo's popup keep their own keys.
        auto* w = qobject_cast<QWidget*>(o);
        if (w && w->window() == this) {
            if (teclaEnControl(o, static_cast<QKeyEvent*>(ev)))
                return true;
        }
    }
    return QDialog::eventFilter(o, ev);
}

void TqvScanArticulo::keyPressEvent(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter in the search box runs the combo's current search and moves to the grid, without
        // closing. Anywhere else it accepts with the first column of the current row.
        if (wwIncrementalSearchScan->hasFocus()) {
            OtraBusqueda(ComboBoxOtrasBusquedas->currentIndex());
            qvDBGridScan->setFocus();
            return;
        }
        ValorSeleccionado = primeraColumna();
        accept();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    default:
        TqvScanBase::keyPressEvent(k);
    }
}

void TqvScanArticulo::done(int r)
{
    // Settings and grid layout are stored only after the window has shown; guardarRejilla runs
    // again from the destructor.
    if (mostrada_) {
        guardarAjustes();
        guardarRejilla();
    }
    QDialog::done(r);
}

/*
 * Builds and runs the general search window. The constructor lays out four parts: a top strip with
 * the search box, the F2/F4/F5 buttons, the rate selector and the list of other searches; the
 * result grid; a bottom bar; and a floating panel for other searches. Inicializar copies the
 * caller's TqvScanEntradas, parses each column format "field@width@title", analyses the SQL and
 * places the buttons. The first showEvent then sizes the window, sets the caption and runs the
 * first search. The private overrides give TqvScanBase the statement text, its parameters and the
 * opening of the result, while the key and menu handlers change the search kind, the searched
 * field or the sort order and search again.
 */
#include "components/search/qvScan.h"
#include <algorithm>
#include "components/search/qvScanComun.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "components/controls/qvBoton.h"
#include "components/controls/qvDBGrid.h"
#include "components/controls/qvRadioGroup.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The field name of a column expression ("A.NOMBRE" -> "NOMBRE").
QString sinCalificador(const QString& s)
{
    // Only the part after the last dot is kept, so "A.B.NOMBRE" gives "NOMBRE"; without a dot the
    // whole string is returned, trimmed.
    const int punto = s.lastIndexOf(QLatin1Char('.'));
    return (punto >= 0 ? s.mid(punto + 1) : s).trimmed();
}

const QColor kPanel(239, 235, 222);

} // namespace

TqvScan::TqvScan(QWidget* parent) : TqvScanBase(parent)
{
    formatearAlPulsarTitulo_ = true;
    setObjectName(QStringLiteral("qvScan"));
    setWindowTitle(QStringLiteral("Scan por Nombre"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(789, 447);

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->setSizeConstraint(QLayout::SetNoConstraint); // the window sets its own size

    auto* arriba = new QFrame;
    arriba->setAutoFillBackground(true);
    QPalette pp = arriba->palette();
    pp.setColor(QPalette::Window, kPanel);
    arriba->setPalette(pp);
    // The strip's children are placed with fixed geometry, the lowest ending at y 86 (the autoscan
    // box at 68 plus 18 and the warehouse label at 70 plus 16), so the strip needs at least this
    // height to show them.
    arriba->setMinimumHeight(92);
    auto* etiqueta = new QLabel(QStringLiteral("Cadena a Buscar"), arriba);
    etiqueta->setGeometry(8, 4, 170, 16);
    wwIncrementalSearchScan = new QLineEdit(arriba);
    wwIncrementalSearchScan->setObjectName(QStringLiteral("wwIncrementalSearchScan"));
    wwIncrementalSearchScan->setGeometry(8, 22, 170, 22);
    wwIncrementalSearchScan->setToolTip(QStringLiteral("Posiciona palabra en la lista de abajo."));
    QPalette pb = wwIncrementalSearchScan->palette();
    pb.setColor(QPalette::Text, Qt::blue);
    wwIncrementalSearchScan->setPalette(pb);
    CheckBoxDescatalogados = new QCheckBox(QStringLiteral("Ver Descatalogados"), arriba);
    CheckBoxDescatalogados->setGeometry(8, 48, 170, 18);
    // Hidden until showEvent shows it for article tables.
    CheckBoxDescatalogados->hide();
    CheckBoxAutoscan = new QCheckBox(QStringLiteral("Desactivar autoscan"), arriba);
    CheckBoxAutoscan->setGeometry(8, 68, 170, 18);
    CheckBoxAutoscan->setToolTip(
        QStringLiteral("Desactiva la búsqueda automática de la información al teclear para bsucar."));
    // Makes a flat button and a label over it. Sizes are set here, and Inicializar later moves
    // both and widens the button to fit its label.
    auto boton = [arriba](const QString& nombre, TqvBoton*& b, QLabel*& l, const QString& texto) {
        b = new TqvBoton(arriba);
        b->setObjectName(nombre);
        b->setFlat(true);
        b->resize(46, 40);
        l = new QLabel(texto, arriba);
        // Clicks on the label's text fall through to the button below it.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->resize(44, 32);
    };
    boton(QStringLiteral("BotonF2"), BotonF2, LabelF2, QStringLiteral("   F2\r\nCódigo"));
    boton(QStringLiteral("BotonF4"), BotonF4, LabelF4, QStringLiteral("    F4\r\nNombre"));
    boton(QStringLiteral("BotonF5"), BotonF5, LabelF5, QStringLiteral("  F5\r\nScan"));
    RadioGroupTarifas = new TqvRadioGroup(arriba);
    RadioGroupTarifas->setTitle(QStringLiteral(" Tarifa Ventas "));
    RadioGroupTarifas->setItems({QStringLiteral("Defecto"), QStringLiteral("Cliente")});
    RadioGroupTarifas->setGeometry(400, 2, 340, 64);
    LabelAlmacen = new QLabel(QStringLiteral("Almacén: "), arriba);
    LabelAlmacen->setGeometry(400, 70, 340, 16);
    // This panel takes the same place as the rate group (x 400, y 2). Inicializar shows it only
    // for the large window, and it hides the rate group when there is no auxiliary data.
    PanelOtras = new QFrame(arriba);
    PanelOtras->setGeometry(400, 2, 200, 88);
    auto* lo = new QVBoxLayout(PanelOtras);
    lo->setContentsMargins(2, 2, 2, 2);
    lo->addWidget(new QLabel(QStringLiteral("Otras Búsquedas por Scan")));
    ListBoxOtrasBusquedas = new QListWidget;
    ListBoxOtrasBusquedas->setObjectName(QStringLiteral("ListBoxOtrasBusquedas"));
    lo->addWidget(ListBoxOtrasBusquedas);
    // The list rows are the column titles that Inicializar adds in FormatoCampos order, so the
    // clicked row index is also the index into FormatoColumnas that OtraBusqueda expects.
    connect(ListBoxOtrasBusquedas, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* it) { OtraBusqueda(ListBoxOtrasBusquedas->row(it)); });
    raiz->addWidget(arriba);

    qvDBGridScan = new TqvDBGrid;
    qvDBGridScan->setObjectName(QStringLiteral("qvDBGridScan"));
    qvDBGridScan->setToolTip(QStringLiteral("Pulse Return o Doble-click\r\npara seleccionar elemento."));
    qvDBGridScan->GuardarColumnas = false;
    qvDBGridScan->MoveByRow = true;
    qvDBGridScan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each row is 1.3 times the font height plus 2 pixels, in integer steps: a 16-pixel font gives
    // 16*13/10 = 20, plus 2, so 22.
    qvDBGridScan->verticalHeader()->setDefaultSectionSize(qvDBGridScan->fontMetrics().height() * 13 / 10 + 2);
    qvDBGridScan->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: rgb(226, 219, 194); font: bold 9pt \"Verdana\"; }"));
    // Tells the shared painter whether the cell is in the searched column. The alias is dropped
    // from CampoBusqueda and case is ignored, so "A.NOMBRE" marks the grid column whose field is
    // "nombre". With no CampoBusqueda no column is marked.
    qvDBGridScan->alPintarCelda = [this](QStyleOptionViewItem& o, const QModelIndex& i) {
        pintarCeldaComun(o, i,
                         !CampoBusqueda.isEmpty() &&
                             qvDBGridScan->modeloColumnas()
                                     ->nombreCampo(i.column())
                                     .compare(sinCalificador(CampoBusqueda), Qt::CaseInsensitive) == 0);
    };
    raiz->addWidget(qvDBGridScan, 1);

    auto* abajo = new QFrame;
    abajo->setAutoFillBackground(true);
    abajo->setPalette(pp);
    auto* la = new QHBoxLayout(abajo);
    LabelNumReg = new QLabel(QStringLiteral("Nº Reg: "));
    LabelNumReg->setObjectName(QStringLiteral("LabelNumReg"));
    LabelNumReg->setToolTip(QStringLiteral("Total de registros del scan."));
    la->addWidget(LabelNumReg);
    BitBtnF6 = new QPushButton(QStringLiteral("F6   Alta Rápida"));
    BitBtnF6->hide();
    la->addWidget(BitBtnF6);
    LabelComodin = new QLabel(
        QStringLiteral("El carácter comodín es % (similar a *)\r\nEjemplo: %Castellana%10%ofic"));
    la->addWidget(LabelComodin, 1);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar"));
    BitBtnAceptar->setObjectName(QStringLiteral("BitBtnAceptar"));
    BitBtnAceptar->setToolTip(QStringLiteral("Acepta el valor de la lista."));
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"));
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setToolTip(QStringLiteral("Sale del Scan sin efecto."));
    // Both buttons end in done(), which takes ValorSeleccionado whatever the result.
    connect(BitBtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    la->addWidget(BitBtnAceptar);
    la->addWidget(BitBtnCancelar);
    raiz->addWidget(abajo);

    // This panel is a child of the dialog but sits in no layout, so it floats over the grid.
    // showEvent centres it, and OtraBusqueda shows it for items past the first two.
    PanelOtraBusqueda = new QFrame(this);
    PanelOtraBusqueda->setObjectName(QStringLiteral("PanelOtraBusqueda"));
    PanelOtraBusqueda->setFrameShape(QFrame::Box);
    PanelOtraBusqueda->setAutoFillBackground(true);
    PanelOtraBusqueda->resize(300, 110);
    auto* lp = new QVBoxLayout(PanelOtraBusqueda);
    LabelOtraBusqueda = new QLabel;
    lp->addWidget(LabelOtraBusqueda);
    lp->addWidget(new QLabel(QStringLiteral("Cadena a Buscar")));
    EditOtraBusqueda = new QLineEdit;
    EditOtraBusqueda->setObjectName(QStringLiteral("EditOtraBusqueda"));
    lp->addWidget(EditOtraBusqueda);
    auto* lb = new QHBoxLayout;
    BotonAceptarOtra = new QPushButton(QStringLiteral("Aceptar"));
    BotonCancelarOtra = new QPushButton(QStringLiteral("Cancelar"));
    lb->addWidget(BotonAceptarOtra);
    lb->addWidget(BotonCancelarOtra);
    lp->addLayout(lb);
    connect(BotonAceptarOtra, &QPushButton::clicked, this, &TqvScan::AceptarOtraBusqueda);
    // Clearing otraVisible_ gives Enter and Escape back to the window itself (see keyPressEvent),
    // and Aceptar becomes the default button again.
    connect(BotonCancelarOtra, &QPushButton::clicked, this, [this] {
        PanelOtraBusqueda->hide();
        otraVisible_ = false;
        BitBtnAceptar->setDefault(true);
    });
    PanelOtraBusqueda->hide();

    PopupMenuTitulos = new QMenu(this);
    auto* asc = PopupMenuTitulos->addAction(QStringLiteral("    Ordenar el Campo:  Ascendentemente"));
    PopupMenuTitulos->addSeparator();
    auto* desc = PopupMenuTitulos->addAction(QStringLiteral("    Ordenar el Campo:  Descendentemente"));
    connect(asc, &QAction::triggered, this, [this] { OrdenarPorCampo(false); });
    connect(desc, &QAction::triggered, this, [this] { OrdenarPorCampo(true); });

    // Each start fires it once: it stops itself, then widens the window by 2 pixels. showEvent
    // starts it at the end of the first show.
    Timer = new QTimer(this);
    Timer->setInterval(200);
    connect(Timer, &QTimer::timeout, this, [this] {
        Timer->stop();
        resize(width() + 2, height());
    });

    conectarControles();
    // Skipped without auxiliary data, and while Inicializar sets the first item under the
    // PrimeraBusqueda guard. Otherwise the last parameter named ParCodigoTarifa (case ignored)
    // takes the sales rate for item 0 or the client rate for item 1, and the search runs again. A
    // missing parameter throws and is shown.
    connect(RadioGroupTarifas, &TqvRadioGroup::itemIndexChanged, this, [this](int i) {
        if (!e_.Usar_Datos_Auxiliares || PrimeraBusqueda)
            return;
        try {
            TqvParametro* p = nullptr;
            for (TqvParametro& x : ParametrosScan)
                if (x.Nombre.compare(QLatin1String("ParCodigoTarifa"), Qt::CaseInsensitive) == 0)
                    p = &x;
            if (!p)
                throw data::DataError(QStringLiteral("Parámetro 'ParCodigoTarifa' no encontrado"));
            p->Valor = i == 0 ? e_.CodigoTarifaVentas : e_.CodigoTarifaCliente;
            EjecutarBusqueda();
        } catch (const std::exception& ex) {
            MostrarError(ex);
        }
    });

    // The filter sees the keys of these three widgets before they do; see eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(wwIncrementalSearchScan), static_cast<QWidget*>(qvDBGridScan),
                       static_cast<QWidget*>(EditOtraBusqueda)})
        w->installEventFilter(this);
}

TqvScan::~TqvScan() = default;

void TqvScan::Inicializar(const TqvScanEntradas& e)
{
    e_ = e;
    TextoBuscar = e.TextoInicial;
    // The text gets that many underscores in front: 3 and "ABC" give "___ABC". showEvent later
    // selects the text after those n characters.
    if (e.Caracteres_Ignorar_Busqueda_F2 > 0)
        TextoBuscar = QString(e.Caracteres_Ignorar_Busqueda_F2, QLatin1Char('_')) + TextoBuscar;

    QStringList titulos;
    // Every line is appended to FormatoCamposOriginal, FormatoColumnas and the list. None of
    // these, nor AnchoTotal, is cleared here, so a second call adds to them.
    for (const QString& linea : e.FormatoCampos) {
        FormatoCamposOriginal << linea;
        const QStringList it = linea.split(QLatin1Char('@'));
        bool ok = false;
        const int ancho = it.value(1).toInt(&ok);
        // AnchoTotal adds the width, or the title length plus 6 when the title would not fit.
        // "CODIGO@10@Código" adds 10 because 10 is not under 6+1. "X@3@Descripción" adds 11+6 = 17
        // because 3 is under 12. A width that is not a number adds nothing.
        if (ok) {
            if (it.size() > 2 && ancho < it[2].size() + 1)
                AnchoTotal += int(it[2].size()) + 6;
            else
                AnchoTotal += ancho;
        }
        // The same line with tabs in place of '@', e.g. "CODIGO\t10\tCódigo"; OtraBusqueda reads
        // the field as the part before the first tab.
        FormatoColumnas << QString(linea).replace(QLatin1Char('@'), QLatin1Char('\t'));
        // value(2) gives an empty title when the line has no third part, so the list still gets
        // one row per line.
        titulos << it.value(2);
        ListBoxOtrasBusquedas->addItem(it.value(2));
    }
    // When the caller gives separate source formats, OtraBusqueda takes the field of an item from
    // them rather than from the display format.
    HayOrigen = !e.OrigenFormatoCampos.isEmpty();
    OrigenColumnas = HayOrigen ? e.OrigenFormatoCampos : FormatoColumnas;

    qvQueryScan->setTransaction(e.DataBase);
    analisis_ = qvAnalizarScan(e.SQL);
    LineasSQL = analisis_.LineasSQL;
    LineaOrder = analisis_.LineaOrder;
    LineaGroup = analisis_.LineaGroup;
    // Until ConstruirSQL replaces it, the query holds the analysed lines joined with CRLF.
    qvQueryScan->setSelectSql(LineasSQL.join(QLatin1String("\r\n")));
    ParametrosScan = e.ParametrosSQL;
    ModoBusqueda = e.ModoBusqueda;
    TablaFrom = analisis_.TablaFrom;
    AliasFrom = analisis_.AliasFrom;
    CampoCodigo = analisis_.CampoCodigo;
    CampoNombre = analisis_.CampoNombre;

    // Only the first 7 characters of the first two titles fit under the key name; a missing title
    // leaves just "F2" or "F4".
    LabelF2->setText(QStringLiteral("   F2\r\n") + titulos.value(0).left(7));
    LabelF4->setText(QStringLiteral("   F4\r\n") + titulos.value(1).left(7));

    const bool grande = e.Ventana_Scan_Grande;
    PanelOtras->setVisible(grande);
    LabelComodin->setVisible(grande);
    // Both tables are indexed by the bool grande (0 small, 1 large) and then by button. They hold
    // the design places of the buttons and of their labels.
    const int xs[2][3] = {{190, 240, 290}, {241, 291, 341}};
    const int xl[2][3] = {{198, 246, 302}, {249, 297, 353}};
    TqvBoton* bs[3] = {BotonF2, BotonF4, BotonF5};
    QLabel* ls[3] = {LabelF2, LabelF4, LabelF5};
    // The places of the design, moved on where a title needs more room than the button has.
    int x = xs[grande][0];
    for (int i = 0; i < 3; ++i) {
        ls[i]->adjustSize();
        // A button is at least 46 wide, or its label plus 6. Example in the small window: a
        // 52-wide label makes a 58 button at 190, and the next x is 190+58+4 = 252. That is past
        // F4's design place of 240, so F4 starts at 252. The label goes at max(198, 190+(58-52)/2)
        // = 198.
        bs[i]->resize(std::max(46, ls[i]->width() + 6), 40);
        x = std::max(x, xs[grande][i]);
        bs[i]->move(x, 4);
        ls[i]->move(std::max(xl[grande][i], x + (bs[i]->width() - ls[i]->width()) / 2), 8);
        x += bs[i]->width() + 4;
    }
    // In the large window nothing is kept as last typed. In the small one, unless
    // Funcionamiento_Grande is set, the initial text moves to UltimoTextoTecleado and TextoBuscar
    // is emptied. The search box is cleared in both small cases.
    if (grande) {
        resize(614, height());
        UltimoTextoTecleado.clear();
    } else {
        resize(400, height());
        if (!e.Funcionamiento_Grande) {
            UltimoTextoTecleado = TextoBuscar;
            TextoBuscar.clear();
        } else {
            UltimoTextoTecleado.clear();
        }
        wwIncrementalSearchScan->clear();
    }
    setWindowTitle(e.Caption_Ventana);

    if (e.Usar_Datos_Auxiliares) {
        LabelAlmacen->setText(QStringLiteral("Almacén: ") + e.CodigoAlmacen + QLatin1Char(' ') +
                              e.NombreAlmacen);
        RadioGroupTarifas->boton(0)->setText(QStringLiteral("   Defecto ") + e.CodigoTarifaVentas +
                                             QLatin1Char(' ') + e.NombreTarifaVentas);
        RadioGroupTarifas->boton(1)->setText(QStringLiteral("   Cliente   ") + e.CodigoTarifaCliente +
                                             QLatin1Char(' ') + e.NombreTarifaCliente);
        PrimeraBusqueda = true; // choosing the first item here runs no search
        RadioGroupTarifas->setItemIndex(0);
        PrimeraBusqueda = false;
    } else {
        LabelAlmacen->hide();
        RadioGroupTarifas->hide();
    }
}

// The kind index is clamped to 0..2 only for the title text. Kind 0 searches the code field and
// every other kind the name field. columnaBuscador_, which campoPosicionar uses, is grid column 0
// for codes and column 1 otherwise, or 0 when there is only one column.
void TqvScan::ponerCaption()
{
    static const char* const kTextos[] = {" Búsqueda por Código de ", " Búsqueda por Nombre de ",
                                          " Scan por Nombre de "};
    setWindowTitle(e_.Caption_Ventana + QString::fromUtf8(kTextos[qBound(0, ModoBusqueda, 2)]) + TablaFrom);
    CampoBusqueda = ModoBusqueda == 0 ? CampoCodigo : CampoNombre;
    columnaBuscador_ = ModoBusqueda == 0 || FormatoColumnas.size() < 2 ? 0 : 1;
}

void TqvScan::showEvent(QShowEvent* ev)
{
    QDialog::showEvent(ev);
    // The dynamic property limits the setup below to the first show; later shows only run
    // QDialog::showEvent.
    if (property("qvMostrada").toBool())
        return;
    setProperty("qvMostrada", true);
    // Six pixels per character of AnchoTotal, then clamped. AnchoTotal 60 gives 360, which becomes
    // 753 if the rate group is visible and 450 if not. AnchoTotal 200 gives 1200, which becomes
    // 1000. With the rate group visible the lower bound of 450 is never reached, because 753
    // applies first.
    const int w = 6 * AnchoTotal;
    int ancho = w;
    if (w < 753 && RadioGroupTarifas->isVisibleTo(this))
        ancho = 753;
    else if (w < 450)
        ancho = 450;
    else if (w > 1000)
        ancho = 1000;
    resize(ancho, height());

    BitBtnF6->hide();
    if (e_.Es_Tabla_Articulos) {
        CheckBoxDescatalogados->show();
        BitBtnF6->show();
        BitBtnF6->setText(e_.Es_Compras ? QStringLiteral("F6   Alta Rápida")
                                        : QStringLiteral("F6   Ver Stocks"));
        resize(width(), 600);
    } else if (e_.Es_Tabla_Clientes) {
        CheckBoxDescatalogados->hide();
        BitBtnF6->show();
        BitBtnF6->setText(QStringLiteral("F6   Alta Rápida"));
    }
    // Sets CampoBusqueda and columnaBuscador_ before primeraBusqueda, so the first search uses the
    // right field.
    ponerCaption();
    primeraBusqueda();
    if (e_.Caracteres_Ignorar_Busqueda_F2 > 0) {
        const int n = e_.Caracteres_Ignorar_Busqueda_F2;
        // Runs on the next turn of the event loop, after the first search and the focus change. It
        // then selects the search box text from position n on, leaving the ignored prefix
        // unselected.
        QTimer::singleShot(0, this,
                           [this, n] { wwIncrementalSearchScan->setSelection(n, int(TextoBuscar.size())); });
    }
    // Centred horizontally and 20 pixels above the middle vertically.
    PanelOtraBusqueda->move((width() - PanelOtraBusqueda->width()) / 2,
                            (height() - PanelOtraBusqueda->height()) / 2 - 20);
    PanelOtraBusqueda->hide();
    BitBtnAceptar->setDefault(true);
    centrarEnPantalla(e_.Caption_Ventana == QLatin1String("TPV"));
    if (e_.Control_En_Rejilla)
        qvDBGridScan->setFocus();
    else
        wwIncrementalSearchScan->setFocus();
    Timer->start();
}

// Builds the statement with repeated values included and a column count of 0, and prepares it only
// to learn how many columns the result has. ConstruirSQL passes that count to the real build, so
// this prepare runs on every rebuild.
int TqvScan::columnasResultado()
{
    TqvOpcionesScan o;
    o.CampoCodigo = CampoCodigo;
    o.CampoNombre = CampoNombre;
    o.Incluir_Valores_Repetidos = true;
    fb::Statement p(*e_.DataBase);
    p.prepare(qvConstruirSQLScan(analisis_, o, 0).Resultado);
    return p.columnCount();
}

void TqvScan::ConstruirSQL()
{
    // Closed first because the statement text is about to change.
    qvQueryScan->close();
    TqvOpcionesScan o;
    opcionesComunes(o);
    o.VerDescatalogados = CheckBoxDescatalogados->isChecked();
    sentencia_ = qvConstruirSQLScan(analisis_, o, columnasResultado());
    qvQueryScan->setSelectSql(sentencia_.Resultado);
    aplicarFormatoColumnas();
}

void TqvScan::darParametros(data::DbDataSet& q, bool conFiltro)
{
    // Prepares the query's current text on its own, only to ask which parameters it declares. Each
    // entry of ParametrosScan must be among them or the call throws. The three search parameters
    // are set only when the statement filters.
    fb::Statement p(*e_.DataBase);
    p.prepare(q.selectSql());
    // Clearing first keeps parameters of an earlier statement from staying on the query.
    q.clearParams();
    for (const TqvParametro& x : ParametrosScan) {
        if (!p.hasParam(x.Nombre))
            throw data::DataError(QStringLiteral("La sentencia no tiene el parámetro %1").arg(x.Nombre));
        q.setParam(x.Nombre, x.Valor);
    }
    if (conFiltro) {
        q.setParam(kParBuscar, sentencia_.parametros.ParBuscar);
        q.setParam(kParBuscarMay, sentencia_.parametros.ParBuscarMay);
        q.setParam(kParBuscarMin, sentencia_.parametros.ParBuscarMin);
    }
}

QList<QPair<QString, QVariant>> TqvScan::parametrosPropios() const
{
    // A statement that does not filter gets none of the search parameters.
    if (!sentencia_.conFiltro)
        return {};
    return {{kParBuscar, sentencia_.parametros.ParBuscar},
            {kParBuscarMay, sentencia_.parametros.ParBuscarMay},
            {kParBuscarMin, sentencia_.parametros.ParBuscarMin}};
}

void TqvScan::darParametrosResultado()
{
    darParametros(*qvQueryScan, sentencia_.conFiltro);
}

void TqvScan::abrirResultado()
{
    qvQueryScan->open();
    FormatearCampos();
}

void TqvScan::FormatearCampos()
{
    aplicarFormatoColumnas();
    qvFormatearCamposScan(*qvQueryScan, false);
    // Date format is applied only when the caller gave one and the query is open, to every
    // DateTime field.
    if (!e_.Formato_Fechas.isEmpty() && qvQueryScan->active())
        for (int i = 0; i < qvQueryScan->fieldCount(); ++i)
            if (qvQueryScan->field(i)->type() == data::FieldType::DateTime)
                qvQueryScan->field(i)->setDisplayFormat(e_.Formato_Fechas);
}

QString TqvScan::campoPosicionar() const
{
    // The field of the grid column chosen by ponerCaption or OtraBusqueda.
    return qvDBGridScan->modeloColumnas()->nombreCampo(columnaBuscador_);
}

void TqvScan::CambiarModoBusqueda(int modo)
{
    // The order matters: the kind first, then ponerCaption sets the searched field and column,
    // then the typed text is taken, the search runs and the grid is positioned on that text.
    try {
        ModoBusqueda = modo;
        ponerCaption();
        TextoBuscar = wwIncrementalSearchScan->text();
        EjecutarBusqueda();
        posicionar(wwIncrementalSearchScan->text());
        wwIncrementalSearchScan->setFocus();
    } catch (const std::exception& ex) {
        // Only the program's own failures are shown; anything else (a test's unexpected
        // dialog) goes on up.
        MostrarError(ex);
    }
}

void TqvScan::OtraBusqueda(int item)
{
    // Rows outside FormatoColumnas, such as -1, are ignored.
    if (item < 0 || item >= FormatoColumnas.size())
        return;
    const QString origen = HayOrigen ? OrigenColumnas.value(item) : QString();
    // With a source line, the field is the part before the first tab and then before the first
    // '@'; otherwise it is the display line's part before the first tab.
    QString campo = !origen.isEmpty()
        ? origen.section(QLatin1Char('\t'), 0, 0).section(QLatin1Char('@'), 0, 0)
        : FormatoColumnas[item].section(QLatin1Char('\t'), 0, 0);
    // A bare field gets the trimmed FROM alias: "NOMBRE" with alias " A " becomes "A.NOMBRE".
    if (!campo.contains(QLatin1Char('.')))
        campo = AliasFrom.trimmed() + QLatin1Char('.') + campo;
    columnaBuscador_ = item;
    const QString texto = ListBoxOtrasBusquedas->item(item)->text();
    // Items 0 and 1 become the code and name kinds directly, and both set CampoNombre and
    // CampoBusqueda to the item's field. They search at once only when there is text to search.
    if (item <= 1) {
        ModoBusqueda = item;
        setWindowTitle(e_.Caption_Ventana + QStringLiteral(" Búsqueda por ") + texto);
        CampoNombre = CampoBusqueda = campo;
        if (!TextoBuscar.isEmpty()) {
            EjecutarBusqueda();
            wwIncrementalSearchScan->setFocus();
        }
        return;
    }
    // Any other item opens the floating panel for its own text, instead of using the main box.
    ModoBusqueda = 2;
    setWindowTitle(e_.Caption_Ventana + QStringLiteral(" Scan por ") + texto);
    LabelOtraBusqueda->setText(QStringLiteral("Scan por ") + texto.toUpper());
    EditOtraBusqueda->clear();
    PanelOtraBusqueda->show();
    PanelOtraBusqueda->raise();
    otraVisible_ = true;
    // Keeps the chosen field until AceptarOtraBusqueda reads it back.
    setProperty("qvOtraCampo", campo);
    EditOtraBusqueda->setFocus();
    BotonAceptarOtra->setDefault(true);
}

void TqvScan::AceptarOtraBusqueda()
{
    // The panel's text also goes into the main box. With empty text the panel only closes and no
    // search runs.
    TextoBuscar = EditOtraBusqueda->text();
    wwIncrementalSearchScan->setText(TextoBuscar);
    CampoNombre = CampoBusqueda = property("qvOtraCampo").toString();
    if (!TextoBuscar.isEmpty()) {
        EjecutarBusqueda();
        wwIncrementalSearchScan->setFocus();
    }
    PanelOtraBusqueda->hide();
    otraVisible_ = false;
    BitBtnAceptar->setDefault(true);
}

void TqvScan::OrdenarPorCampo(bool descendente)
{
    // With no CampoOrden only the error is shown and the query is left as it is.
    if (CampoOrden.isEmpty()) {
        MensajeDlg(QStringLiteral("Error, Imposible Ordenar por este Campo"), mtError, mbOK);
        return;
    }
    try {
        qvQueryScan->disableControls();
        qvQueryScan->close();
        // The ORDER clause is rewritten in the current statement's lines, so the filter and
        // options of the last build stay. The parameters are then applied again because the text
        // changed.
        QStringList lineas = qvQueryScan->selectSql().split(QStringLiteral("\r\n"));
        qvOrdenarLineas(lineas, CampoOrden, descendente);
        const auto guardados = sentencia_;
        qvQueryScan->setSelectSql(lineas.join(QStringLiteral("\r\n")));
        darParametros(*qvQueryScan, guardados.conFiltro);
        qvQueryScan->open();
        qvQueryScan->enableControls();
        FormatearCampos();
    } catch (const std::exception& ex) {
        // Controls are enabled again even on failure, so the grid does not stay frozen.
        qvQueryScan->enableControls();
        mostrarErrorScan(TextoError(ex));
    }
}

bool TqvScan::eventFilter(QObject* o, QEvent* ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        // In the floating panel, Enter accepts and Escape cancels; every other key goes on to the
        // edit.
        if (o == EditOtraBusqueda) {
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                AceptarOtraBusqueda();
                return true;
            }
            if (k->key() == Qt::Key_Escape) {
                BotonCancelarOtra->click();
                return true;
            }
            return false;
        }
        // The search box text is taken before the key reaches the box, so teclaEnControl sees the
        // text without this key.
        TextoBuscar = wwIncrementalSearchScan->text();
        if (teclaEnControl(o, k))
            return true;
    }
    return QDialog::eventFilter(o, ev);
}

void TqvScan::keyPressEvent(QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter takes the current row's first column. It closes the window only while the floating
        // panel is hidden, otherwise it only records the value.
        ValorSeleccionado = primeraColumna();
        if (!otraVisible_)
            accept();
        return;
    case Qt::Key_Escape:
        if (!otraVisible_)
            reject();
        else
            BotonCancelarOtra->click();
        return;
    default:
        TqvScanBase::keyPressEvent(k);
    }
}

void TqvScan::done(int r)
{
    try {
        // Every close, accept or reject, passes here and takes primeraColumna() again.
        ValorSeleccionado = primeraColumna();
    } catch (const std::exception& ex) {
        MostrarError(ex); // the window closes all the same, with nothing chosen
    }
    QDialog::done(r);
}

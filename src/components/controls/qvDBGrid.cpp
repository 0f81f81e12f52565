/*
 * A table view over a dataset whose columns come from a list of tab-separated entries: section 1
 * is a width in characters, section 2 the title, and "T" in section 3 makes the column read-only.
 * TqvModeloRejilla maps each grid column by field name onto the dataset model and keeps the same
 * rows, and the delegate draws an expand button in one chosen column and turns "." and "," into
 * the decimal separator in numeric cell editors. The grid keeps the view's current cell and the
 * dataset's current record in step in both directions, with moviendo_ stopping the round trip. It
 * writes the user's column moves and resizes back into the list, and loads and saves that list in
 * an ini file when the focus enters or leaves the grid. A footer header below the rows copies the
 * title row's widths, order and horizontal offset.
 */
#include "components/controls/qvDBGrid.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "components/controls/qvTeclas.h"
#include "platform/error/TextosError.h"
#include "services/dialogs/VariosDialogos.h"
#include <algorithm>
#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

// --- model --------------------------------------------------------------------------------

TqvModeloRejilla::TqvModeloRejilla(data::DataSetModel* base, QObject* parent)
    : QAbstractTableModel(parent), base_(base)
{
    // A reset of the dataset model resets this one too, so the row count and indexes are always
    // re-read together.
    connect(base, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(base, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // Rows a dataset fetches as the grid scrolls come at the end.
    connect(base, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(base, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    // Source columns map to grid columns by name, not position, so a change in any source cell
    // repaints whole rows a..b; with no columns there is no valid index to send.
    connect(base, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        if (columnCount() > 0)
            emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
    });
}

void TqvModeloRejilla::setColumnas(const QStringList& columnas)
{
    // A reset makes the view re-read the column count, titles and flags, and through modelReset
    // the grid reapplies widths and order.
    beginResetModel();
    columnas_ = columnas;
    endResetModel();
}

void TqvModeloRejilla::cambiarSinReiniciar(const QStringList& columnas)
{
    // No reset: used when only widths in the text changed, so the header keeps its current sizes
    // and the current cell stays.
    columnas_ = columnas;
}

QString TqvModeloRejilla::nombreCampo(int c) const
{
    return c >= 0 && c < columnas_.size() ? qvCampoDeColumna(columnas_[c]) : QString();
}

data::Field* TqvModeloRejilla::campo(int c) const
{
    // Unknown field names and out-of-range columns give -1 from columnOf, and so a null field.
    const int o = base_->columnOf(nombreCampo(c));
    return o >= 0 ? base_->fieldAt(o) : nullptr;
}

QModelIndex TqvModeloRejilla::origen(const QModelIndex& i) const
{
    // Rows pass through unchanged; the column is found by field name, and an invalid result means
    // the field is not in the dataset.
    const int o = base_->columnOf(nombreCampo(i.column()));
    return o >= 0 ? base_->index(i.row(), o) : QModelIndex();
}

int TqvModeloRejilla::rowCount(const QModelIndex& p) const
{
    return p.isValid() ? 0 : base_->rowCount();
}

int TqvModeloRejilla::columnCount(const QModelIndex& p) const
{
    return p.isValid() ? 0 : int(columnas_.size());
}

QVariant TqvModeloRejilla::data(const QModelIndex& i, int role) const
{
    const QModelIndex o = origen(i);
    return o.isValid() ? base_->data(o, role) : QVariant();
}

QVariant TqvModeloRejilla::headerData(int s, Qt::Orientation o, int role) const
{
    // The title is tab section 2: for "a\t10\tTotal\tT" it is "Total".
    if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < columnas_.size())
        return columnas_[s].section(QLatin1Char('\t'), 2, 2);
    return base_->headerData(s, o, role);
}

Qt::ItemFlags TqvModeloRejilla::flags(const QModelIndex& i) const
{
    const QModelIndex o = origen(i);
    if (!o.isValid())
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Qt::ItemFlags f = base_->flags(o);
    // Section 3 "T" removes editing even when the dataset allows it.
    if (columnas_[i.column()].section(QLatin1Char('\t'), 3, 3) == QLatin1String("T"))
        f &= ~Qt::ItemIsEditable;
    return f;
}

bool TqvModeloRejilla::setData(const QModelIndex& i, const QVariant& v, int role)
{
    const QModelIndex o = origen(i);
    return o.isValid() && base_->setData(o, v, role);
}

// --- footer -------------------------------------------------------------------------------

// Column count of the grid, titles taken from the footer texts of each column's field.
class TqvModeloPie : public QAbstractTableModel {
public:
    TqvModeloPie(const TqvModeloRejilla* columnas, const QHash<QString, QString>* textos, QObject* parent)
        : QAbstractTableModel(parent), columnas_(columnas), textos_(textos)
    {
    }
    // No rows: the model exists only to give a QHeaderView its section count and texts.
    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex& p) const override
    {
        return p.isValid() ? 0 : columnas_->columnCount();
    }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return textos_->value(columnas_->nombreCampo(s));
        return {};
    }
    // An empty reset, so the footer header re-reads the column count.
    void reiniciar()
    {
        beginResetModel();
        endResetModel();
    }
    void cambiado(int c) { emit headerDataChanged(Qt::Horizontal, c, c); }

private:
    const TqvModeloRejilla* columnas_;
    const QHash<QString, QString>* textos_;
};

namespace {

// The expand button: a 9-pixel box at the left of the cell, centred in height.
QRect cajaExpansion(const QRect& celda)
{
    // Example: a 20-pixel-high cell at (x, y) gives a box at (x+3, y+5), 9 by 9.
    return {celda.left() + 3, celda.top() + (celda.height() - 9) / 2, 9, 9};
}

} // namespace

// --- cell editor ----------------------------------------------------------------------------

class TqvDelegadoRejilla : public QStyledItemDelegate {
public:
    explicit TqvDelegadoRejilla(TqvDBGrid* g) : QStyledItemDelegate(g), grid_(g) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        // The property marks the editor for the key translation in eventFilter below, which the
        // delegate receives as the editor's event filter.
        if (auto* le = qobject_cast<QLineEdit*>(w))
            le->setProperty("qvColumnaDecimal", grid_->columnaDecimal(i.column()));
        return w;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Decimal separator inside the cell editor too.
        if (e->type() == QEvent::KeyPress && o->property("qvColumnaDecimal").toBool()) {
            // A non-null replacement is sent in place of the original key, which is then
            // swallowed.
            if (std::unique_ptr<QKeyEvent> k{qvTeclaDecimal(static_cast<QKeyEvent*>(e))}) {
                QApplication::sendEvent(o, k.get());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        // A null rect means the cell is not in the expansion column.
        if (grid_->botonExpansion(i).isNull()) {
            QStyledItemDelegate::paint(p, o, i);
            return;
        }
        // Background over the whole cell, the text beside the button.
        QStyleOptionViewItem fondo(o);
        // Background and selection are drawn over the whole cell with no text and no focus frame;
        // the text is painted separately, moved right.
        initStyleOption(&fondo, i);
        fondo.text.clear();
        fondo.state &= ~QStyle::State_HasFocus;
        const QWidget* w = o.widget;
        (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &fondo, p, w);
        const QRect caja = cajaExpansion(o.rect);
        QStyleOptionViewItem texto(o);
        // The text starts 3 pixels right of the box.
        texto.rect.setLeft(caja.right() + 3);
        QStyledItemDelegate::paint(p, texto, i);

        // Only the current row shows "-" while expanded; every other row shows "+".
        const bool menos = grid_->expandido() && grid_->currentIndex().row() == i.row();
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        p->setPen(QColor(128, 128, 128));
        p->setBrush(Qt::white);
        p->drawRect(caja.adjusted(0, 0, -1, -1));
        p->setPen(QColor(42, 42, 42));
        // The box spans left..left+8, so cx and cy are its centre and each stroke is 5 pixels
        // long; the vertical stroke is left out to give "-".
        const int cx = caja.left() + 4, cy = caja.top() + 4;
        p->drawLine(caja.left() + 2, cy, caja.right() - 2, cy);
        if (!menos)
            p->drawLine(cx, caja.top() + 2, cx, caja.bottom() - 2);
        p->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        QStyledItemDelegate::initStyleOption(o, i);
        // The hook may change colours or font per cell; it applies to plain cells and to cells
        // with a button alike.
        if (grid_->alPintarCelda)
            grid_->alPintarCelda(*o, i);
    }

private:
    TqvDBGrid* grid_;
};

// --- grid -----------------------------------------------------------------------------------

TqvDBGrid::TqvDBGrid(QWidget* parent) : QTableView(parent), columnas_(&modelo_)
{
    // The view shows the column proxy; modelo_ is the dataset model behind it.
    setModel(&columnas_);
    setItemDelegate(new TqvDelegadoRejilla(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: rgb(253, 224, 138); color: rgb(42, 42, 42); "
                       "font: bold 9pt \"Verdana\"; }"));
    QFont f(QStringLiteral("Verdana"), 8);
    setFont(f);
    // Two title lines, so a title wider than its column wraps instead of being cut; cells
    // stay on one line, as in every list of the program.
    QFont titulo(QStringLiteral("Verdana"), 9, QFont::Bold);
    horizontalHeader()->setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
    horizontalHeader()->setFixedHeight(2 * QFontMetrics(titulo).lineSpacing() + 8);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(f).lineSpacing() + 6);
    QPalette p = palette();
    p.setColor(QPalette::Text, QColor(42, 42, 42));
    setPalette(p);
    // The column list follows the user's moves and resizes at once, so a reload of the rows
    // keeps them.
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] {
        // Queued, so the reset that a reorder causes in leerDisposicionVisual does not happen
        // inside the header's own move signal; aplicando_ skips the moves and resizes
        // aplicarColumnas makes itself.
        if (!aplicando_)
            QMetaObject::invokeMethod(
                this, [this] { leerDisposicionVisual(); }, Qt::QueuedConnection);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!aplicando_)
            leerDisposicionVisual();
    });
    // A record move in the dataset moves the view's cursor.
    connect(&modelo_, &data::DataSetModel::currentRowChanged, this, &TqvDBGrid::filaActualCambiada);

    modeloPie_ = new TqvModeloPie(&columnas_, &textosPie_, this);
    pie_ = new QHeaderView(Qt::Horizontal, this);
    pie_->setObjectName(QStringLiteral("Pie"));
    pie_->setModel(modeloPie_);
    pie_->setSectionsClickable(false);
    pie_->setSectionsMovable(false);
    pie_->setHighlightSections(false);
    // Footer sizes are never set by hand or by the footer itself; sincronizarPie copies them from
    // the title row.
    pie_->setSectionResizeMode(QHeaderView::Fixed);
    pie_->setFocusPolicy(Qt::NoFocus);
    pie_->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    pie_->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: rgb(240, 240, 240); color: rgb(42, 42, 42); "
        "font: bold 8pt \"Verdana\"; padding: 0px 3px; border: 0px; "
        "border-right: 1px solid rgb(190, 190, 190); border-top: 1px solid rgb(190, 190, 190); }"));
    pie_->setFixedHeight(QFontMetrics(QFont(QStringLiteral("Verdana"), 8, QFont::Bold)).lineSpacing() + 8);
    // Hidden until setPieVisible(true), which also reserves its strip.
    pie_->hide();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int, int, int) { sincronizarPie(); });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { sincronizarPie(); });

    // The footer takes the new column count before the columns get their widths.
    connect(&columnas_, &QAbstractItemModel::modelReset, this, [this] { modeloPie_->reiniciar(); });
    // After any column reset: widths and order are reapplied, the cursor returns to the dataset's
    // current record, the expansion closes if it can no longer apply, and the footer texts are
    // asked for again.
    connect(&columnas_, &QAbstractItemModel::modelReset, this, [this] {
        aplicarColumnas();
        data::DataSet* d = dataSet();
        if (d && d->active())
            filaActualCambiada(d->currentRow());
        if (expandido_ && (!d || !d->active() || columnas_.rowCount() == 0 || columnaDeExpansion() < 0))
            setExpandido(false);
        if (pieVisible_)
            emit OnUpdateFooter();
    });
}

TqvDBGrid::~TqvDBGrid() = default;

void TqvDBGrid::setDataSource(data::DataSource* ds)
{
    // The previous source's connection is dropped, so an old source can no longer swap the
    // dataset.
    disconnect(enlaceFuente_);
    fuente_ = ds;
    modelo_.setDataSet(ds ? ds->dataSet() : nullptr);
    if (ds)
        enlaceFuente_ = connect(ds, &data::DataSource::dataChanged, this, [this] {
            if (fuente_ && fuente_->dataSet() != modelo_.dataSet())
                modelo_.setDataSet(fuente_->dataSet());
        });
}

QStringList TqvDBGrid::Selected() const
{
    return columnas_.columnas();
}

void TqvDBGrid::setSelected(const QStringList& c)
{
    columnas_.setColumnas(c);
}

int TqvDBGrid::anchoCaracter() const
{
    // Widths count characters; a digit is the widest common one in numbers and dates, and in
    // some fonts wider than the average.
    return qMax(1, qMax(fontMetrics().averageCharWidth(), fontMetrics().horizontalAdvance(QLatin1Char('0'))));
}

int TqvDBGrid::anchoPalabraTitulo(const QString& titulo) const
{
    // A title wraps between its words, never inside one: a column narrower than its longest
    // word shows a piece of it ("ódig" for "Código").
    static const QFont fuente(QStringLiteral("Verdana"), 9, QFont::Bold);
    const QFontMetrics m(fuente);
    int ancho = 0;
    for (const QString& palabra : titulo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ancho = std::max(ancho, m.horizontalAdvance(palabra));
    // 12 pixels of margin; an empty title gives 0, so only the character width counts. Example:
    // longest word 50 pixels gives 62.
    return ancho == 0 ? 0 : ancho + 12;
}

void TqvDBGrid::aplicarColumnas()
{
    const QStringList& c = columnas_.columnas();
    QHeaderView* h = horizontalHeader();
    aplicando_ = true;
    for (int i = 0; i < c.size(); ++i) {
        // Logical column i goes to visual place i, so the screen order matches the list; working
        // left to right leaves places already set untouched.
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
        bool ok = false;
        const int ancho = c[i].section(QLatin1Char('\t'), 1, 1).toInt(&ok);
        // Example: 10 characters at 7 pixels gives 78, beating a title word of 62, so the column
        // is 78 wide; a missing or zero width leaves the column as it is.
        if (ok && ancho > 0)
            setColumnWidth(i,
                           std::max(ancho * anchoCaracter() + 8,
                                    anchoPalabraTitulo(c[i].section(QLatin1Char('\t'), 2, 2))));
    }
    aplicando_ = false;
    // Called after aplicando_ drops, so the footer copies the final widths and order in one pass.
    sincronizarPie();
}

void TqvDBGrid::setPieVisible(bool visible)
{
    if (visible == pieVisible_)
        return;
    pieVisible_ = visible;
    pie_->setVisible(visible);
    updateGeometries();
    if (visible)
        emit OnUpdateFooter();
}

void TqvDBGrid::setTextoPie(const QString& campo, const QString& texto)
{
    // value() gives an empty QString for an absent key, so contains() keeps a first empty text
    // from being skipped.
    if (textosPie_.value(campo) == texto && textosPie_.contains(campo))
        return;
    textosPie_.insert(campo, texto);
    // One field may show in several columns; each one's footer section repaints.
    for (int c = 0; c < columnas_.columnCount(); ++c)
        if (columnas_.nombreCampo(c) == campo)
            modeloPie_->cambiado(c);
}

// Same widths, order and scroll position as the title row.
void TqvDBGrid::sincronizarPie()
{
    if (!pieVisible_)
        return;
    QHeaderView* h = horizontalHeader();
    // The smaller count keeps indexes valid while the footer's count is not yet refreshed.
    const int n = qMin(h->count(), pie_->count());
    for (int l = 0; l < n; ++l) {
        // Sizes and hidden state are copied by logical index, then order by visual place.
        if (pie_->sectionSize(l) != h->sectionSize(l))
            pie_->resizeSection(l, h->sectionSize(l));
        if (pie_->isSectionHidden(l) != h->isSectionHidden(l))
            pie_->setSectionHidden(l, h->isSectionHidden(l));
    }
    for (int v = 0; v < n; ++v) {
        // Each visual place v in turn gets the same logical column as the title row; moveSection
        // shifts the rest, so going left to right settles each place.
        const int l = h->logicalIndex(v);
        if (pie_->visualIndex(l) != v)
            pie_->moveSection(pie_->visualIndex(l), v);
    }
    // The footer scrolls sideways with the title row.
    pie_->setOffset(h->offset());
}

void TqvDBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!pieVisible_)
        return;
    // The table view leaves no room below the rows: the footer takes a strip between them and
    // the horizontal scroll bar.
    const int alto = pie_->height();
    const QMargins m = viewportMargins();
    // The bottom margin reserves the footer's height between the rows and the scroll bar.
    if (m.bottom() != alto)
        setViewportMargins(m.left(), m.top(), m.right(), alto);
    const QRect v = viewport()->geometry();
    // QRect::bottom is inclusive, so the footer starts on the first pixel below the viewport.
    pie_->setGeometry(v.left(), v.bottom() + 1, v.width(), alto);
    sincronizarPie();
}

void TqvDBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only a horizontal scroll moves the footer.
    if (dx && pieVisible_)
        pie_->setOffset(horizontalHeader()->offset());
}

// --- expand button --------------------------------------------------------------------------

int TqvDBGrid::columnaDeExpansion() const
{
    // -1 when no expansion field is set or when no column shows it; the first matching column
    // wins.
    if (columnaExpansion_.isEmpty())
        return -1;
    for (int c = 0; c < columnas_.columnCount(); ++c)
        if (columnas_.nombreCampo(c) == columnaExpansion_)
            return c;
    return -1;
}

void TqvDBGrid::setColumnaExpansion(const QString& campo)
{
    if (campo == columnaExpansion_)
        return;
    // Collapsing first sends OnCollapse while the old field is still the expansion field.
    if (expandido_)
        setExpandido(false);
    columnaExpansion_ = campo;
    viewport()->update();
}

void TqvDBGrid::setExpandido(bool e)
{
    const data::DataSet* d = dataSet();
    // An expand that cannot apply becomes a collapse: on an empty dataset, e turns false, and if
    // already collapsed nothing is emitted.
    if (e && (columnaDeExpansion() < 0 || !d || !d->active() || columnas_.rowCount() == 0))
        e = false;
    if (e == expandido_)
        return;
    expandido_ = e;
    viewport()->update();
    // Signals go out only on a real change.
    if (e)
        emit OnExpand();
    else
        emit OnCollapse();
}

QRect TqvDBGrid::botonExpansion(const QModelIndex& celda) const
{
    if (!celda.isValid() || celda.column() != columnaDeExpansion())
        return {};
    return cajaExpansion(visualRect(celda));
}

bool TqvDBGrid::enBotonExpansion(const QPoint& p, QModelIndex* celda) const
{
    const QModelIndex i = indexAt(p);
    const QRect caja = botonExpansion(i);
    // The clickable area is 2 pixels wider on each side: 13 by 13 around the 9 by 9 box.
    if (caja.isNull() || !caja.adjusted(-2, -2, 2, 2).contains(p))
        return false;
    if (celda)
        *celda = i;
    return true;
}

void TqvDBGrid::mousePressEvent(QMouseEvent* e)
{
    QModelIndex i;
    if (e->button() == Qt::LeftButton && enBotonExpansion(e->position().toPoint(), &i)) {
        // Taken before setCurrentIndex moves the cursor: a click on the current row's button while
        // expanded collapses; any other click expands, which for another row moves the expansion
        // there.
        const bool mismaFila = currentIndex().isValid() && currentIndex().row() == i.row();
        setCurrentIndex(i);
        setExpandido(!(expandido_ && mismaFila));
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void TqvDBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // The press already toggled; no cell editor on the button.
    if (e->button() == Qt::LeftButton && enBotonExpansion(e->position().toPoint())) {
        e->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(e);
}

// The user may have moved or resized columns: the column list follows the header.
void TqvDBGrid::leerDisposicionVisual()
{
    const QStringList& c = columnas_.columnas();
    QHeaderView* h = horizontalHeader();
    QStringList nueva;
    bool orden = false, ancho = false;
    // Walking visual places builds the new list in screen order; l is the logical column shown at
    // place v.
    for (int v = 0; v < c.size(); ++v) {
        const int l = h->logicalIndex(v);
        QStringList it = c[l].split(QLatin1Char('\t'));
        bool ok = false;
        const int antes = it.value(1).toInt(&ok);
        // A column widened only for its title's word keeps its width in characters.
        const bool comoSeAplico = ok &&
            columnWidth(l) == std::max(antes * anchoCaracter() + 8, anchoPalabraTitulo(it.value(2)));
        const int ahora = comoSeAplico ? antes
                                       : qMax(1, qRound((columnWidth(l) - 8) / double(anchoCaracter())));
        // Entries without a readable width are copied unchanged.
        if (ok && antes != ahora) {
            it[1] = QString::number(ahora);
            ancho = true;
        }
        // Any logical column away from its visual place means reordered; setColumnas then resets,
        // and aplicarColumnas puts the sections back in logical order.
        orden = orden || l != v;
        nueva << it.join(QLatin1Char('\t'));
    }
    if (orden)
        columnas_.setColumnas(nueva);
    else if (ancho)
        columnas_.cambiarSinReiniciar(nueva);
}

QString TqvDBGrid::seccionDisposicion() const
{
    const QWidget* w = window();
    // The section name is the window's objectName followed by the grid's; a grid that is its own
    // window uses its name alone.
    return (w && w != this ? w->objectName() : QString()) + objectName();
}

void TqvDBGrid::GuardarDisposicion()
{
    disposicionActiva_ = true;
    try {
        // The list is brought up to date with the screen before it is written.
        leerDisposicionVisual();
        ini::IniFile f(sys::programFile(kFicheroRejillas));
        qvEscribirDisposicion(f, seccionDisposicion(), columnas_.columnas(), IniDelimitador);
        f.save();
    } catch (...) {
        // A read-only program folder leaves the layout unsaved.
    }
}

void TqvDBGrid::CargarDisposicion()
{
    data::DataSet* d = dataSet();
    // With no active dataset nothing is read and the current list stays.
    if (!d || !d->active()) {
        disposicionActiva_ = false;
        return;
    }
    disposicionActiva_ = true;
    QStringList leidas;
    try {
        const ini::IniFile f(sys::programFile(kFicheroRejillas));
        leidas = qvLeerDisposicion(f, seccionDisposicion(), IniDelimitador);
    } catch (const TqvErrorDisposicion&) {
        MostrarMensajeDlg(kMensajeDelimitador, mtError, mbOK);
        return; // the previous column list stays
    } catch (const std::exception& e) {
        // An unreadable layout file must not stop the window: it opens with the columns it has.
        qWarning().noquote() << QStringLiteral("Disposición de la rejilla no leída:") << TextoError(e);
        return;
    }
    // An empty read or the same list causes no reset, so the current cell is kept.
    if (!leidas.isEmpty() && leidas != columnas_.columnas())
        columnas_.setColumnas(leidas);
}

void TqvDBGrid::ComprobarDisposicion()
{
    data::DataSet* d = dataSet();
    if (!d || !d->active())
        return;
    int entradas = 0;
    try {
        const ini::IniFile f(sys::programFile(kFicheroRejillas));
        // Compares only the number of keys in the section with the number of columns; any mismatch
        // rewrites the stored layout from the current columns.
        entradas = int(f.keys(seccionDisposicion()).size());
    } catch (const std::exception& e) {
        // Without the file to compare there is nothing to save over; the next check tries again.
        qWarning().noquote() << QStringLiteral("Disposición de la rejilla no comprobada:") << TextoError(e);
        return;
    }
    if (entradas != columnas_.columnas().size())
        GuardarDisposicion();
}

void TqvDBGrid::CambiarTituloColumna(const QString& Campo, const QString& Titulo)
{
    QStringList c = columnas_.columnas();
    // A false result leaves both the list and the file untouched.
    if (!qvCambiarTituloColumna(c, Campo, Titulo))
        return;
    columnas_.setColumnas(c);
    if (GuardarColumnas)
        GuardarDisposicion();
}

void TqvDBGrid::DrawColumnCell(const QRect& rect, int dataCol, const QString& column, int state)
{
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, rect, dataCol, column, state);
}

QString TqvDBGrid::campoActual() const
{
    return columnas_.nombreCampo(columnaActual());
}

void TqvDBGrid::seleccionarColumna(int c)
{
    // The current row is kept, row 0 when there is none.
    const int fila = currentIndex().isValid() ? currentIndex().row() : 0;
    // With no rows the invalid index clears the current cell; an out-of-range column changes
    // nothing.
    if (columnas_.rowCount() == 0 || c < 0 || c >= columnas_.columnCount()) {
        if (c >= 0 && c < columnas_.columnCount())
            setCurrentIndex(columnas_.index(-1, c));
        return;
    }
    setCurrentIndex(columnas_.index(fila, c));
}

bool TqvDBGrid::columnaDecimal(int c) const
{
    const data::Field* f = columnas_.campo(c);
    return f &&
        (f->type() == data::FieldType::Float || f->type() == data::FieldType::Currency ||
         f->type() == data::FieldType::Bcd);
}

void TqvDBGrid::filaActualCambiada(int fila)
{
    // moviendo_ stops the loop setCurrentIndex, currentChanged, setRecNo, currentRowChanged, back
    // here.
    if (moviendo_ || fila < 0 || fila >= columnas_.rowCount())
        return;
    moviendo_ = true;
    const int c = currentIndex().isValid() ? currentIndex().column() : 0;
    // The column is clamped into the current range: column 5 after a reset to 3 columns becomes 2.
    setCurrentIndex(columnas_.index(fila, qMin(c, qMax(0, columnas_.columnCount() - 1))));
    moviendo_ = false;
}

void TqvDBGrid::currentChanged(const QModelIndex& actual, const QModelIndex& anterior)
{
    QTableView::currentChanged(actual, anterior);
    // The "-" goes with the current row.
    if (expandido_ && actual.row() != anterior.row())
        viewport()->update();
    data::DataSet* d = dataSet();
    // No record move while the move comes from the dataset, or when the row is already the
    // dataset's current one.
    if (moviendo_ || !d || !d->active() || !actual.isValid() || actual.row() == d->currentRow())
        return;
    moviendo_ = true;
    try {
        // Records are numbered from 1: view row 0 is record 1.
        d->setRecNo(actual.row() + 1);
    } catch (const std::exception& e) {
        MostrarError(e);
    }
    moviendo_ = false;
}

bool TqvDBGrid::event(QEvent* e)
{
    // Tab reaches keyPressEvent instead of moving the focus out of the grid.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // Handled before the view's own Tab handling, which would move the focus between
            // widgets.
            keyPressEvent(k);
            return true;
        }
    }
    return QTableView::event(e);
}

// Always true. Steps one column; at the last or first column it either emits OnKeyDown alone
// (MoveByRow false) or moves a row. Example: 4 columns, column 3, forward goes to the next row's
// column 0; on the last row the cursor stays.
bool TqvDBGrid::paso(bool atras, Qt::KeyboardModifiers mods, int tecla)
{
    const int n = columnas_.columnCount();
    const int c = columnaActual();
    if (!atras && c < n - 1) {
        seleccionarColumna(c + 1);
        return true;
    }
    if (atras && c > 0) {
        seleccionarColumna(c - 1);
        return true;
    }
    if (!MoveByRow) {
        emit OnKeyDown(tecla, mods);
        return true;
    }
    // Row-moving effect at the ends: next row's first column, previous row's last.
    const int fila = currentIndex().isValid() ? currentIndex().row() : 0;
    const int destino = atras ? fila - 1 : fila + 1;
    if (destino >= 0 && destino < columnas_.rowCount())
        setCurrentIndex(columnas_.index(destino, atras ? n - 1 : 0));
    emit OnKeyDown(tecla, mods);
    return true;
}

void TqvDBGrid::keyPressEvent(QKeyEvent* e)
{
    const int k = e->key();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    // Returning here keeps "+" and "-" from opening the cell editor.
    if ((k == Qt::Key_Plus || k == Qt::Key_Minus) && currentIndex().isValid() &&
        currentIndex().column() == columnaDeExpansion()) {
        setExpandido(k == Qt::Key_Plus);
        return;
    }
    if (EnterToTab) {
        if ((k == Qt::Key_Tab || k == Qt::Key_Return || k == Qt::Key_Enter) && !shift) {
            paso(false, e->modifiers(), k);
            return;
        }
        if (k == Qt::Key_Backtab || (k == Qt::Key_Tab && shift)) {
            paso(true, e->modifiers(), k);
            return;
        }
        // With MoveByRow false, page and vertical keys never move the cursor; they only reach
        // OnKeyDown.
        if (!MoveByRow &&
            (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Up || k == Qt::Key_Down)) {
            emit OnKeyDown(k, e->modifiers());
            return;
        }
    }
    // Every other key is reported before the view handles it.
    emit OnKeyDown(k, e->modifiers());
    // The last row is the source's last, not the last fetched so far.
    if (k == Qt::Key_End && (e->modifiers() & Qt::ControlModifier))
        traerTodas();
    if (columnaDecimal(columnaActual())) {
        // Covers the key typed on the grid itself, which opens the editor with that key.
        if (std::unique_ptr<QKeyEvent> d{qvTeclaDecimal(e)}) {
            QTableView::keyPressEvent(d.get());
            return;
        }
    }
    QTableView::keyPressEvent(e);
    // A key the view left goes on to the window, where Enter would press its default button:
    // a grid's Enter never does.
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        e->accept();
}

void TqvDBGrid::traerTodas()
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stops when the model cannot fetch or a fetch adds no rows, so a model that keeps offering
    // rows but adds none cannot loop forever.
    for (int antes = -1; m->canFetchMore({}) && m->rowCount() != antes;) {
        antes = m->rowCount();
        m->fetchMore({});
    }
    QApplication::restoreOverrideCursor();
}

void TqvDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab, Shift+Tab and Enter inside the cell editor step as they do on the grid.
    QTableView::closeEditor(
        editor, hint == QAbstractItemDelegate::RevertModelCache ? hint : QAbstractItemDelegate::NoHint);
    if (!EnterToTab)
        return;
    // Tab closes the editor with EditNextItem and Enter with SubmitModelCache; both step forward.
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::SubmitModelCache)
        paso(false, Qt::NoModifier, Qt::Key_Tab);
    else if (hint == QAbstractItemDelegate::EditPreviousItem)
        paso(true, Qt::ShiftModifier, Qt::Key_Backtab);
}

void TqvDBGrid::focusInEvent(QFocusEvent* e)
{
    // dentro_ limits this to the first focus-in of each stay, so coming back from the cell editor
    // reloads nothing. The check runs before loading, so a stored layout with a different column
    // count is rewritten from the current columns before it is read.
    if (!dentro_) {
        dentro_ = true;
        if (GuardarColumnas) {
            if (FiltrarRejillas)
                ComprobarDisposicion();
            CargarDisposicion();
        }
        emit OnEnter();
    }
    QTableView::focusInEvent(e);
}

void TqvDBGrid::focusOutEvent(QFocusEvent* e)
{
    // The cell editor is part of the grid: only leaving the grid as a whole counts.
    QWidget* f = QApplication::focusWidget();
    // A new focus widget inside the grid, such as the cell editor, is not leaving.
    if (!(f && isAncestorOf(f))) {
        dentro_ = false;
        if (GuardarColumnas)
            GuardarDisposicion();
    }
    QTableView::focusOutEvent(e);
}

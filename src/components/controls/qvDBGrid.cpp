#include "components/controls/qvDBGrid.h"
#include "platform/ini/IniFile.h"
#include "platform/sys/Sistema.h"
#include "components/controls/qvDisposicionRejilla.h"
#include "components/controls/qvTeclas.h"
#include "services/dialogs/VariosDialogos.h"
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <memory>

// --- model --------------------------------------------------------------------------------

TqvModeloRejilla::TqvModeloRejilla(data::DataSetModel* base, QObject* parent)
    : QAbstractTableModel(parent), base_(base)
{
    connect(base, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(base, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(base, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& a, const QModelIndex& b) {
        if (columnCount() > 0)
            emit dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
    });
}

void TqvModeloRejilla::setColumnas(const QStringList& columnas)
{
    beginResetModel();
    columnas_ = columnas;
    endResetModel();
}

void TqvModeloRejilla::cambiarSinReiniciar(const QStringList& columnas)
{
    columnas_ = columnas;
}

QString TqvModeloRejilla::nombreCampo(int c) const
{
    return c >= 0 && c < columnas_.size() ? qvCampoDeColumna(columnas_[c]) : QString();
}

data::Field* TqvModeloRejilla::campo(int c) const
{
    const int o = base_->columnOf(nombreCampo(c));
    return o >= 0 ? base_->fieldAt(o) : nullptr;
}

QModelIndex TqvModeloRejilla::origen(const QModelIndex& i) const
{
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
    if (columnas_[i.column()].section(QLatin1Char('\t'), 3, 3) == QLatin1String("T"))
        f &= ~Qt::ItemIsEditable;
    return f;
}

bool TqvModeloRejilla::setData(const QModelIndex& i, const QVariant& v, int role)
{
    const QModelIndex o = origen(i);
    return o.isValid() && base_->setData(o, v, role);
}

// --- cell editor ----------------------------------------------------------------------------

class TqvDelegadoRejilla : public QStyledItemDelegate {
public:
    explicit TqvDelegadoRejilla(TqvDBGrid* g) : QStyledItemDelegate(g), grid_(g) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& o, const QModelIndex& i) const override
    {
        QWidget* w = QStyledItemDelegate::createEditor(parent, o, i);
        if (auto* le = qobject_cast<QLineEdit*>(w))
            le->setProperty("qvColumnaDecimal", grid_->columnaDecimal(i.column()));
        return w;
    }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Decimal separator inside the cell editor too.
        if (e->type() == QEvent::KeyPress && o->property("qvColumnaDecimal").toBool()) {
            if (std::unique_ptr<QKeyEvent> k{qvTeclaDecimal(static_cast<QKeyEvent*>(e))}) {
                QApplication::sendEvent(o, k.get());
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* o, const QModelIndex& i) const override
    {
        QStyledItemDelegate::initStyleOption(o, i);
        if (grid_->alPintarCelda)
            grid_->alPintarCelda(*o, i);
    }

private:
    TqvDBGrid* grid_;
};

// --- grid -----------------------------------------------------------------------------------

TqvDBGrid::TqvDBGrid(QWidget* parent) : QTableView(parent), columnas_(&modelo_)
{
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
        if (!aplicando_)
            QMetaObject::invokeMethod(
                this, [this] { leerDisposicionVisual(); }, Qt::QueuedConnection);
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
        if (!aplicando_)
            leerDisposicionVisual();
    });
    connect(&modelo_, &data::DataSetModel::currentRowChanged, this, &TqvDBGrid::filaActualCambiada);
    connect(&columnas_, &QAbstractItemModel::modelReset, this, [this] {
        aplicarColumnas();
        if (data::DataSet* d = dataSet(); d && d->active())
            filaActualCambiada(d->currentRow());
    });
}

TqvDBGrid::~TqvDBGrid() = default;

void TqvDBGrid::setDataSource(data::DataSource* ds)
{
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

void TqvDBGrid::aplicarColumnas()
{
    const QStringList& c = columnas_.columnas();
    QHeaderView* h = horizontalHeader();
    aplicando_ = true;
    for (int i = 0; i < c.size(); ++i) {
        if (h->visualIndex(i) != i)
            h->moveSection(h->visualIndex(i), i);
        bool ok = false;
        const int ancho = c[i].section(QLatin1Char('\t'), 1, 1).toInt(&ok);
        if (ok && ancho > 0)
            setColumnWidth(i, ancho * anchoCaracter() + 8);
    }
    aplicando_ = false;
}

// The user may have moved or resized columns: the column list follows the header.
void TqvDBGrid::leerDisposicionVisual()
{
    const QStringList& c = columnas_.columnas();
    QHeaderView* h = horizontalHeader();
    QStringList nueva;
    bool orden = false, ancho = false;
    for (int v = 0; v < c.size(); ++v) {
        const int l = h->logicalIndex(v);
        QStringList it = c[l].split(QLatin1Char('\t'));
        bool ok = false;
        const int antes = it.value(1).toInt(&ok);
        const int ahora = qMax(1, qRound((columnWidth(l) - 8) / double(anchoCaracter())));
        if (ok && antes != ahora) {
            it[1] = QString::number(ahora);
            ancho = true;
        }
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
    return (w && w != this ? w->objectName() : QString()) + objectName();
}

void TqvDBGrid::GuardarDisposicion()
{
    disposicionActiva_ = true;
    try {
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
    } catch (...) {
        return;
    }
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
        entradas = int(f.keys(seccionDisposicion()).size());
    } catch (...) {
        return;
    }
    if (entradas != columnas_.columnas().size())
        GuardarDisposicion();
}

void TqvDBGrid::CambiarTituloColumna(const QString& Campo, const QString& Titulo)
{
    QStringList c = columnas_.columnas();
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
    const int fila = currentIndex().isValid() ? currentIndex().row() : 0;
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
    if (moviendo_ || fila < 0 || fila >= columnas_.rowCount())
        return;
    moviendo_ = true;
    const int c = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(columnas_.index(fila, qMin(c, qMax(0, columnas_.columnCount() - 1))));
    moviendo_ = false;
}

void TqvDBGrid::currentChanged(const QModelIndex& actual, const QModelIndex& anterior)
{
    QTableView::currentChanged(actual, anterior);
    data::DataSet* d = dataSet();
    if (moviendo_ || !d || !d->active() || !actual.isValid() || actual.row() == d->currentRow())
        return;
    moviendo_ = true;
    try {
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
            keyPressEvent(k);
            return true;
        }
    }
    return QTableView::event(e);
}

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
    if (EnterToTab) {
        if ((k == Qt::Key_Tab || k == Qt::Key_Return || k == Qt::Key_Enter) && !shift) {
            paso(false, e->modifiers(), k);
            return;
        }
        if (k == Qt::Key_Backtab || (k == Qt::Key_Tab && shift)) {
            paso(true, e->modifiers(), k);
            return;
        }
        if (!MoveByRow &&
            (k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Up || k == Qt::Key_Down)) {
            emit OnKeyDown(k, e->modifiers());
            return;
        }
    }
    emit OnKeyDown(k, e->modifiers());
    if (columnaDecimal(columnaActual())) {
        if (std::unique_ptr<QKeyEvent> d{qvTeclaDecimal(e)}) {
            QTableView::keyPressEvent(d.get());
            return;
        }
    }
    QTableView::keyPressEvent(e);
}

void TqvDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab, Shift+Tab and Enter inside the cell editor step as they do on the grid.
    QTableView::closeEditor(
        editor, hint == QAbstractItemDelegate::RevertModelCache ? hint : QAbstractItemDelegate::NoHint);
    if (!EnterToTab)
        return;
    if (hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::SubmitModelCache)
        paso(false, Qt::NoModifier, Qt::Key_Tab);
    else if (hint == QAbstractItemDelegate::EditPreviousItem)
        paso(true, Qt::ShiftModifier, Qt::Key_Backtab);
}

void TqvDBGrid::focusInEvent(QFocusEvent* e)
{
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
    if (!(f && isAncestorOf(f))) {
        dentro_ = false;
        if (GuardarColumnas)
            GuardarDisposicion();
    }
    QTableView::focusOutEvent(e);
}

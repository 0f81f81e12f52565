#pragma once
// The data grid of every list: the columns of its column list `Selected` ("FIELD\twidth\t
// title\tflag[\tgroup]", width in characters, flag "T" for a read-only column), each user's
// layout kept in "Rejillas.ini" of the program folder (section: window name + grid name),
// Enter and Tab moving between columns, and "." or "," typed as the decimal separator in
// floating-point columns. Optionally a footer row under the columns and an expand button in
// the cells of one column.
#include "platform/data/DataSetModel.h"
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>

// The columns of a column list over the dataset model.
class TqvModeloRejilla : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TqvModeloRejilla(data::DataSetModel* base, QObject* parent = nullptr);
    void setColumnas(const QStringList& columnas);
    // Same fields in the same order, other widths or titles: no reset.
    void cambiarSinReiniciar(const QStringList& columnas);
    const QStringList& columnas() const { return columnas_; }
    data::Field* campo(int columna) const;
    QString nombreCampo(int columna) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override { return base_->canFetchMore(parent); }
    void fetchMore(const QModelIndex& parent) override { base_->fetchMore(parent); }

private:
    QModelIndex origen(const QModelIndex& i) const;
    data::DataSetModel* base_;
    QStringList columnas_;
};

class QHeaderView;
class TqvModeloPie;

class TqvDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TqvDBGrid(QWidget* parent = nullptr);
    ~TqvDBGrid() override;

    bool GuardarColumnas = true;
    bool FiltrarRejillas = true;
    bool EnterToTab = true;
    bool MoveByRow = true;
    QString IniDelimitador = QStringLiteral(";;");

    void setDataSource(data::DataSource* ds);
    data::DataSource* DataSource() const { return fuente_; }
    data::DataSet* dataSet() const { return modelo_.dataSet(); }

    // The column list; setting it re-creates the columns.
    QStringList Selected() const;
    void setSelected(const QStringList& columnas);
    // Field of the current column ("" when none).
    QString campoActual() const;
    int columnaActual() const { return currentIndex().isValid() ? currentIndex().column() : 0; }
    void seleccionarColumna(int columna);
    TqvModeloRejilla* modeloColumnas() { return &columnas_; }

    // "Rejillas.ini" section of this grid: window name followed by the grid's name.
    QString seccionDisposicion() const;
    void CambiarTituloColumna(const QString& Campo, const QString& Titulo);
    void GuardarDisposicion();
    void CargarDisposicion();
    void ComprobarDisposicion();
    bool disposicionActiva() const { return disposicionActiva_; }

    // Raised by DrawColumnCell only; the grid's own painting does not call it.
    std::function<void(TqvDBGrid*, const QRect&, int, const QString&, int)> OnDrawColumnCell;
    void DrawColumnCell(const QRect& rect, int dataCol, const QString& column, int state);
    // Lets the owner colour cells (the search window's navy column and current row).
    std::function<void(QStyleOptionViewItem&, const QModelIndex&)> alPintarCelda;

    // Footer row under the columns, hidden until shown. Its texts go by field, so they stay
    // under their column when columns move or a stored layout is loaded; OnUpdateFooter asks
    // the owner for them when the rows are reloaded.
    void setPieVisible(bool visible);
    bool pieVisible() const { return pieVisible_; }
    void setTextoPie(const QString& campo, const QString& texto);
    QString textoPie(const QString& campo) const { return textosPie_.value(campo); }
    QHeaderView* pie() const { return pie_; }

    // Expand button in every cell of one column ("" for none): "+", or "-" on the current row
    // while expanded. A click on it, or "+" and "-" typed on that cell, expand and collapse;
    // the expanded row is always the current one.
    void setColumnaExpansion(const QString& campo);
    QString columnaExpansion() const { return columnaExpansion_; }
    bool expandido() const { return expandido_; }
    void setExpandido(bool expandido);
    // Where the button of a cell is drawn (empty outside the column).
    QRect botonExpansion(const QModelIndex& celda) const;

signals:
    void OnKeyDown(int key, Qt::KeyboardModifiers modificadores);
    void OnEnter();
    void OnUpdateFooter();
    void OnExpand();
    void OnCollapse();

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& actual, const QModelIndex& anterior) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend class TqvDelegadoRejilla;
    void aplicarColumnas();
    void leerDisposicionVisual();
    void filaActualCambiada(int fila);
    bool columnaDecimal(int columna) const;
    // Tab-like step; false when the key is left to the grid's own handling.
    bool paso(bool atras, Qt::KeyboardModifiers mods, int tecla);
    void traerTodas(); // every row the source still holds
    int anchoPalabraTitulo(const QString& titulo) const;
    int anchoCaracter() const;
    void sincronizarPie();
    int columnaDeExpansion() const;
    bool enBotonExpansion(const QPoint& p, QModelIndex* celda = nullptr) const;

    data::DataSetModel modelo_;
    TqvModeloRejilla columnas_;
    QPointer<data::DataSource> fuente_;
    QMetaObject::Connection enlaceFuente_;
    bool disposicionActiva_ = false;
    bool dentro_ = false;
    bool moviendo_ = false;
    bool aplicando_ = false;
    TqvModeloPie* modeloPie_ = nullptr;
    QHeaderView* pie_ = nullptr;
    QHash<QString, QString> textosPie_;
    bool pieVisible_ = false;
    QString columnaExpansion_;
    bool expandido_ = false;
};

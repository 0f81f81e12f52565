/*
 * A Qt table model that shows a dataset through its own DataSource. Rows are the dataset's visible
 * rows and columns are the visible fields, whose indexes are cached in columns_. A content or
 * state change rebuilds the whole model, while recordChanged only repaints the current row and
 * reports when the current row has moved. Rows fetched in chunks come in as incremental row
 * inserts. An edit moves the cursor to the row, edits, sets the value and posts, and any error is
 * kept in lastError_ instead of being thrown.
 */
#include "platform/data/DataSetModel.h"

namespace data {

DataSetModel::DataSetModel(DataSet* ds, QObject* parent) : QAbstractTableModel(parent)
{
    // Both signals rebuild columns_ with a full reset, because the set of visible fields can
    // change when the dataset is reopened or switched.
    connect(&source_, &DataSource::dataChanged, this, &DataSetModel::reset);
    connect(&source_, &DataSource::stateChanged, this, &DataSetModel::reset);
    connect(&source_, &DataSource::recordChanged, this, [this] {
        const DataSet* d = dataSet();
        const int row = d ? d->currentRow() : -1;
        // The columns_ check keeps index(row, columnCount() - 1) from asking for column -1 when no
        // field is visible.
        if (row >= 0 && row < rowCount() && !columns_.empty())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
        // lastCurrent_ keeps currentRowChanged from being sent again when only the row's values
        // changed and the cursor stayed put.
        if (row != lastCurrent_) {
            lastCurrent_ = row;
            emit currentRowChanged(row);
        }
    });
    setDataSet(ds);
}

void DataSetModel::setDataSet(DataSet* ds)
{
    // Drops the append links of the previous dataset so that its fetches no longer insert rows
    // into this model.
    disconnect(antesDeAnadir_);
    disconnect(anadidas_);
    source_.setDataSet(ds);
    if (ds) {
        // The dataset gives view positions, which map one to one onto model rows. For example,
        // first 200 and count 100 announce rows 200..299. This pairs with endInsertRows, so the
        // view keeps its scroll position instead of resetting.
        antesDeAnadir_ = connect(ds, &DataSet::rowsAboutToBeAppended, this, [this](int first, int count) {
            beginInsertRows({}, first, first + count - 1);
        });
        anadidas_ = connect(ds, &DataSet::rowsAppended, this, [this] { endInsertRows(); });
    }
    // Resets here even when the source already had this dataset and therefore sent no signal.
    reset();
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    const DataSet* d = dataSet();
    // Only the top level has rows. The dataset itself answers false while it is inactive or
    // editing.
    return !parent.isValid() && d && d->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    DataSet* d = dataSet();
    if (parent.isValid() || !d)
        return;
    try {
        // The dataset's rowsAboutToBeAppended and rowsAppended signals drive beginInsertRows and
        // endInsertRows.
        d->fetchMore();
    } catch (const std::exception& e) {
        // Exceptions must not cross Qt's event loop: the rows fetched so far stay.
        lastError_ = QString::fromUtf8(e.what());
    }
}

void DataSetModel::reset()
{
    beginResetModel();
    columns_.clear();
    // An inactive dataset gives no columns, and rowCount then also returns 0.
    if (DataSet* d = dataSet(); d && d->active())
        for (int i = 0; i < d->fieldCount(); ++i)
            if (d->field(i)->visible())
                columns_.push_back(i);
    endResetModel();
    // The current row is compared after endResetModel, so listeners see it against the rebuilt
    // model.
    const DataSet* d = dataSet();
    const int row = d && d->active() ? d->currentRow() : -1;
    if (row != lastCurrent_) {
        lastCurrent_ = row;
        emit currentRowChanged(row);
    }
}

Field* DataSetModel::fieldAt(int column) const
{
    if (column < 0 || column >= int(columns_.size()) || !dataSet())
        return nullptr;
    return dataSet()->field(columns_[size_t(column)]);
}

int DataSetModel::columnOf(const QString& fieldName) const
{
    // Matches names ignoring case, like the dataset's findField. It returns -1 for a field that is
    // hidden or missing.
    for (int c = 0; c < int(columns_.size()); ++c)
        if (fieldAt(c)->name().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    const DataSet* d = dataSet();
    // recordCount counts only the rows that pass the filter and have been fetched so far.
    return parent.isValid() || !d || !d->active() ? 0 : d->recordCount();
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    const Field* f = fieldAt(index.column());
    if (!f || index.row() < 0 || index.row() >= rowCount())
        return {};
    const DataSet* d = dataSet();
    // Answered before any value is read. It compares the row with the 0-based cursor.
    if (role == CurrentRowRole)
        return index.row() == d->currentRow();
    // valueAt takes the dataset's field index, not the model column, and leaves the cursor where
    // it is.
    const QVariant v = d->valueAt(index.row(), f->index());
    switch (role) {
    case Qt::DisplayRole:
        return f->textOf(v, true);
    case Qt::EditRole:
        return f->textOf(v, false);
    case Qt::UserRole:
        return v;
    case Qt::TextAlignmentRole:
        // Numeric fields are aligned right and every other type left, both centred vertically.
        return isNumeric(f->type()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (o == Qt::Vertical)
        return section + 1;
    const Field* f = fieldAt(section);
    return f ? f->displayLabel() : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    const Field* f = fieldAt(index.column());
    const DataSet* d = dataSet();
    // Only data fields of a writable dataset are editable; other field kinds, such as lookup
    // fields, are not.
    if (f && d && !d->readOnly() && !f->readOnly() && f->kind() == FieldKind::Data)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Field* f = fieldAt(index.column());
    DataSet* d = dataSet();
    if (role != Qt::EditRole || !f || !d || index.row() >= rowCount())
        return false;
    lastError_.clear();
    try {
        // setRecNo is 1-based. Moving to another row first posts or cancels any pending edit
        // there, by the dataset's scroll rules.
        if (d->currentRow() != index.row())
            d->setRecNo(index.row() + 1);
        d->edit();
        // An empty string sent to a non-string field is stored as null. For example, clearing a
        // numeric cell gives null instead of "".
        f->setValue(value.metaType().id() == QMetaType::QString && value.toString().isEmpty() &&
                            f->type() != FieldType::String
                        ? QVariant()
                        : value);
        // Each cell edit is posted at once, so the source is written per cell.
        d->post();
    } catch (const std::exception& e) {
        // Exceptions must not cross Qt's event loop: the view asks lastError().
        const auto* de = dynamic_cast<const DataError*>(&e);
        // A DataError gives its Spanish message. Other errors, such as the source's, give what().
        lastError_ = de ? de->message() : QString::fromStdString(e.what());
        // A failed post leaves the dataset in its edit or insert state, so cancelling brings the
        // row back to its stored values.
        if (d->editing())
            d->cancel();
        return false;
    }
    return true;
}

} // namespace data

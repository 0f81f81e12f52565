#pragma once
// A table model over any dataset, for the grids: one row per visible row of the dataset,
// one column per visible field, display texts with the fields' display formats. The model
// follows the dataset's signals (through a data source), never moves the cursor to read,
// and edits by moving to the row, editing and posting.
#include "platform/data/DataSource.h"
#include <QAbstractTableModel>

namespace data {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet* ds = nullptr, QObject* parent = nullptr);

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return source_.dataSet(); }
    DataSource* dataSource() { return &source_; }
    // The field shown in a column (nullptr when out of range).
    Field* fieldAt(int column) const;
    int columnOf(const QString& fieldName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // A dataset that fetches as it is shown gives its next chunk when the view scrolls down.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // Why the last setData failed (empty after a success).
    const QString& lastError() const { return lastError_; }

    // Qt::UserRole gives the stored value; CurrentRowRole tells whether the row is current.
    static constexpr int CurrentRowRole = Qt::UserRole + 1;

signals:
    void currentRowChanged(int row);

private:
    void reset();
    DataSource source_;
    QMetaObject::Connection antesDeAnadir_, anadidas_;
    std::vector<int> columns_; // field indexes of the visible fields
    int lastCurrent_ = -1;
    QString lastError_;
};

} // namespace data

#pragma once
// What a window binds its controls to: one dataset at a time, whose change signals the data
// source passes on. Switching the dataset or disabling the source tells the controls to
// redraw.
#include "platform/data/DataSet.h"
#include <QObject>
#include <QPointer>

namespace data {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr) : QObject(parent) {}
    explicit DataSource(DataSet* ds, QObject* parent = nullptr) : QObject(parent) { setDataSet(ds); }

    DataSet* dataSet() const { return ds_; }
    void setDataSet(DataSet* ds);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    // Controls put the dataset in edit mode when the user types.
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool a) { autoEdit_ = a; }
    DataSetState state() const { return ds_ && enabled_ ? ds_->state() : DataSetState::Inactive; }

signals:
    void stateChanged();
    void dataChanged();   // rows changed, or the dataset itself
    void recordChanged(); // current row moved or edited
    void fieldChanged(data::Field* field);

private:
    QPointer<DataSet> ds_;
    QList<QMetaObject::Connection> links_;
    bool enabled_ = true;
    bool autoEdit_ = true;
};

} // namespace data

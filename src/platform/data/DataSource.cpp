/*
 * Passes a dataset's change signals on to window controls, but only while enabled_ is set.
 * Switching the dataset or toggling the enabled flag emits both stateChanged and dataChanged, so
 * bound controls redraw.
 */
#include "platform/data/DataSource.h"

namespace data {

void DataSource::setDataSet(DataSet* ds)
{
    if (ds == ds_)
        return;
    for (const auto& c : links_)
        disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &DataSet::stateChanged, this, [this] {
            if (enabled_)
                emit stateChanged();
        });
        links_ << connect(ds, &DataSet::dataSetChanged, this, [this] {
            if (enabled_)
                emit dataChanged();
        });
        links_ << connect(ds, &DataSet::recordChanged, this, [this] {
            if (enabled_)
                emit recordChanged();
        });
        links_ << connect(ds, &DataSet::fieldChanged, this, [this](data::Field* f) {
            if (enabled_)
                emit fieldChanged(f);
        });
        // This link ignores enabled_. Once the dataset is destroyed, the QPointer reads null and
        // controls redraw as empty.
        links_ << connect(ds, &QObject::destroyed, this, [this] { emit dataChanged(); });
    }
    emit stateChanged();
    emit dataChanged();
}

void DataSource::setEnabled(bool e)
{
    if (e == enabled_)
        return;
    enabled_ = e;
    emit stateChanged();
    emit dataChanged();
}

} // namespace data

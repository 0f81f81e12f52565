#pragma once
// A dataset that lives only in memory: declare its fields with addField, open it, and
// insert, edit and delete rows. Closing it drops the rows; the fields stay.
#include "platform/data/DataSet.h"

namespace data {

class MemoryDataSet : public DataSet {
    Q_OBJECT
public:
    explicit MemoryDataSet(QObject* parent = nullptr) : DataSet(parent) {}
    // Drops every row and stays open.
    void emptyTable();

protected:
    void internalOpen() override {}
};

} // namespace data

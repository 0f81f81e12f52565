#pragma once
// Client dataset: rows held in memory, filled from a query or from a table file, and
// independent of the database once filled (closing the connection leaves them whole).
//
//   ClientDataSet cds;
//   cds.setTransaction(&tr);                       // only while opening from a query
//   cds.setCommandText("SELECT ... WHERE X = :X");
//   cds.setParam("X", 5);
//   cds.open();                                    // runs the query, keeps a copy of the rows
//   cds.saveToFile(folder + "/ARTICULOS.QV");
//   other.loadFromFile(folder + "/ARTICULOS.QV");  // replaces fields and rows, opens
//   other.setIndexFieldNames("IDARTICULOS");       // or addIndex + setIndexName
//
// Closing keeps the rows of a packet, so a later open shows them again; with a command text
// open runs the query again. emptyDataSet drops the rows. Indexes order on one field,
// optionally ignoring case or descending; strings compare by character code, nulls first,
// equal keys in natural order. The filter (onFilterRecord + setFiltered) and recordCount
// work as in every dataset. Saving writes every row, filter and index aside, in natural
// order.
#include "platform/data/DataPacket.h"
#include "platform/data/DataSet.h"
#include "platform/fb/Fb.h"
#include <QHash>
#include <memory>

namespace data {

struct IndexOptions {
    bool caseInsensitive = false;
    bool descending = false;
};

class ClientDataSet : public DataSet {
    Q_OBJECT
public:
    explicit ClientDataSet(QObject* parent = nullptr);
    ~ClientDataSet() override;

    // Source query; the transaction is only used while opening.
    void setTransaction(fb::Transaction* tr) { tr_ = tr; }
    fb::Transaction* transaction() const { return tr_; }
    void setCommandText(const QString& sql);
    const QString& commandText() const { return sql_; }
    void setParam(const QString& name, const QVariant& value) { params_.insert(name.toUpper(), value); }
    QVariant param(const QString& name) const { return params_.value(name.toUpper()); }
    void clearParams() { params_.clear(); }

    // Table files (DataPacket.h). A failed load leaves the dataset as it was.
    void loadFromFile(const QString& path);
    void loadFromPacket(Packet packet);
    void saveToFile(const QString& path) const;
    Packet toPacket() const;

    void emptyDataSet();

    // Named indexes on one field.
    void addIndex(const QString& name, const QString& fieldName, IndexOptions options = {});
    void deleteIndex(const QString& name);
    QStringList indexNames() const;
    void setIndexName(const QString& name); // empty: natural order
    const QString& indexName() const { return indexName_; }
    // Orders by this field without a named index (empty: natural order).
    void setIndexFieldNames(const QString& fieldName);
    const QString& indexFieldNames() const { return adHoc_.field; }

protected:
    void internalOpen() override;
    void internalClose() override;
    void sortView(std::vector<int>& view) const override;
    bool hasOrder() const override;

private:
    struct Index {
        QString name;
        QString field;
        IndexOptions options;
    };
    void openFromQuery();
    const Index* currentIndex() const;

    fb::Transaction* tr_ = nullptr;
    QString sql_;
    QHash<QString, QVariant> params_;
    std::unique_ptr<Packet> kept_; // rows of a packet while closed or being opened
    std::vector<Index> indexes_;
    QString indexName_;
    Index adHoc_;
};

} // namespace data

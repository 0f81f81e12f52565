#pragma once
// A dataset on a Firebird transaction: its select statement fills the rows (fetched whole at
// open), and the insert, modify and delete statements store each posted change.
//
// Parameters of the change statements are taken from the row by field name: :NOMBRE is the
// new value of field NOMBRE, :OLD_NOMBRE its value before the edit (for a delete both are
// the row's values). Names that are no field come from setParam. The refresh statement,
// when given, runs after each post with the same parameters, and the columns it returns
// replace the row's values (defaults and trigger results).
//
// A generator field gets GEN_ID(generator, increment) when a new row starts, before the
// user's onNewRecord. Names of tables, generators and fields are the program's own; values
// always travel as parameters.
#include "platform/data/DataSet.h"
#include "platform/fb/Fb.h"
#include <QHash>
#include <memory>

namespace data {

class DbDataSet : public DataSet {
    Q_OBJECT
public:
    explicit DbDataSet(QObject* parent = nullptr);
    ~DbDataSet() override;

    void setTransaction(fb::Transaction* tr);
    fb::Transaction* transaction() const { return tr_; }
    fb::Database* database() const { return tr_ ? &tr_->database() : nullptr; }

    // Statement texts; changing one unprepares it.
    void setSelectSql(const QString& sql);
    const QString& selectSql() const { return selectSql_; }
    void setInsertSql(const QString& sql);
    const QString& insertSql() const { return insertSql_; }
    void setModifySql(const QString& sql);
    const QString& modifySql() const { return modifySql_; }
    void setDeleteSql(const QString& sql);
    const QString& deleteSql() const { return deleteSql_; }
    void setRefreshSql(const QString& sql);
    const QString& refreshSql() const { return refreshSql_; }

    // Parameters of the select statement (and fallbacks of the others), ignoring case.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    bool hasParam(const QString& name) const;
    void clearParams();
    QStringList statementParams(); // names the select statement uses (prepares it)

    void setGenerator(const QString& field, const QString& generator, int increment = 1);
    const QString& generatorField() const { return genField_; }

    // Rows fetched per allocation in the platform this replaces; here the rows of a select
    // are fetched whole into one array that grows geometrically, so it is only kept.
    int bufferChunks() const { return bufferChunks_; }
    void setBufferChunks(int n) { bufferChunks_ = n > 0 ? n : 1; }

    // Rows fetched at open and at each fetchMore (a grid scrolling down, a move past the
    // last row), the cursor staying open on its transaction in between; 0 (the default):
    // every row at open.
    int rowsPerFetch() const { return rowsPerFetch_; }
    void setRowsPerFetch(int n) { rowsPerFetch_ = n > 0 ? n : 0; }

    void prepare();   // the select statement
    void unprepare(); // every statement
    bool prepared() const;
    // Runs the select text as a command with its parameters (no rows are kept).
    void execSql();
    // Opening a statement that is not a select runs it and leaves an open dataset without
    // fields or rows.

protected:
    void internalOpen() override;
    void internalClose() override;
    void internalPost(Row& values, const Row* old) override;
    void internalDelete(const Row& values) override;
    void internalRefresh() override;
    bool internalCanFetchMore() const override { return moreRows_; }
    std::vector<Row> internalFetchMore(int n) override;
    void checkCanInsert() const override;
    void checkCanEdit() const override;
    void checkCanDelete() const override;
    void doOnNewRecord() override;

private:
    fb::Statement& statement(std::unique_ptr<fb::Statement>& st, const QString& sql);
    void requireTransaction() const;
    void bindSelectParams(fb::Statement& st);
    void bindRowParams(fb::Statement& st, const Row& values, const Row* old);
    void loadRows(bool makeFields);
    QVariant nextGeneratorValue();

    fb::Transaction* tr_ = nullptr;
    QString selectSql_, insertSql_, modifySql_, deleteSql_, refreshSql_;
    std::unique_ptr<fb::Statement> select_, insert_, modify_, delete_, refresh_, gen_;
    QHash<QString, QVariant> params_; // by upper-case name
    QString genField_, genName_;
    int genIncrement_ = 1;
    int bufferChunks_ = 1000;
    int rowsPerFetch_ = 0;
    bool moreRows_ = false;     // the select's cursor has rows still to give
    std::vector<int> columnOf_; // column of each field in the select (-1: none)
};

// Field type of a database column.
FieldType fieldTypeOf(const fb::Column& c);

} // namespace data

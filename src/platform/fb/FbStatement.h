#pragma once
#include "platform/fb/FbTransaction.h"
#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <memory>
#include <vector>

namespace fb {

// Date-times are wall-clock times without a zone, in the database and the table files alike:
// held in UTC, where every time of day exists, so values compare as written whatever zone
// they were set in.
QDateTime wallClock(const QDate& d, const QTime& t);

enum class FieldType {
    SmallInt,
    Integer,
    BigInt,
    Float,
    Double,
    Numeric, // Numeric: scaled integer (scale < 0)
    Char,
    VarChar,
    Timestamp,
    Date,
    Time,
    TextBlob,
    Blob,
    Boolean,
    Unknown
};

struct Column {
    QString name;     // column name in its relation (or the expression's name)
    QString alias;    // name shown for the column in the select list
    QString relation; // table the column comes from, empty for expressions
    FieldType type = FieldType::Unknown;
    int size = 0;  // bytes (characters for text on ISO8859_1)
    int scale = 0; // negative for scaled numerics
    bool nullable = true;
};

// A statement with :Name parameters. A name may appear several times; names are matched
// ignoring case. Colons inside "double" or 'single' quoted literals and comments are text.
//
// Values read and written as QVariant: null, qint64/int, double, QString, QDateTime, QDate,
// QTime, QByteArray (binary blob), bool. Scaled numerics read as double.
class Statement {
public:
    explicit Statement(Transaction& tr);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the statement to another transaction (unprepares when the database changes).
    void setTransaction(Transaction& tr);
    Transaction& transaction() { return *tr_; }

    void prepare(const QString& sql);
    bool prepared() const { return handle_ != 0; }
    void unprepare();
    const QString& sql() const { return sql_; }

    // Parameters, by name ignoring case.
    QStringList paramNames() const;
    bool hasParam(const QString& name) const;
    void setNull(const QString& name);
    void setInt(const QString& name, qint64 v);
    void setDouble(const QString& name, double v);
    void setString(const QString& name, const QString& v);
    void setDateTime(const QString& name, const QDateTime& v);
    void setBlob(const QString& name, const QByteArray& v);
    void setValue(const QString& name, const QVariant& v);
    void clearParams(); // every parameter back to null
    // The "?" slots of a parameter (thrown when the statement has none of that name), found once
    // for a statement run for many rows: a lookup by name per value costs more than its binding.
    std::vector<int> paramSlots(const QString& name) const { return slotsOf(name); }
    void setValue(const std::vector<int>& positions, const QVariant& v)
    {
        for (int i : positions)
            paramValues_[size_t(i)] = v;
    }
    const QVariant& paramValue(int slot) const { return paramValues_.at(size_t(slot)); }

    // Runs the statement; a select opens its cursor (fetch the rows with fetch()).
    // The transaction is started when it is not running.
    void execute();
    bool fetch(); // next row; false at the end (the cursor is then closed)
    void closeCursor();
    bool isSelect() const;
    qint64 rowsAffected();
    // The engine's plan of the prepared statement ("PLAN (T INDEX (IDX))"), for checks of
    // which index serves a statement.
    QString plan();

    int columnCount() const { return int(columns_.size()); }
    const Column& column(int i) const { return columns_.at(size_t(i)); }
    int columnIndex(const QString& aliasOrName) const; // -1 when missing
    bool isNull(int i) const;
    QVariant value(int i) const;
    QVariant value(const QString& aliasOrName) const;

    // The parameter text the engine sees, with every :Name replaced by "?".
    static QString translate(const QString& sql, QStringList* names);

private:
    struct Impl;
    void release();
    // Its connection was lost and is attached again: prepared again at the next execute.
    void dropLost();
    void bindParams();
    void requirePrepared() const;
    std::vector<int> slotsOf(const QString& name) const;
    QString overlongParams() const;

    Transaction* tr_;
    isc_stmt_handle handle_ = 0;
    QString sql_;
    QStringList paramNames_;            // per "?" slot, in order
    std::vector<QVariant> paramValues_; // per slot
    std::vector<Column> columns_;
    std::unique_ptr<Impl> d_;
    bool cursorOpen_ = false;
    bool singletonPending_ = false;
    bool reprepare_ = false;
    int stmtType_ = 0;
    friend class Database;
};

// A relation's fields in position order with their domain (RDB$FIELD_SOURCE).
struct RelationField {
    QString name;
    QString domain;
    int position = 0;
};
std::vector<RelationField> relationFields(Transaction& tr, const QString& relation);

} // namespace fb

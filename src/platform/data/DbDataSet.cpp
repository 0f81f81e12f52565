/*
 * A dataset over statements run in one fb transaction. The select statement loads rows in chunks
 * of rowsPerFetch_, and makes fields from its columns unless the dataset has persistent fields.
 * Posts and deletes run separate insert, modify, delete and refresh statements, whose parameters
 * are bound by field name. statement() creates and prepares each statement lazily, and the setters
 * reset it so its next use compiles the new text. An optional generator fills a key field on each
 * new row.
 */
#include "platform/data/DbDataSet.h"
#include "platform/data/ZonaHoraria.h"
#include <QRegularExpression>

namespace data {

FieldType fieldTypeOf(const fb::Column& c)
{
    switch (c.type) {
    case fb::FieldType::SmallInt:
        return FieldType::SmallInt;
    case fb::FieldType::Integer:
        return FieldType::Integer;
    case fb::FieldType::BigInt:
        return FieldType::LargeInt;
    case fb::FieldType::Float:
    case fb::FieldType::Double:
    case fb::FieldType::Numeric:
        // Numeric is read as a Float. Char, VarChar and any unlisted type fall to String.
        return FieldType::Float;
    case fb::FieldType::Timestamp:
        return FieldType::DateTime;
    case fb::FieldType::Date:
        return FieldType::Date;
    case fb::FieldType::Time:
        return FieldType::Time;
    case fb::FieldType::TextBlob:
        return FieldType::Memo;
    case fb::FieldType::Blob:
        return FieldType::Blob;
    case fb::FieldType::Boolean:
        return FieldType::Boolean;
    default:
        return FieldType::String;
    }
}

DbDataSet::DbDataSet(QObject* parent) : DataSet(parent) {}

DbDataSet::~DbDataSet() = default;

void DbDataSet::setTransaction(fb::Transaction* tr)
{
    if (tr == tr_)
        return;
    // The statements were built on the old transaction, so the dataset closes and drops them all.
    if (active())
        close();
    select_.reset();
    insert_.reset();
    modify_.reset();
    delete_.reset();
    refresh_.reset();
    gen_.reset();
    tr_ = tr;
}

void DbDataSet::setSelectSql(const QString& sql)
{
    // Only a new select closes the dataset. The other statements are simply rebuilt on their next
    // use.
    if (active())
        close();
    selectSql_ = sql;
    select_.reset();
}
void DbDataSet::setInsertSql(const QString& sql)
{
    insertSql_ = sql;
    insert_.reset();
}
void DbDataSet::setModifySql(const QString& sql)
{
    modifySql_ = sql;
    modify_.reset();
}
void DbDataSet::setDeleteSql(const QString& sql)
{
    deleteSql_ = sql;
    delete_.reset();
}
void DbDataSet::setRefreshSql(const QString& sql)
{
    refreshSql_ = sql;
    refresh_.reset();
}

void DbDataSet::setParam(const QString& name, const QVariant& value)
{
    // Names are stored upper-cased, so setParam("id") and param("ID") refer to the same value.
    params_.insert(name.toUpper(), value);
}
QVariant DbDataSet::param(const QString& name) const
{
    return params_.value(name.toUpper());
}
bool DbDataSet::hasParam(const QString& name) const
{
    return params_.contains(name.toUpper());
}
void DbDataSet::clearParams()
{
    params_.clear();
}

QStringList DbDataSet::statementParams()
{
    prepare();
    QStringList out;
    // A name used several times in the SQL is listed once, compared ignoring case.
    for (const QString& n : select_->paramNames())
        if (!out.contains(n, Qt::CaseInsensitive))
            out << n;
    return out;
}

void DbDataSet::setGenerator(const QString& field, const QString& generator, int increment)
{
    // The name is put straight into the GEN_ID query text, so only a plain identifier is accepted:
    // a letter, then letters, digits, _ or $. An empty name passes and leaves the generator off.
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!generator.isEmpty() && !ident.match(generator).hasMatch())
        throw DataError(QStringLiteral("Nombre de generador no válido: %1.").arg(generator));
    genField_ = field;
    genName_ = generator;
    genIncrement_ = increment;
    gen_.reset();
}

void DbDataSet::requireTransaction() const
{
    if (!tr_)
        throw DataError(
            QStringLiteral("%1: no tiene transacción asignada.")
                .arg(objectName().isEmpty() ? QStringLiteral("Conjunto de datos") : objectName()));
}

fb::Statement& DbDataSet::statement(std::unique_ptr<fb::Statement>& st, const QString& sql)
{
    requireTransaction();
    // The statement is created on first use and prepared only once, until a setter or unprepare
    // resets it.
    if (!st)
        st = std::make_unique<fb::Statement>(*tr_);
    if (!st->prepared())
        st->prepare(sql);
    return *st;
}

void DbDataSet::prepare()
{
    if (selectSql_.trimmed().isEmpty())
        throw DataError(
            QStringLiteral("%1: no tiene sentencia.")
                .arg(objectName().isEmpty() ? QStringLiteral("Conjunto de datos") : objectName()));
    statement(select_, selectSql_);
}

void DbDataSet::unprepare()
{
    // Keeps the statement objects but unprepares them, so each one is prepared again when next
    // used.
    for (auto* st : {&select_, &insert_, &modify_, &delete_, &refresh_, &gen_})
        if (*st)
            (*st)->unprepare();
}

bool DbDataSet::prepared() const
{
    return select_ && select_->prepared();
}

void DbDataSet::bindSelectParams(fb::Statement& st)
{
    // Clears first, so a parameter that is not in params_ stays unset rather than keeping the
    // previous run's value.
    st.clearParams();
    for (const QString& n : st.paramNames()) {
        const auto it = params_.constFind(n.toUpper());
        if (it != params_.cend())
            st.setValue(n, *it);
    }
}

void DbDataSet::bindRowParams(fb::Statement& st, const Row& values, const Row* old)
{
    st.clearParams();
    for (const QString& n : st.paramNames()) {
        // Resolution order: first a data field of the same name, bound to its new value. Next
        // OLD_<field>, bound to the old row, or to the new one when old is null, as on insert.
        // Last the dataset's params_. For example, OLD_ID reads field ID of the stored row.
        const Field* f = findField(n);
        if (f && f->kind() == FieldKind::Data) {
            st.setValue(n, values[size_t(f->index())]);
            continue;
        }
        if (n.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            const Field* of = findField(n.mid(4));
            if (of && of->kind() == FieldKind::Data) {
                st.setValue(n, (old ? *old : values)[size_t(of->index())]);
                continue;
            }
        }
        const auto it = params_.constFind(n.toUpper());
        if (it != params_.cend())
            st.setValue(n, *it);
    }
}

void DbDataSet::loadRows(bool makeFields)
{
    moreRows_ = false;
    fijarZonaHorariaLocal();
    prepare();
    fb::Statement& st = *select_;
    bindSelectParams(st);
    st.execute();
    // A statement that returns no rows leaves the dataset empty, with moreRows_ false.
    if (!st.isSelect())
        return;
    // Column of each field (-1: a lookup or a persistent field without column).
    std::vector<int> columnOf;
    if (makeFields) {
        for (int i = 0; i < st.columnCount(); ++i) {
            const fb::Column& c = st.column(i);
            QString name = c.alias.isEmpty() ? c.name : c.alias;
            // Duplicate column names get suffixes. For example, a second ID becomes ID_1, or ID_2
            // if ID_1 is taken too.
            for (int k = 1; findField(name); ++k)
                name = (c.alias.isEmpty() ? c.name : c.alias) + u'_' + QString::number(k);
            Field* f = makeField(name, fieldTypeOf(c),
                                 c.type == fb::FieldType::Char || c.type == fb::FieldType::VarChar ? c.size
                                                                                                   : 0);
            f->setRequired(false);
        }
    }
    for (int i = 0; i < fieldCount(); ++i) {
        const Field* f = field(i);
        int col = -1;
        if (f->kind() == FieldKind::Data) {
            // Fields made here follow the column order, so field i reads column i. Persistent
            // fields are looked up by name, and an error is raised if the query lacks one.
            col = makeFields ? i : st.columnIndex(f->name());
            if (col < 0)
                throw DataError(
                    QStringLiteral("%1: la consulta no devuelve el campo %2.").arg(objectName(), f->name()));
        }
        // Lookup fields get -1, so their stored value stays null.
        columnOf.push_back(col);
    }
    columnOf_ = std::move(columnOf);
    moreRows_ = true;
    // Only the first chunk is loaded now. Later rows come through fetchMore while moreRows_ holds.
    for (Row& r : internalFetchMore(rowsPerFetch_))
        appendLoadedRow(std::move(r));
}

std::vector<Row> DbDataSet::internalFetchMore(int n)
{
    std::vector<Row> out;
    if (!moreRows_ || !select_)
        return out;
    if (n <= 0)
        n = rowsPerFetch_;
    fb::Statement& st = *select_;
    const size_t campos = columnOf_.size();
    // When rowsPerFetch_ is 0 or negative, n stays non-positive and the loop reads until the
    // cursor ends.
    while (n <= 0 || int(out.size()) < n) {
        if (!st.fetch()) {
            moreRows_ = false;
            break;
        }
        Row r(campos);
        for (size_t i = 0; i < campos; ++i)
            if (columnOf_[i] >= 0 && !st.isNull(columnOf_[i]))
                r[i] = st.value(columnOf_[i]);
        out.push_back(std::move(r));
    }
    return out;
}

void DbDataSet::internalOpen()
{
    requireTransaction();
    loadRows(!hasPersistentFields());
}

void DbDataSet::internalClose()
{
    // With moreRows_ false, a later internalFetchMore returns nothing, even after the cursor has
    // closed.
    moreRows_ = false;
    if (select_)
        select_->closeCursor();
}

void DbDataSet::internalRefresh()
{
    clearRows();
    // Keeps the existing fields and resolves their columns by name.
    loadRows(false);
}

// Runs the select statement with its parameters but loads no rows, closing any cursor the
// statement opened.
void DbDataSet::execSql()
{
    prepare();
    bindSelectParams(*select_);
    select_->execute();
    if (select_->isSelect())
        select_->closeCursor();
}

void DbDataSet::internalPost(Row& values, const Row* old)
{
    // A null old row means an insert; otherwise the row is modified.
    fb::Statement& st = old ? statement(modify_, modifySql_) : statement(insert_, insertSql_);
    bindRowParams(st, values, old);
    st.execute();
    if (refreshSql_.trimmed().isEmpty())
        return;
    fb::Statement& rf = statement(refresh_, refreshSql_);
    bindRowParams(rf, values, old);
    rf.execute();
    // Columns that the refresh statement returns by name overwrite the posted values, converted to
    // each field's type. Unmatched columns are ignored.
    if (rf.isSelect() && rf.fetch()) {
        for (int i = 0; i < rf.columnCount(); ++i) {
            const fb::Column& c = rf.column(i);
            const Field* f = findField(c.alias.isEmpty() ? c.name : c.alias);
            if (f && f->kind() == FieldKind::Data)
                values[size_t(f->index())] = rf.isNull(i) ? QVariant()
                                                          : coerce(rf.value(i), f->type(), f->name());
        }
        rf.closeCursor();
    }
}

void DbDataSet::internalDelete(const Row& values)
{
    fb::Statement& st = statement(delete_, deleteSql_);
    // The row is passed as its own old row, so OLD_ parameters also bind the deleted values.
    bindRowParams(st, values, &values);
    st.execute();
}

void DbDataSet::checkCanInsert() const
{
    DataSet::checkCanInsert();
    // The base checks run first. An empty or blank statement for the step then refuses it.
    if (insertSql_.trimmed().isEmpty())
        throw DataError(QStringLiteral("%1: no admite altas.").arg(objectName()));
}

void DbDataSet::checkCanEdit() const
{
    DataSet::checkCanEdit();
    if (modifySql_.trimmed().isEmpty())
        throw DataError(QStringLiteral("%1: no admite modificaciones.").arg(objectName()));
}

void DbDataSet::checkCanDelete() const
{
    DataSet::checkCanDelete();
    if (deleteSql_.trimmed().isEmpty())
        throw DataError(QStringLiteral("%1: no admite bajas.").arg(objectName()));
}

QVariant DbDataSet::nextGeneratorValue()
{
    fb::Statement& st = statement(
        gen_, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(genName_).arg(genIncrement_));
    st.execute();
    QVariant v;
    if (st.fetch())
        v = st.value(0);
    st.closeCursor();
    return v;
}

void DbDataSet::doOnNewRecord()
{
    // The key is set before the base fires the user's onNewRecord, so that handler already sees
    // it.
    if (!genField_.isEmpty() && !genName_.isEmpty()) {
        Field* f = fieldByName(genField_);
        f->setValue(nextGeneratorValue());
    }
    DataSet::doOnNewRecord();
}

} // namespace data

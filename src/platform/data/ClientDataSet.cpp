/*
 * Keeps a dataset's rows in memory, filled either by running the command text on the assigned
 * transaction or from a table-file packet, and orders them by a named or ad-hoc one-field index.
 * While closed, packet rows live in kept_: internalOpen moves them into the dataset and
 * internalClose moves them back, so reopening without a command text shows the same rows. With a
 * command text, closing drops kept_ and each open runs the query again. sortView is the override
 * through which the current index orders the dataset's view.
 */
#include "platform/data/ClientDataSet.h"
#include "platform/data/DbDataSet.h"
#include "platform/data/ZonaHoraria.h"
#include <algorithm>

namespace data {

ClientDataSet::ClientDataSet(QObject* parent) : DataSet(parent) {}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::setCommandText(const QString& sql)
{
    // Changing the query closes an open dataset first, so its rows never outlive the text that
    // produced them.
    if (active())
        close();
    sql_ = sql;
}

void ClientDataSet::loadFromFile(const QString& path)
{
    loadFromPacket(readPacketFile(path));
}

void ClientDataSet::loadFromPacket(Packet packet)
{
    // The packet is set into kept_ only after close, because closing without a command text packs
    // the current rows into kept_; the assignment replaces them, so open finds the new packet.
    auto fresh = std::make_unique<Packet>(std::move(packet));
    if (hasPersistentFields())
        clearFields();
    close();
    kept_ = std::move(fresh);
    open();
}

void ClientDataSet::internalOpen()
{
    if (kept_) {
        // Taking the packet out of kept_ leaves it empty while the dataset is open; toPacket and
        // saveToFile use that to tell an open dataset from closed packet rows.
        std::unique_ptr<Packet> p = std::move(kept_);
        for (const PacketField& f : p->fields) {
            Field* fd = makeField(f.name, f.type, f.size);
            fd->setDecimals(f.decimals);
            fd->setRequired(f.required);
            fd->setReadOnly(f.readOnly);
        }
        // Fields are made in packet order, so each row's values line up with them by position.
        reserveRows(p->rows.size());
        for (Row& r : p->rows)
            appendLoadedRow(std::move(r));
        return;
    }
    // Without packet rows, a non-blank command text is run; with neither, opening throws.
    if (!sql_.trimmed().isEmpty()) {
        openFromQuery();
        return;
    }
    throw DataError(QStringLiteral("%1: no tiene datos ni consulta de origen.")
                        .arg(objectName().isEmpty() ? QStringLiteral("Conjunto de datos") : objectName()));
}

void ClientDataSet::openFromQuery()
{
    fijarZonaHorariaLocal();
    if (!tr_)
        throw DataError(QStringLiteral("%1: no tiene transacción asignada.").arg(objectName()));
    fb::Statement st(*tr_);
    st.prepare(sql_);
    // Only parameters the statement names are set, looked up upper-cased as setParam stores them;
    // a name that was never set is left unset.
    for (const QString& n : st.paramNames()) {
        const auto it = params_.constFind(n.toUpper());
        if (it != params_.cend())
            st.setValue(n, *it);
    }
    st.execute();
    if (!st.isSelect())
        throw DataError(QStringLiteral("%1: la consulta de origen no devuelve filas.").arg(objectName()));
    const int n = st.columnCount();
    for (int i = 0; i < n; ++i) {
        const fb::Column& c = st.column(i);
        const QString base = c.alias.isEmpty() ? c.name : c.alias;
        QString name = base;
        // Repeated result names get a numbered suffix, so two columns named CODIGO become CODIGO
        // and CODIGO_1.
        for (int k = 1; findField(name); ++k)
            name = base + u'_' + QString::number(k);
        Field* f = makeField(name, fieldTypeOf(c),
                             c.type == fb::FieldType::Char || c.type == fb::FieldType::VarChar ? c.size : 0);
        // A Numeric column's scale is negative, so a scale of -2 gives 2 decimals.
        if (c.type == fb::FieldType::Numeric)
            f->setDecimals(-c.scale);
    }
    while (st.fetch()) {
        // Every value of a new row starts invalid, and only non-null columns are filled, so a null
        // stays invalid: the sort orders it first and the file writer omits it.
        Row r(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            if (!st.isNull(i))
                r[size_t(i)] = st.value(i);
        appendLoadedRow(std::move(r));
    }
}

void ClientDataSet::internalClose()
{
    if (!sql_.trimmed().isEmpty()) {
        kept_.reset();
        return;
    }
    auto p = std::make_unique<Packet>();
    p->fields = packetFieldsOf(*this);
    p->rows = takeRows();
    kept_ = std::move(p);
}

Packet ClientDataSet::toPacket() const
{
    // While closed, the kept packet is copied out; while open, the current fields and every stored
    // row are packed.
    if (!active() && kept_)
        return *kept_;
    Packet p;
    p.fields = packetFieldsOf(*this);
    for (const Row* r : allRows())
        p.rows.push_back(*r);
    return p;
}

void ClientDataSet::saveToFile(const QString& path) const
{
    if (!active() && kept_) {
        std::vector<const Row*> rows;
        for (const Row& r : kept_->rows)
            rows.push_back(&r);
        writePacketFile(path, kept_->fields, rows);
        return;
    }
    saveDataSetToFile(*this, path);
}

void ClientDataSet::emptyDataSet()
{
    // Closed, only the kept rows go and the field list stays; open, a pending edit is cancelled
    // before the rows are cleared.
    if (!active()) {
        if (kept_)
            kept_->rows.clear();
        return;
    }
    if (editing())
        cancel();
    clearRows();
    rebuildView();
}

// --- indexes -----------------------------------------------------------------------------

void ClientDataSet::addIndex(const QString& name, const QString& fieldName, IndexOptions options)
{
    if (name.isEmpty())
        throw DataError(QStringLiteral("Un índice necesita nombre."));
    // Names compare ignoring case; a repeated name replaces the old definition and reorders at
    // once if it is the current index.
    for (Index& i : indexes_)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) {
            i = {name, fieldName, options};
            if (active() && indexName_.compare(name, Qt::CaseInsensitive) == 0)
                rebuildView();
            return;
        }
    indexes_.push_back({name, fieldName, options});
}

void ClientDataSet::deleteIndex(const QString& name)
{
    const auto it = std::find_if(indexes_.begin(), indexes_.end(), [&](const Index& i) {
        return i.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (it == indexes_.end())
        throw DataError(QStringLiteral("No existe el índice %1.").arg(name));
    indexes_.erase(it);
    // Deleting the current index returns to natural order through setIndexName, which also clears
    // any ad-hoc order.
    if (indexName_.compare(name, Qt::CaseInsensitive) == 0)
        setIndexName({});
}

QStringList ClientDataSet::indexNames() const
{
    QStringList out;
    for (const Index& i : indexes_)
        out << i.name;
    return out;
}

void ClientDataSet::setIndexName(const QString& name)
{
    if (!name.isEmpty() && std::none_of(indexes_.begin(), indexes_.end(), [&](const Index& i) {
            return i.name.compare(name, Qt::CaseInsensitive) == 0;
        }))
        throw DataError(QStringLiteral("No existe el índice %1.").arg(name));
    indexName_ = name;
    // A named index and an ad-hoc field order exclude each other: setting one clears the other.
    adHoc_ = {};
    if (active()) {
        checkBrowseMode();
        rebuildView();
    }
}

void ClientDataSet::setIndexFieldNames(const QString& fieldName)
{
    indexName_.clear();
    adHoc_ = {QString(), fieldName.trimmed(), {}};
    if (active()) {
        checkBrowseMode();
        rebuildView();
    }
}

const ClientDataSet::Index* ClientDataSet::currentIndex() const
{
    if (!indexName_.isEmpty())
        for (const Index& i : indexes_)
            if (i.name.compare(indexName_, Qt::CaseInsensitive) == 0)
                return &i;
    return adHoc_.field.isEmpty() ? nullptr : &adHoc_;
}

bool ClientDataSet::hasOrder() const
{
    return currentIndex() != nullptr;
}

namespace {

int compareValues(const QVariant& a, const QVariant& b, FieldType t, bool caseInsensitive)
{
    // A null sorts before any value and two nulls are equal: null against 5 gives 0 - 1 = -1.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
        // Strings compare by UTF-16 code unit, with Qt's case folding when the index ignores case.
        return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        // Yields -1, 0 or 1, since x > y converts to 0 or 1.
        return x < y ? -1 : x > y;
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y;
    }
    case FieldType::Date: {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : x > y;
    }
    case FieldType::Time: {
        const QTime x = a.toTime(), y = b.toTime();
        return x < y ? -1 : x > y;
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : x > y;
    }
    case FieldType::Boolean:
        return int(a.toBool()) - int(b.toBool());
    case FieldType::Blob: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : x > y;
    }
    }
    return 0;
}

} // namespace

void ClientDataSet::sortView(std::vector<int>& view) const
{
    const Index* ix = currentIndex();
    if (!ix)
        return;
    const Field* f = fieldByName(ix->field);
    // Only stored data fields can order the view; any other field kind throws.
    if (f->kind() != FieldKind::Data)
        throw DataError(QStringLiteral("No se puede ordenar por el campo de búsqueda %1.").arg(f->name()));
    const size_t fi = size_t(f->index());
    const FieldType t = f->type();
    const IndexOptions o = ix->options;
    // stable_sort keeps equal keys in natural order in both directions; descending flips the
    // comparison, so nulls then come last.
    std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
        const int c = compareValues(storageRow(a)[fi], storageRow(b)[fi], t, o.caseInsensitive);
        return o.descending ? c > 0 : c < 0;
    });
}

} // namespace data

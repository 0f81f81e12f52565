/*
 * Keeps a table of rows in memory with its field descriptions, a cursor, an optional filter and
 * sort, and a buffer for one record being edited. Rows live in slots of rows_ that never move.
 * order_ lists the live slots in natural order, view_ lists the slots that pass the filter (sorted
 * when an order is set), and cur_ is a position in view_. Field values are read through
 * currentRowData, which chooses a slot held in testing_, then the edit buffer, then the current
 * view row. Editing goes edit/insert/append, then post or cancel, and every move first settles a
 * pending edit through checkBrowseMode.
 */
#include "platform/data/DataSet.h"
#include <algorithm>

namespace data {

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() = default;

// --- fields ------------------------------------------------------------------------------

Field* DataSet::findField(const QString& name) const
{
    // Names are stored upper-case, so the lookup ignores case: "id" and "ID" find the same field.
    const auto it = byName_.constFind(name.toUpper());
    return it == byName_.cend() ? nullptr : fields_[size_t(*it)].get();
}

Field* DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    // Unlike findField, a missing name throws, naming the dataset by its objectName or a generic
    // label.
    if (!f)
        throw DataError(
            QStringLiteral("%1: campo '%2' no encontrado.")
                .arg(objectName().isEmpty() ? QStringLiteral("Conjunto de datos") : objectName(), name));
    return f;
}

QStringList DataSet::fieldNames() const
{
    QStringList out;
    for (const auto& f : fields_)
        out << f->name();
    return out;
}

Field* DataSet::makeField(const QString& name, FieldType type, int size)
{
    // The duplicate check ignores case, so adding "Nombre" after "NOMBRE" throws.
    if (findField(name))
        throw DataError(QStringLiteral("Nombre de campo repetido: %1.").arg(name));
    // The field's index is its position in fields_, and it is also its column in every Row.
    fields_.push_back(std::make_unique<Field>(this, name, type, size, FieldKind::Data, int(fields_.size())));
    byName_.insert(name.toUpper(), int(fields_.size()) - 1);
    return fields_.back().get();
}

Field* DataSet::addField(const QString& name, FieldType type, int size)
{
    if (active())
        throw DataError(QStringLiteral("No se pueden añadir campos a un conjunto de datos abierto."));
    // Fields present while persistent_ is false are dropped at the first addField, so added fields
    // replace them rather than extend them; later calls keep the earlier added ones.
    if (!persistent_)
        clearFields();
    Field* f = makeField(name, type, size);
    persistent_ = true;
    return f;
}

Field* DataSet::addLookupField(const QString& name, FieldType type, int size, const QString& keyField,
                               DataSet* lookupDataSet, const QString& lookupKeyField,
                               const QString& lookupResultField)
{
    // A data field is added first to claim the name and index, then replaced by a lookup field at
    // the same index; the pointer addField returned is destroyed by this replacement.
    Field* f = addField(name, type, size);
    fields_.back() = std::make_unique<Field>(this, name, type, size, FieldKind::Lookup, f->index());
    fields_.back()->setLookup(keyField, lookupDataSet, lookupKeyField, lookupResultField);
    return fields_.back().get();
}

void DataSet::clearFields()
{
    if (active())
        throw DataError(QStringLiteral("No se pueden quitar campos de un conjunto de datos abierto."));
    // The Field objects are owned here, so any Field pointer handed out earlier is left dangling.
    fields_.clear();
    byName_.clear();
    persistent_ = false;
}

// --- values ------------------------------------------------------------------------------

const Row* DataSet::currentRowData() const
{
    // Precedence: a slot under test (filter or lookup evaluation), then the edit buffer, then the
    // current view row.
    if (testing_ >= 0)
        return &rows_[size_t(testing_)];
    if (editing())
        return &buffer_;
    return cur_ >= 0 ? &rows_[size_t(view_[size_t(cur_)])] : nullptr;
}

QVariant DataSet::currentValue(const Field& f) const
{
    // The key field's value is read from the current row (honouring testing_) and searched in the
    // other dataset; a missing key field, a missing dataset or a null key gives null.
    if (f.kind() == FieldKind::Lookup) {
        const Field* key = findField(f.keyField());
        if (!key || !f.lookupDataSet())
            return {};
        const QVariant k = key->value();
        return k.isValid() ? f.lookupDataSet()->lookup(f.lookupKeyField(), k, f.lookupResultField())
                           : QVariant();
    }
    const Row* r = currentRowData();
    // A row with no column for this field gives null instead of reading past its end.
    if (!r || size_t(f.index()) >= r->size())
        return {};
    return (*r)[size_t(f.index())];
}

void DataSet::setCurrentValue(Field& f, const QVariant& v)
{
    if (!editing())
        throw DataError(
            QStringLiteral("%1 no está en modo de edición o inserción.")
                .arg(objectName().isEmpty() ? QStringLiteral("El conjunto de datos") : objectName()));
    if (f.kind() == FieldKind::Lookup)
        throw DataError(QStringLiteral("El campo %1 es de búsqueda y no se puede modificar.").arg(f.name()));
    // coerce converts to the field's type and may throw, leaving the buffer and modified_
    // unchanged.
    buffer_[size_t(f.index())] = coerce(v, f.type(), f.name());
    modified_ = true;
    // While controls are disabled these signals are dropped, not marked pending as notifyRecord
    // would mark them.
    if (!disabled_) {
        emit fieldChanged(&f);
        emit recordChanged();
    }
}

QVariant DataSet::valueAt(int row, int fieldIndex) const
{
    // A row or field out of range gives null, not an error; row is a view position, not a slot.
    if (row < 0 || row >= int(view_.size()) || fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const Field& f = *fields_[size_t(fieldIndex)];
    // The row being edited shows its edits; a record being inserted is no row of the list yet,
    // so the current row keeps its own values.
    if (row == cur_ && state_ == DataSetState::Edit)
        return currentValue(f);
    if (f.kind() == FieldKind::Lookup) {
        // testing_ points the lookup's key read at this row's slot and is restored afterwards.
        const int saved = testing_;
        testing_ = view_[size_t(row)];
        const QVariant v = currentValue(f);
        testing_ = saved;
        return v;
    }
    return rows_[size_t(view_[size_t(row)])][size_t(fieldIndex)];
}

std::vector<const Row*> DataSet::allRows() const
{
    std::vector<const Row*> out;
    // Natural order, with filter and sort ignored; deleted slots are absent because they are
    // removed from order_.
    out.reserve(order_.size());
    for (int slot : order_)
        out.push_back(&rows_[size_t(slot)]);
    return out;
}

// --- rows --------------------------------------------------------------------------------

void DataSet::appendLoadedRow(Row&& row)
{
    // Each loaded row is padded or cut to the field count, so every field index is valid in it.
    row.resize(fields_.size());
    rows_.push_back(std::move(row));
    order_.push_back(int(rows_.size()) - 1);
}

int DataSet::fetchMore(int n)
{
    if (!canFetchMore())
        return 0;
    std::vector<Row> nuevas = internalFetchMore(n);
    if (nuevas.empty())
        return 0;
    std::vector<int> shown;
    for (Row& r : nuevas) {
        appendLoadedRow(std::move(r));
        const int slot = int(rows_.size()) - 1;
        // Without an order, only rows that pass the filter are appended, in arrival order; with an
        // order, rebuildView applies both the filter and the sort.
        if (!hasOrder() && accepts(slot))
            shown.push_back(slot);
    }
    if (hasOrder()) {
        // A sorted view has no end to add to: built again.
        const size_t antes = view_.size();
        rebuildView();
        // The count returned is how much the view grew.
        return int(view_.size() - antes);
    }
    if (shown.empty())
        return 0;
    const int first = int(view_.size());
    // Reports the new view positions first..first+count-1: a view of 10 that gains 3 shown rows
    // reports first 10, count 3.
    emit rowsAboutToBeAppended(first, int(shown.size()));
    view_.insert(view_.end(), shown.begin(), shown.end());
    // An empty view had no current row; the first new row becomes current and a record
    // notification follows.
    const bool wasEmpty = cur_ < 0;
    if (wasEmpty)
        cur_ = 0;
    bof_ = eof_ = false;
    emit rowsAppended();
    if (wasEmpty)
        notifyRecord();
    return int(shown.size());
}

void DataSet::clearRows()
{
    rows_.clear();
    order_.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
}

std::vector<Row> DataSet::takeRows()
{
    std::vector<Row> out;
    out.reserve(order_.size());
    // Rows are moved out in natural order, and clearRows then empties the storage and closes the
    // cursor.
    for (int slot : order_)
        out.push_back(std::move(rows_[size_t(slot)]));
    clearRows();
    return out;
}

bool DataSet::accepts(int slot) const
{
    // With the filter off or no handler set, every row passes.
    if (!filtered_ || !onFilterRecord)
        return true;
    const int saved = testing_;
    // testing_ points the handler's field reads at the slot under test; it is restored on a throw
    // too, so later reads see the current row again.
    testing_ = slot;
    bool ok = false;
    try {
        ok = onFilterRecord(const_cast<DataSet&>(*this));
    } catch (...) {
        testing_ = saved;
        throw;
    }
    testing_ = saved;
    return ok;
}

void DataSet::rebuildView()
{
    // The current slot, not its position, is kept, so the same row stays current when the view
    // changes; if it was filtered out, the first row becomes current.
    const int keep = currentSlot();
    view_.clear();
    view_.reserve(order_.size());
    for (int slot : order_)
        if (accepts(slot))
            view_.push_back(slot);
    sortView(view_);
    cur_ = -1;
    if (keep >= 0) {
        const auto it = std::find(view_.begin(), view_.end(), keep);
        if (it != view_.end())
            cur_ = int(it - view_.begin());
    }
    if (cur_ < 0 && !view_.empty())
        cur_ = 0;
    // bof and eof are both true only for an empty view.
    bof_ = eof_ = view_.empty();
    notifyDataSet();
}

void DataSet::setFiltered(bool f)
{
    if (f == filtered_)
        return;
    filtered_ = f;
    if (active()) {
        checkBrowseMode();
        rebuildView();
        // Changing the filter moves to the first row, overriding the row rebuildView kept.
        if (!view_.empty()) {
            cur_ = 0;
            bof_ = true;
        }
    }
}

void DataSet::refilter()
{
    if (!active())
        return;
    checkBrowseMode();
    rebuildView();
    if (!view_.empty()) {
        cur_ = 0;
        bof_ = true;
    }
    // A record notification follows the dataset notification from rebuildView, since the current
    // row changed.
    notifyRecord();
}

void DataSet::notifyDataSet()
{
    if (disabled_)
        pendingNotify_ = true;
    else
        emit dataSetChanged();
}

void DataSet::notifyRecord()
{
    if (disabled_)
        pendingNotify_ = true;
    else
        emit recordChanged();
}

void DataSet::enableControls()
{
    // disabled_ counts nested disables; only the last enable sends, and one dataSetChanged stands
    // for every notification held back.
    if (disabled_ > 0 && --disabled_ == 0 && pendingNotify_) {
        pendingNotify_ = false;
        emit dataSetChanged();
    }
}

// --- open and close ----------------------------------------------------------------------

void DataSet::checkActive() const
{
    if (!active())
        throw DataError(
            QStringLiteral("%1 está cerrado.")
                .arg(objectName().isEmpty() ? QStringLiteral("El conjunto de datos") : objectName()));
}

void DataSet::open()
{
    if (active())
        return;
    doBeforeOpen();
    try {
        // Rows are cleared and, unless fields came from addField, the fields too, so internalOpen
        // sets them up afresh.
        clearRows();
        if (!persistent_) {
            fields_.clear();
            byName_.clear();
        }
        internalOpen();
        for (Row& r : rows_)
            r.resize(fields_.size());
    } catch (...) {
        // Any failure while loading leaves no rows and closes the source before passing the error
        // on.
        clearRows();
        internalClose();
        throw;
    }
    state_ = DataSetState::Inactive;
    rebuildView();
    state_ = DataSetState::Browse;
    // After opening, the cursor is on the first row with bof set; eof is set only when nothing is
    // shown.
    bof_ = true;
    eof_ = view_.empty();
    emit stateChanged();
    doAfterOpen();
    doAfterScroll();
}

void DataSet::close()
{
    if (!active())
        return;
    doBeforeClose();
    // A pending edit is dropped, not posted.
    discardEdit();
    internalClose();
    clearRows();
    state_ = DataSetState::Inactive;
    modified_ = false;
    notifyDataSet();
    emit stateChanged();
    doAfterClose();
}

void DataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    doBeforeRefresh();
    // The position is kept, not the row, and clamped to the new size: position 7 with 5 rows left
    // becomes 4.
    const int keep = cur_;
    internalRefresh();
    for (Row& r : rows_)
        r.resize(fields_.size());
    rebuildView();
    if (!view_.empty()) {
        cur_ = std::clamp(keep, 0, int(view_.size()) - 1);
        bof_ = eof_ = false;
    }
    doAfterRefresh();
}

// --- navigation --------------------------------------------------------------------------

void DataSet::scrollTo(int index, bool bof, bool eof)
{
    // The record notification is sent only when the position changes, but the after-scroll hook
    // runs every time.
    const bool moved = index != cur_;
    cur_ = index;
    bof_ = bof || view_.empty();
    eof_ = eof || view_.empty();
    if (moved)
        notifyRecord();
    doAfterScroll();
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    doBeforeScroll();
    scrollTo(view_.empty() ? -1 : 0, true, false);
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    // Every row is fetched first so the last row is the table's last, not the last one loaded.
    fetchAll();
    doBeforeScroll();
    scrollTo(int(view_.size()) - 1, false, true);
}

int DataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    doBeforeScroll();
    // Forward moves fetch until the target is inside the view or nothing more can be fetched.
    while (distance > 0 && cur_ + distance >= int(view_.size()) && canFetchMore())
        fetchMore();
    const int n = int(view_.size());
    if (n == 0) {
        scrollTo(-1, true, true);
        return 0;
    }
    // The target is clamped, and bof or eof is set when the move fell short: from position 2 of 5,
    // moveBy(4) reaches 4, returns 2 and sets eof.
    const int target = std::clamp(cur_ + distance, 0, n - 1);
    const int moved = target - cur_;
    scrollTo(target, distance < 0 && moved != distance, distance > 0 && moved != distance);
    return moved;
}

void DataSet::next()
{
    moveBy(1);
}
void DataSet::prior()
{
    moveBy(-1);
}

void DataSet::setRecNo(int recNo1Based)
{
    checkActive();
    checkBrowseMode();
    // Rows are fetched until the number is in range; a number still out of range does nothing, not
    // even the scroll hooks.
    while (recNo1Based > int(view_.size()) && canFetchMore())
        fetchMore();
    if (recNo1Based < 1 || recNo1Based > int(view_.size()))
        return;
    doBeforeScroll();
    scrollTo(recNo1Based - 1, false, false);
}

bool DataSet::sameValue(const QVariant& a, const QVariant& b, const Field& f, LocateOptions o)
{
    // Two nulls are equal; a null never equals a non-null.
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    const FieldType t = f.type();
    if (t == FieldType::String || t == FieldType::Memo) {
        const QString x = a.toString(), y = b.toString();
        const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // With partialKey the stored text need only start with the searched one: "Martínez"
        // matches "Mar".
        return o.partialKey ? x.startsWith(y, cs) : x.compare(y, cs) == 0;
    }
    QVariant cb;
    try {
        // The searched value is converted to the field type; one that cannot be converted matches
        // nothing instead of throwing.
        cb = coerce(b, t, f.name());
    } catch (const DataError&) {
        return false;
    }
    if (t == FieldType::Float || t == FieldType::Currency || t == FieldType::Bcd)
        return a.toDouble() == cb.toDouble();
    return a == cb;
}

bool DataSet::locate(const QString& fieldNames, const QVariantList& values, LocateOptions o)
{
    checkActive();
    checkBrowseMode();
    std::vector<Field*> fs;
    // Names are split on ';', trimmed and empty pieces skipped; an unknown name throws, and the
    // name and value counts must agree.
    for (const QString& n : fieldNames.split(u';', Qt::SkipEmptyParts))
        fs.push_back(fieldByName(n.trimmed()));
    if (fs.empty() || int(fs.size()) != values.size())
        throw DataError(
            QStringLiteral("Búsqueda con %1 campos y %2 valores.").arg(fs.size()).arg(values.size()));
    // The whole table is fetched and searched in view order; the first match becomes current, and
    // without one the cursor stays and false is returned.
    fetchAll();
    doBeforeScroll();
    for (int i = 0; i < int(view_.size()); ++i) {
        const Row& r = rows_[size_t(view_[size_t(i)])];
        bool all = true;
        for (size_t k = 0; k < fs.size() && all; ++k) {
            QVariant v;
            if (fs[k]->kind() == FieldKind::Lookup) {
                const int saved = testing_;
                testing_ = view_[size_t(i)];
                v = currentValue(*fs[k]);
                testing_ = saved;
            } else {
                v = r[size_t(fs[k]->index())];
            }
            all = sameValue(v, values[int(k)], *fs[k], o);
        }
        if (all) {
            scrollTo(i, false, false);
            return true;
        }
    }
    return false;
}

QVariant DataSet::lookup(const QString& keyField, const QVariant& key, const QString& resultField) const
{
    // A closed dataset gives null; only rows in the view are searched, so the filter applies, and
    // the first match wins.
    if (!active())
        return {};
    const Field* k = fieldByName(keyField);
    const Field* res = fieldByName(resultField);
    if (k->kind() == FieldKind::Lookup || res->kind() == FieldKind::Lookup)
        throw DataError(QStringLiteral("Búsqueda sobre un campo de búsqueda: %1.").arg(keyField));
    for (int slot : view_) {
        const Row& r = rows_[size_t(slot)];
        if (sameValue(r[size_t(k->index())], key, *k, {}))
            return r[size_t(res->index())];
    }
    return {};
}

// --- editing -----------------------------------------------------------------------------

void DataSet::checkCanInsert() const
{
    if (readOnly_)
        throw DataError(QStringLiteral("No se puede modificar un conjunto de datos de sólo lectura."));
}
void DataSet::checkCanEdit() const
{
    // Editing and deleting are refused on the same grounds as inserting: only a read-only dataset.
    checkCanInsert();
}
void DataSet::checkCanDelete() const
{
    checkCanInsert();
}

void DataSet::checkBrowseMode()
{
    if (!editing())
        return;
    // A modified record is posted (which can throw and leave the edit open); an untouched one is
    // dropped.
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::beginInsert(bool append)
{
    checkActive();
    checkBrowseMode();
    checkCanInsert();
    doBeforeInsert();
    doBeforeScroll();
    // insertAt_ is a position in natural order: the end for append or an empty view, otherwise the
    // current row's position, so the new row goes before it.
    if (append || cur_ < 0) {
        insertAt_ = int(order_.size());
    } else {
        const int slot = view_[size_t(cur_)];
        insertAt_ = int(std::find(order_.begin(), order_.end(), slot) - order_.begin());
    }
    // A fresh buffer holds one null per field; editSlot_ -1 marks an insert.
    buffer_.assign(fields_.size(), QVariant());
    editSlot_ = -1;
    state_ = DataSetState::Insert;
    try {
        doOnNewRecord();
    } catch (...) {
        // If the new-record hook throws, the buffer is discarded and the dataset returns to
        // browsing.
        discardEdit();
        emit stateChanged();
        throw;
    }
    // Values set by the new-record hook do not count as changes, so checkBrowseMode drops a record
    // nobody touched.
    modified_ = false;
    emit stateChanged();
    notifyRecord();
    doAfterInsert();
    doAfterScroll();
}

void DataSet::insert()
{
    beginInsert(false);
}
void DataSet::append()
{
    beginInsert(true);
}

void DataSet::edit()
{
    checkActive();
    if (editing())
        return;
    // Editing an empty view starts an insert instead.
    if (view_.empty()) {
        insert();
        return;
    }
    checkCanEdit();
    doBeforeEdit();
    editSlot_ = view_[size_t(cur_)];
    // The edit works on a copy; the stored row changes only at post.
    buffer_ = rows_[size_t(editSlot_)];
    state_ = DataSetState::Edit;
    modified_ = false;
    emit stateChanged();
    doAfterEdit();
}

void DataSet::post()
{
    checkActive();
    if (!editing())
        return;
    doBeforePost();
    // The before-post hook may itself post or cancel, which leaves nothing to store.
    if (!editing())
        return;
    // A required data field left null throws here, and the record stays in edit with its buffer
    // intact.
    for (const auto& f : fields_)
        if (f->required() && f->kind() == FieldKind::Data && !buffer_[size_t(f->index())].isValid())
            throw DataError(QStringLiteral("El campo '%1' debe tener un valor.").arg(f->name()));
    const bool inserting = state_ == DataSetState::Insert;
    // internalPost gets the new values and, when editing, the stored row as it was before (null
    // when inserting); if it throws, nothing has been stored yet.
    internalPost(buffer_, inserting ? nullptr : &rows_[size_t(editSlot_)]);
    int slot;
    if (inserting) {
        // A new row takes a fresh slot at the end of rows_ and its place in natural order at
        // insertAt_.
        slot = int(rows_.size());
        rows_.push_back(std::move(buffer_));
        order_.insert(order_.begin() + insertAt_, slot);
    } else {
        slot = editSlot_;
        rows_[size_t(slot)] = std::move(buffer_);
    }
    buffer_.clear();
    editSlot_ = -1;
    state_ = DataSetState::Browse;
    modified_ = false;
    // Disabling around the view update folds its notifications into one dataSetChanged at
    // enableControls.
    disableControls();
    if (filtered_ || (inserting && hasOrder())) {
        // A posted row stays visible until the next refresh of the filter.
        view_.clear();
        for (int s : order_)
            if (s == slot || accepts(s))
                view_.push_back(s);
    } else if (inserting) {
        view_.insert(view_.begin() + insertAt_, slot); // view and natural order agree
    }
    if (hasOrder())
        sortView(view_);
    // The posted row becomes current wherever the filter or sort placed it.
    cur_ = int(std::find(view_.begin(), view_.end(), slot) - view_.begin());
    bof_ = eof_ = false;
    notifyDataSet();
    enableControls();
    emit stateChanged();
    doAfterPost();
}

void DataSet::discardEdit()
{
    buffer_.clear();
    editSlot_ = -1;
    modified_ = false;
    // No signal is sent here; callers emit stateChanged themselves.
    if (editing())
        state_ = DataSetState::Browse;
}

void DataSet::cancel()
{
    if (!editing())
        return;
    doBeforeCancel();
    // As in post, the before-cancel hook may already have ended the edit.
    if (!editing())
        return;
    discardEdit();
    emit stateChanged();
    notifyRecord();
    doAfterCancel();
}

void DataSet::deleteRecord()
{
    checkActive();
    // Deleting during an insert only drops the unsaved record.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (view_.empty())
        throw DataError(QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío."));
    checkCanDelete();
    doBeforeDelete();
    doBeforeScroll();
    if (editing()) {
        discardEdit();
        emit stateChanged();
    }
    // The before-delete hooks may have emptied the view or left no current row.
    if (view_.empty() || cur_ < 0)
        return;
    const int slot = view_[size_t(cur_)];
    internalDelete(rows_[size_t(slot)]);
    // The slot is emptied, not removed, so the slot numbers held in order_ and view_ stay valid.
    rows_[size_t(slot)] = Row();
    order_.erase(std::find(order_.begin(), order_.end(), slot));
    view_.erase(view_.begin() + cur_);
    // Deleting the last row moves the cursor to the new last: position 2 of 3 becomes 1.
    if (cur_ >= int(view_.size()))
        cur_ = int(view_.size()) - 1;
    bof_ = eof_ = view_.empty();
    notifyDataSet();
    doAfterDelete();
    doAfterScroll();
}

void DataSet::appendRecord(const QVariantList& values)
{
    append();
    try {
        // Values are assigned by position; extra values are ignored, lookup fields skipped, and
        // fields without a value stay null.
        for (int i = 0; i < values.size() && i < fieldCount(); ++i)
            if (field(i)->kind() == FieldKind::Data)
                field(i)->setValue(values[i]);
        post();
    } catch (...) {
        // On any failure the unsaved record is cancelled and the error passes on.
        if (editing())
            cancel();
        throw;
    }
}

} // namespace data

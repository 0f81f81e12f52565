#pragma once
// Dataset base: fields by name (ignoring case), rows held in memory, states browse, edit and
// insert, navigation, locate, and the before/after hooks around every step.
//
// Each step runs a protected virtual hook before and after its own work (doBeforeOpen,
// doAfterOpen, doBeforePost, ...). The base hooks fire the user events of the same name
// (beforeOpen, afterOpen, ...); derived datasets override a hook to add policy around the
// inherited step. Order of a step, as the windows expect it:
//   open    beforeOpen, load, (browse, first row), afterOpen, afterScroll
//   close   beforeClose, unload, afterClose (pending edits are dropped)
//   insert  post/cancel pending edits, beforeInsert, beforeScroll, (insert state),
//           onNewRecord, afterInsert, afterScroll   (append: the new row goes last)
//   edit    (on an empty dataset: insert) beforeEdit, (edit state), afterEdit
//   post    beforePost, required fields, store, (browse), afterPost
//   cancel  beforeCancel, (browse), afterCancel
//   delete  (while inserting: cancel only) beforeDelete, beforeScroll, delete, afterDelete,
//           afterScroll; an edit still open after beforeDelete is dropped
//   scroll  pending edits posted when modified, else cancelled; beforeScroll, move,
//           afterScroll
// A new row that only onNewRecord filled counts as unmodified: a scroll cancels it.
//
// Errors are DataError (Spanish text) or whatever the concrete dataset's source throws
// (fb::FbError). A failed post leaves the dataset in its edit or insert state.
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include <QHash>
#include <QObject>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

namespace data {

enum class DataSetState { Inactive, Browse, Edit, Insert };

using Row = std::vector<QVariant>;

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // strings: the field begins with the value
};

class DataSet : public QObject {
    Q_OBJECT
public:
    using Event = std::function<void(DataSet&)>;
    using FilterEvent = std::function<bool(DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // --- fields ---------------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    Field* field(int i) const { return fields_.at(size_t(i)).get(); }
    Field* findField(const QString& name) const;   // ignoring case; nullptr when missing
    Field* fieldByName(const QString& name) const; // throws DataError when missing
    QStringList fieldNames() const;
    // Declares a persistent field (only while inactive). A dataset with persistent fields
    // keeps them across close and open; one without makes its fields from its source.
    Field* addField(const QString& name, FieldType type, int size = 0);
    Field* addLookupField(const QString& name, FieldType type, int size, const QString& keyField,
                          DataSet* lookupDataSet, const QString& lookupKeyField,
                          const QString& lookupResultField);
    void clearFields();
    bool hasPersistentFields() const { return persistent_; }

    // --- state ----------------------------------------------------------------------------
    DataSetState state() const { return state_; }
    bool active() const { return state_ != DataSetState::Inactive; }
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool isEmpty() const { return view_.empty(); }
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    int recordCount() const { return int(view_.size()); } // rows that pass the filter
    int currentRow() const { return cur_; }               // 0-based, -1 when empty
    int recNo() const { return cur_ + 1; }                // 1-based, 0 when empty
    bool modified() const { return modified_; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }

    // --- steps ----------------------------------------------------------------------------
    void open();
    void close();
    void setActive(bool a) { a ? open() : close(); }
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    void setRecNo(int recNo1Based);
    // fieldNames separated by ';', one value per field.
    bool locate(const QString& fieldNames, const QVariantList& values, LocateOptions o = {});
    bool locate(const QString& fieldName, const QVariant& value, LocateOptions o = {})
    {
        return locate(fieldName, QVariantList{value}, o);
    }
    // The resultField of the first row whose keyField equals key, without moving; null when
    // none does.
    QVariant lookup(const QString& keyField, const QVariant& key, const QString& resultField) const;
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    void refresh();
    // Posts a modified edit, cancels an untouched one.
    void checkBrowseMode();
    // Appends a row with these values (in field order) and posts it.
    void appendRecord(const QVariantList& values);

    // Rows the source has not given yet (a dataset that fetches as its rows are shown).
    bool canFetchMore() const { return active() && !editing() && internalCanFetchMore(); }
    // Brings the source's next rows (`n`, or its own chunk when 0) to the end of the view;
    // the rows added to it. Moving past the last row, last() and locate() fetch as needed.
    int fetchMore(int n = 0);
    void fetchAll()
    {
        while (canFetchMore())
            fetchMore();
    }

    // Values of a visible row without moving the cursor (grids).
    QVariant valueAt(int row, int fieldIndex) const;
    // Every stored row in natural order, filter and index aside (saving, copying). Valid
    // until the next change.
    std::vector<const Row*> allRows() const;

    // --- filter ---------------------------------------------------------------------------
    // onFilterRecord reads the fields of the row under test and says whether it is shown.
    FilterEvent onFilterRecord;
    void setFiltered(bool f);
    bool filtered() const { return filtered_; }
    // Runs the filter again (after what it depends on changed); the cursor goes first.
    void refilter();

    // --- user events ----------------------------------------------------------------------
    Event beforeOpen, afterOpen, beforeClose, afterClose, beforeInsert, afterInsert, beforeEdit, afterEdit,
        beforePost, afterPost, beforeCancel, afterCancel, beforeDelete, afterDelete, beforeScroll,
        afterScroll, beforeRefresh, afterRefresh, onNewRecord;

    // While disabled the change signals wait; the last enable sends one dataSetChanged.
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // For Field: the value of a field in the current row (edit buffer while editing).
    QVariant currentValue(const Field& f) const;
    void setCurrentValue(Field& f, const QVariant& v);

signals:
    void stateChanged();
    void dataSetChanged(); // rows or whole content changed
    void recordChanged();  // current row moved or its values changed
    void fieldChanged(data::Field* field);
    // Around fetchMore: view rows first .. first + count - 1 are being added at the end.
    void rowsAboutToBeAppended(int first, int count);
    void rowsAppended();

protected:
    virtual void doBeforeOpen() { fire(beforeOpen); }
    virtual void doAfterOpen() { fire(afterOpen); }
    virtual void doBeforeClose() { fire(beforeClose); }
    virtual void doAfterClose() { fire(afterClose); }
    virtual void doBeforeInsert() { fire(beforeInsert); }
    virtual void doAfterInsert() { fire(afterInsert); }
    virtual void doBeforeEdit() { fire(beforeEdit); }
    virtual void doAfterEdit() { fire(afterEdit); }
    virtual void doBeforePost() { fire(beforePost); }
    virtual void doAfterPost() { fire(afterPost); }
    virtual void doBeforeCancel() { fire(beforeCancel); }
    virtual void doAfterCancel() { fire(afterCancel); }
    virtual void doBeforeDelete() { fire(beforeDelete); }
    virtual void doAfterDelete() { fire(afterDelete); }
    virtual void doBeforeScroll() { fire(beforeScroll); }
    virtual void doAfterScroll() { fire(afterScroll); }
    virtual void doBeforeRefresh() { fire(beforeRefresh); }
    virtual void doAfterRefresh() { fire(afterRefresh); }
    virtual void doOnNewRecord() { fire(onNewRecord); }

    // What the concrete dataset does. internalOpen makes the fields (unless persistent) and
    // loads the rows with appendLoadedRow. internalPost stores a change in the source: old is
    // null for an insert; it may update values (keys, refreshed columns). internalDelete
    // removes a row from the source. internalRefresh reloads the rows from the source
    // (clearRows, then appendLoadedRow); by default the rows stay and only the filter and
    // the order are applied again.
    virtual void internalOpen() = 0;
    virtual void internalClose() {}
    virtual void internalPost(Row& values, const Row* old) {}
    virtual void internalDelete(const Row& values) {}
    virtual void internalRefresh() {}
    // A source that gives its rows in chunks: whether more are to come, and the next ones
    // (`n`, or the source's own chunk when 0) in natural order.
    virtual bool internalCanFetchMore() const { return false; }
    virtual std::vector<Row> internalFetchMore(int n) { return {}; }
    virtual void checkCanInsert() const;
    virtual void checkCanEdit() const;
    virtual void checkCanDelete() const;
    // Order of the visible rows (indexes): sort view, a list of storage slots.
    virtual void sortView(std::vector<int>& view) const {}
    virtual bool hasOrder() const { return false; } // sortView changes the natural order
    void fire(const Event& e)
    {
        if (e)
            e(*this);
    }

    // For internalOpen and friends.
    Field* makeField(const QString& name, FieldType type, int size); // a non-persistent field
    void appendLoadedRow(Row&& row);                                 // adds a row at the end, no hooks
    void reserveRows(size_t n)
    {
        rows_.reserve(n);
        order_.reserve(n);
    }
    void clearRows();            // drops every row, no hooks
    std::vector<Row> takeRows(); // moves the rows out in natural order, no hooks
    void rebuildView();          // after an index or filter change; keeps the row
    const Row& storageRow(int slot) const { return rows_[size_t(slot)]; }
    int storageCount() const { return int(rows_.size()); }
    const std::vector<int>& viewSlots() const { return view_; }
    int currentSlot() const { return cur_ >= 0 ? view_[size_t(cur_)] : -1; }
    const Row* currentRowData() const;
    void notifyDataSet();
    void notifyRecord();
    void checkActive() const;

private:
    void scrollTo(int index, bool bof, bool eof);
    void beginInsert(bool append);
    void discardEdit();
    bool accepts(int slot) const;
    void reindexFields();
    static bool sameValue(const QVariant& a, const QVariant& b, const Field& f, LocateOptions o);

    std::vector<std::unique_ptr<Field>> fields_;
    QHash<QString, int> byName_;
    bool persistent_ = false;

    std::vector<Row> rows_;  // storage; deleted slots stay empty
    std::vector<int> order_; // natural order of live slots
    std::vector<int> view_;  // order shown: indexed, filtered
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    DataSetState state_ = DataSetState::Inactive;
    Row buffer_;        // edit buffer
    int editSlot_ = -1; // slot being edited
    int insertAt_ = 0;  // natural-order position of a new row
    bool modified_ = false;
    bool readOnly_ = false;
    bool filtered_ = false;
    mutable int testing_ = -1; // slot under the filter test
    int disabled_ = 0;
    bool pendingNotify_ = false;
};

} // namespace data

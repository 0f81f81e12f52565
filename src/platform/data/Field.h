#pragma once
// A field of a dataset: name, type, size, null, display format, and the value of the
// dataset's current row (or of its edit buffer while editing or inserting).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace data {

class DataSet;

// Stored value per type: String/Memo QString, SmallInt/Integer int, LargeInt qint64,
// Float/Currency/Bcd double, Date QDate, Time QTime, DateTime QDateTime, Boolean bool,
// Blob QByteArray. A null is an invalid QVariant; an empty string is not null.
enum class FieldType {
    String,
    SmallInt,
    Integer,
    LargeInt,
    Float,
    Currency,
    Bcd,
    Date,
    Time,
    DateTime,
    Boolean,
    Memo,
    Blob
};

enum class FieldKind { Data, Lookup };

QString fieldTypeName(FieldType t);
bool isNumeric(FieldType t);
// Converts v to the stored form of t; throws DataError naming the field when it cannot.
QVariant coerce(const QVariant& v, FieldType t, const QString& fieldName);

class Field {
public:
    Field(DataSet* owner, const QString& name, FieldType type, int size, FieldKind kind, int index);

    DataSet* dataSet() const { return owner_; }
    const QString& name() const { return name_; } // "FieldName"
    FieldType type() const { return type_; }
    FieldKind kind() const { return kind_; }
    int size() const { return size_; }         // characters of a string
    int decimals() const { return decimals_; } // of a Bcd field
    void setDecimals(int d) { decimals_ = d; }
    int index() const { return index_; } // slot in the row
    bool required() const { return required_; }
    void setRequired(bool r) { required_ = r; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    const QString& displayLabel() const { return label_.isEmpty() ? name_ : label_; }
    void setDisplayLabel(const QString& l) { label_ = l; }
    int displayWidth() const { return displayWidth_ > 0 ? displayWidth_ : (size_ > 0 ? size_ : 10); }
    void setDisplayWidth(int w) { displayWidth_ = w; }
    // "#,##0.00" for numbers, "dd/mm/yyyy" for dates (Formato.h).
    const QString& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& f) { displayFormat_ = f; }

    // Lookup field: the value of lookupResultField in the lookupDataSet row whose
    // lookupKeyField equals this dataset's keyField.
    const QString& keyField() const { return keyField_; }
    DataSet* lookupDataSet() const { return lookupDataSet_; }
    const QString& lookupKeyField() const { return lookupKeyField_; }
    const QString& lookupResultField() const { return lookupResultField_; }
    void setLookup(const QString& keyField, DataSet* lookupDataSet, const QString& lookupKeyField,
                   const QString& lookupResultField);

    // Value of the current row.
    QVariant value() const;
    bool isNull() const { return !value().isValid(); }
    QString asString() const; // null gives ""
    int asInteger() const;    // null gives 0
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    QString displayText() const; // with the display format

    // Needs the dataset in edit or insert state.
    void setValue(const QVariant& v);
    void clear() { setValue(QVariant()); }
    void setAsString(const QString& s) { setValue(s); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsFloat(double v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsDateTime(const QDateTime& v) { setValue(v); }

    // Text of a stored value of this field, as displayText() shows it.
    QString textOf(const QVariant& v, bool display) const;

private:
    DataSet* owner_;
    QString name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    int index_;
    int decimals_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
    bool visible_ = true;
    int displayWidth_ = 0;
    QString label_;
    QString displayFormat_;
    QString keyField_;
    DataSet* lookupDataSet_ = nullptr;
    QString lookupKeyField_;
    QString lookupResultField_;
};

} // namespace data

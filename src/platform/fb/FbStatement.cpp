/*
 * Runs SQL statements through the engine's DSQL calls, turns :Name parameters into "?" slots, and
 * converts between QVariant values and XSQLDA buffers. prepare translates the text, describes the
 * output columns and input slots, and points each output column at a buffer held in Impl. The
 * setters store values per slot in paramValues_. execute copies those values into fresh input
 * buffers, runs the statement and opens a cursor for selects; each fetch then refills the output
 * buffers that value() decodes. A Statement stays listed in its database's statements_ set from
 * construction to destruction, and setTransaction moves it to another database's set.
 */
#include "platform/fb/FbStatement.h"
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace fb {

namespace {

constexpr qint64 kMjdOffset = 2400001; // Julian day of 17 Nov 1858, day 0 of ISC_DATE

// Zeroed memory leaves every sqlvar's pointers null until they are assigned. sqln is the capacity;
// the engine reports the real count in sqld, which may be larger.
XSQLDA* allocSqlda(int n)
{
    auto* da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

// Pairs with calloc in allocSqlda, so the descriptor must be released with free rather than
// delete.
struct SqldaDeleter {
    void operator()(XSQLDA* p) const { std::free(p); }
};
using SqldaPtr = std::unique_ptr<XSQLDA, SqldaDeleter>;

ISC_DATE encodeDate(const QDate& d)
{
    // Shifts Qt's day number so that day 0 of ISC_DATE lines up with kMjdOffset; 17 Nov 1858
    // encodes as 0.
    return ISC_DATE(d.toJulianDay() - kMjdOffset);
}
QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + kMjdOffset);
}
ISC_TIME encodeTime(const QTime& t)
{
    // ISC_TIME counts in tenths of a millisecond, so 12:00:00.000 (43,200,000 ms) is stored as
    // 432,000,000.
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}
QTime decodeTime(ISC_TIME t)
{
    // Integer division drops the sub-millisecond digit, because QTime keeps only milliseconds:
    // 432,000,007 decodes to 12:00:00.000.
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

// Parameters are written as the value's own date and time, so that nothing shifts across a
// summer-time change of the machine's zone. (Text goes to the engine, which converts it
// without any zone.)
QDateTime wallClockParam(const QVariant& val)
{
    switch (val.typeId()) {
    case QMetaType::QDate:
        // A bare date is taken as midnight of that day.
        return wallClock(val.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A bare time is paired with day 0 of ISC_DATE; only its time part is used when the column
        // is a TIME.
        return wallClock(QDate(1858, 11, 17), val.toTime());
    default:
        return val.toDateTime();
    }
}

double pow10(int n)
{
    return std::pow(10.0, n);
}

// The low bit of sqltype is the nullable flag, so it is masked off before the type is compared.
// Integer types with a negative scale are reported as Numeric whatever their width.
FieldType typeOf(const XSQLVAR& v)
{
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        return v.sqlscale < 0 ? FieldType::Numeric : FieldType::SmallInt;
    case SQL_LONG:
        return v.sqlscale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_INT64:
        return v.sqlscale < 0 ? FieldType::Numeric : FieldType::BigInt;
    case SQL_FLOAT:
        return FieldType::Float;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Double;
    case SQL_TEXT:
        return FieldType::Char;
    case SQL_VARYING:
        return FieldType::VarChar;
    case SQL_TIMESTAMP:
        return FieldType::Timestamp;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_BLOB:
        return v.sqlsubtype == 1 ? FieldType::TextBlob : FieldType::Blob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

// Exact parse of a decimal text into a scaled integer.
bool parseScaled(const QString& text, int scale, qint64* out)
{
    // Accepts a comma as the decimal mark. Rounds half away from zero on the first dropped digit:
    // "12,345" at scale -2 gives ip "12", fp "345", rounds up on the '5', and yields 1234 + 1 =
    // 1235. "-0.5" at scale 0 gives 0 + 1, stored as -1.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    const int dot = t.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? t : t.left(dot);
    QString fp = dot < 0 ? QString() : t.mid(dot + 1);
    const int digits = -scale;
    // A lone sign or a lone dot is rejected rather than read as zero.
    if (ip.isEmpty() && fp.isEmpty())
        return false;
    bool roundUp = false;
    if (fp.size() > digits) {
        roundUp = fp.at(digits) >= QLatin1Char('5');
        fp.truncate(digits);
    }
    while (fp.size() < digits)
        fp += QLatin1Char('0');
    bool ok = true;
    // An empty integer part counts as "0", so ".5" parses. Non-digit characters, including a
    // second sign or a second dot, fail the check below.
    const QString all = (ip.isEmpty() ? QStringLiteral("0") : ip) + fp;
    for (QChar c : all)
        if (!c.isDigit())
            return false;
    // toLongLong fails when the digits overflow qint64, and the parse then reports failure.
    qint64 v = all.toLongLong(&ok);
    if (!ok)
        return false;
    if (roundUp)
        ++v;
    *out = neg ? -v : v;
    return true;
}

} // namespace

// Buffers the XSQLDA entries point into. The sqlvar sqldata and sqlind pointers refer to these
// vectors, so a vector must not be resized while its descriptor is in use.
struct Statement::Impl {
    SqldaPtr in;
    SqldaPtr out;
    std::vector<std::vector<char>> inData, outData;
    std::vector<short> inNull, outNull;
    std::vector<QByteArray> inKeep; // text kept alive until execute
    std::vector<int> inTextLength;  // declared length of each text parameter (0: not text)
};

Statement::Statement(Transaction& tr) : tr_(&tr), d_(std::make_unique<Impl>())
{
    // The database keeps this set of its live statements; the destructor and setTransaction keep
    // it in step.
    tr_->database().statements_.insert(this);
}

Statement::~Statement()
{
    // Any exception from release is swallowed so that it cannot leave the destructor.
    // Deregistration still runs afterwards.
    try {
        release();
    } catch (...) {
    }
    tr_->database().statements_.erase(this);
}

void Statement::setTransaction(Transaction& tr)
{
    if (&tr == tr_)
        return;
    // A statement handle belongs to one attachment. Moving to another database therefore drops the
    // handle and moves the registration. Within the same database only the open cursor is closed,
    // and the statement stays prepared.
    if (&tr.database() != &tr_->database()) {
        release();
        tr_->database().statements_.erase(this);
        tr.database().statements_.insert(this);
    } else {
        closeCursor();
    }
    tr_ = &tr;
}

QString Statement::translate(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated literal runs to the end of the text instead of past it.
            j = std::min(j + 1, n);
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = int(sql.indexOf(QLatin1Char('\n'), i));
            j = j < 0 ? n : j;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // An unterminated block comment also runs to the end of the text.
            j = j < 0 ? n : j + 2;
            out += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql.at(i + 1))) {
            int j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            // Names are recorded once per occurrence, in "?" order, so a repeated name owns
            // several slots.
            if (names)
                names->append(sql.mid(i + 1, j - i - 1));
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// DSQL_drop frees the statement on the server. The status is not checked, so release does not
// raise engine errors.
void Statement::release()
{
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
        handle_ = 0;
    }
    cursorOpen_ = false;
    singletonPending_ = false;
}

void Statement::dropLost()
{
    // The handle belonged to the attachment that is gone; the engine has nothing left to free.
    if (handle_ != 0)
        reprepare_ = true;
    handle_ = 0;
    cursorOpen_ = false;
    singletonPending_ = false;
}

// Clearing reprepare_ stops execute from preparing the old SQL again after an explicit unprepare.
void Statement::unprepare()
{
    reprepare_ = false;
    release();
    columns_.clear();
}

void Statement::requirePrepared() const
{
    if (!prepared())
        throw FbError(0, 0, QStringLiteral("La sentencia no está preparada."));
}

// The transaction is started first because isc_dsql_prepare needs a transaction handle.
// paramValues_ is reset to one null per slot, so values set before prepare are lost.
void Statement::prepare(const QString& sql)
{
    unprepare();
    Database& db = tr_->database();
    db.requireAlive();
    tr_->ensureStarted();
    ++counters().prepares;
    sql_ = sql;
    paramNames_.clear();
    const QByteArray text = toLatin1Checked(translate(sql, &paramNames_));
    paramValues_.assign(size_t(paramNames_.size()), QVariant());

    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, db.handle(), &handle_);
    tr_->database().checkStatus(status);
    // Sixteen columns are tried first; a wider select is described again below with room for sqld
    // entries.
    d_->out.reset(allocSqlda(16));
    // Length 0 marks the text as null-terminated, and the 1 passed after it selects SQL dialect 1.
    isc_dsql_prepare(status, tr_->handle(), &handle_, 0, text.constData(), 1, d_->out.get());
    try {
        tr_->database().checkStatus(status);
    } catch (...) {
        release();
        throw;
    }
    if (d_->out->sqld > d_->out->sqln) {
        const int n = d_->out->sqld;
        d_->out.reset(allocSqlda(n));
        isc_dsql_describe(status, &handle_, 1, d_->out.get());
        tr_->database().checkStatus(status);
    }
    // At least one slot is allocated even when the statement has no parameters.
    d_->in.reset(allocSqlda(std::max(1, int(paramNames_.size()))));
    isc_dsql_describe_bind(status, &handle_, 1, d_->in.get());
    tr_->database().checkStatus(status);
    if (d_->in->sqld > d_->in->sqln) {
        const int n = d_->in->sqld;
        d_->in.reset(allocSqlda(n));
        isc_dsql_describe_bind(status, &handle_, 1, d_->in.get());
        tr_->database().checkStatus(status);
    }
    // A "?" written directly in the SQL has no name, so the engine's slot count exceeds the names
    // found. Such statements are refused, because values are only ever bound by name.
    if (d_->in->sqld != paramNames_.size()) {
        const int got = d_->in->sqld;
        release();
        throw FbError(0, 0, QStringLiteral("La sentencia tiene %1 parámetros sin nombre.").arg(got));
    }
    // Keeps the declared length of each text slot before bindParams rewrites the sqlvar entries,
    // so overlongParams can still read it.
    d_->inTextLength.assign(size_t(d_->in->sqld), 0);
    for (int i = 0; i < d_->in->sqld; ++i) {
        const int base = d_->in->sqlvar[i].sqltype & ~1;
        if (base == SQL_TEXT || base == SQL_VARYING)
            d_->inTextLength[size_t(i)] = d_->in->sqlvar[i].sqllen;
    }

    // Output buffers and metadata.
    XSQLDA* out = d_->out.get();
    columns_.clear();
    d_->outData.assign(size_t(out->sqld), {});
    d_->outNull.assign(size_t(out->sqld), 0);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR& v = out->sqlvar[i];
        Column c;
        c.name = QString::fromLatin1(v.sqlname, v.sqlname_length);
        c.alias = QString::fromLatin1(v.aliasname, v.aliasname_length);
        c.relation = QString::fromLatin1(v.relname, v.relname_length);
        c.type = typeOf(v);
        c.size = v.sqllen;
        c.scale = v.sqlscale;
        c.nullable = (v.sqltype & 1) != 0;
        columns_.push_back(c);
        size_t len = size_t(v.sqllen);
        // VARYING data carries a 2-byte length before the characters. The minimum of 8 bytes gives
        // room for the widest scalar the engine writes.
        if ((v.sqltype & ~1) == SQL_VARYING)
            len += 2;
        d_->outData[size_t(i)].assign(std::max<size_t>(len, 8), 0);
        v.sqldata = d_->outData[size_t(i)].data();
        v.sqlind = &d_->outNull[size_t(i)];
        // Setting the nullable bit on every column makes the engine always write the indicator,
        // which isNull reads.
        v.sqltype = short(v.sqltype | 1);
    }

    char item = isc_info_sql_stmt_type;
    char buf[16];
    isc_dsql_sql_info(status, &handle_, 1, &item, sizeof buf, buf);
    tr_->database().checkStatus(status);
    stmtType_ = 0;
    // The reply is laid out as the item byte, a 2-byte little-endian length, then the value of
    // that length.
    if (buf[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(buf + 1, 2));
        stmtType_ = int(isc_vax_integer(buf + 3, len));
    }
}

QStringList Statement::paramNames() const
{
    // Duplicates are folded ignoring case, keeping the spelling of the first occurrence: ":Id ...
    // :ID" lists only "Id".
    QStringList unique;
    for (const QString& n : paramNames_)
        if (!unique.contains(n, Qt::CaseInsensitive))
            unique.append(n);
    return unique;
}

bool Statement::hasParam(const QString& name) const
{
    return paramNames_.contains(name, Qt::CaseInsensitive);
}

// Collects every slot of a name. Example: the names ["A","B","a"] give {0, 2} for "A".
std::vector<int> Statement::slotsOf(const QString& name) const
{
    std::vector<int> r;
    for (int i = 0; i < paramNames_.size(); ++i)
        if (paramNames_.at(i).compare(name, Qt::CaseInsensitive) == 0)
            r.push_back(i);
    if (r.empty())
        throw FbError(0, 0, QStringLiteral("El parámetro \"%1\" no existe en la sentencia.").arg(name));
    return r;
}

void Statement::setValue(const QString& name, const QVariant& v)
{
    for (int i : slotsOf(name))
        paramValues_[size_t(i)] = v;
}

void Statement::setNull(const QString& name)
{
    setValue(name, QVariant());
}
void Statement::setInt(const QString& name, qint64 v)
{
    setValue(name, QVariant::fromValue(v));
}
void Statement::setDouble(const QString& name, double v)
{
    setValue(name, v);
}
void Statement::setString(const QString& name, const QString& v)
{
    setValue(name, v);
}
void Statement::setDateTime(const QString& name, const QDateTime& v)
{
    setValue(name, v);
}
void Statement::setBlob(const QString& name, const QByteArray& v)
{
    setValue(name, v);
}

void Statement::clearParams()
{
    for (QVariant& v : paramValues_)
        v = QVariant();
}

// Rebuilds every input buffer from paramValues_ on each execute, rewriting each sqlvar's type and
// length to the form the value is sent in. The engine converts that form to the column's declared
// type.
void Statement::bindParams()
{
    XSQLDA* in = d_->in.get();
    d_->inData.assign(size_t(in->sqld), {});
    d_->inNull.assign(size_t(in->sqld), 0);
    d_->inKeep.clear();
    ISC_STATUS_ARRAY status;
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR& v = in->sqlvar[i];
        const QVariant& val = paramValues_[size_t(i)];
        std::vector<char>& data = d_->inData[size_t(i)];
        short& ind = d_->inNull[size_t(i)];
        v.sqlind = &ind;
        int base = v.sqltype & ~1;
        const auto setText = [&](const QByteArray& bytes) {
            data.assign(size_t(bytes.size()) + 2, 0);
            const auto len = static_cast<unsigned short>(bytes.size());
            std::memcpy(data.data(), &len, 2);
            std::memcpy(data.data() + 2, bytes.constData(), size_t(bytes.size()));
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = short(bytes.size());
            v.sqlsubtype = 0;
            v.sqlscale = 0;
        };
        // A null still needs a nonzero type and a buffer big enough for the declared length. The
        // indicator -1 tells the engine to ignore the buffer's contents.
        if (!val.isValid() || val.isNull()) {
            ind = -1;
            if (base == SQL_NULL || base == 0)
                base = SQL_TEXT;
            data.assign(std::max<size_t>(size_t(v.sqllen) + 2, 8), 0);
            v.sqltype = short(base | 1);
            v.sqldata = data.data();
            continue;
        }
        ind = 0;
        const int typeId = val.typeId();
        const bool isTextValue = typeId == QMetaType::QString;
        // The engine converts text to numbers and dates itself (dialect 1 forms).
        if (isTextValue && base != SQL_BLOB && base != SQL_SHORT && base != SQL_LONG && base != SQL_INT64) {
            setText(toLatin1Checked(val.toString()));
            v.sqldata = data.data();
            continue;
        }
        switch (base) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            qint64 scaled = 0;
            if (isTextValue) {
                if (!parseScaled(val.toString(), v.sqlscale, &scaled))
                    throw FbError(0, 0, QStringLiteral("\"%1\" no es un número válido.").arg(val.toString()));
            } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
                // Scales to the column's integer form: 1.25 at scale -2 becomes 125. The 9.2e18
                // bound keeps the rounded value inside qint64.
                const double d = val.toDouble() * pow10(-v.sqlscale);
                if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                    throw FbError(0, 0,
                                  QStringLiteral("El número %1 está fuera de rango.").arg(val.toDouble()));
                scaled = std::llround(d);
            } else {
                bool ok = false;
                scaled = val.toLongLong(&ok);
                if (!ok)
                    throw FbError(
                        0, 0,
                        QStringLiteral("El valor del parámetro %1 no es un número.").arg(paramNames_.at(i)));
                // Whole values are scaled by ten per decimal place: 7 at scale -2 becomes 700.
                for (int s = 0; s < -v.sqlscale; ++s)
                    scaled *= 10;
            }
            data.assign(8, 0);
            std::memcpy(data.data(), &scaled, 8);
            // Every integer width is sent as a 64-bit value with the column's sqlscale left
            // unchanged, so the engine narrows it to the column.
            v.sqltype = SQL_INT64 | 1;
            v.sqllen = 8;
            break;
        }
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const double d = val.toDouble();
            data.assign(8, 0);
            std::memcpy(data.data(), &d, 8);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = 8;
            break;
        }
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            const QDateTime dt = wallClockParam(val);
            if (!dt.isValid())
                throw FbError(
                    0, 0, QStringLiteral("La fecha del parámetro %1 no es válida.").arg(paramNames_.at(i)));
            data.assign(8, 0);
            if (base == SQL_TYPE_DATE) {
                const ISC_DATE d = encodeDate(dt.date());
                std::memcpy(data.data(), &d, sizeof d);
            } else if (base == SQL_TYPE_TIME) {
                const ISC_TIME t = encodeTime(dt.time());
                std::memcpy(data.data(), &t, sizeof t);
            } else {
                ISC_TIMESTAMP ts{encodeDate(dt.date()), encodeTime(dt.time())};
                std::memcpy(data.data(), &ts, sizeof ts);
            }
            break;
        }
        case SQL_BOOLEAN: {
            data.assign(1, val.toBool() ? 1 : 0);
            break;
        }
        case SQL_BLOB: {
            const QByteArray bytes = typeId == QMetaType::QByteArray ? val.toByteArray()
                                                                     : toLatin1Checked(val.toString());
            ISC_QUAD id{};
            isc_blob_handle bh = 0;
            isc_create_blob2(status, tr_->database().handle(), tr_->handle(), &bh, &id, 0, nullptr);
            tr_->database().checkStatus(status);
            // Writes segments of at most 32768 bytes, because a segment length is an unsigned
            // short. On a failed write the blob is cancelled, and the write's status is then
            // thrown.
            for (qsizetype off = 0; off < bytes.size(); off += 32768) {
                const auto len = static_cast<unsigned short>(std::min<qsizetype>(32768, bytes.size() - off));
                isc_put_segment(status, &bh, len, bytes.constData() + off);
                if (status[0] == 1 && status[1]) {
                    ISC_STATUS_ARRAY s2;
                    isc_cancel_blob(s2, &bh);
                    tr_->database().checkStatus(status);
                }
            }
            isc_close_blob(status, &bh);
            tr_->database().checkStatus(status);
            data.assign(sizeof id, 0);
            std::memcpy(data.data(), &id, sizeof id);
            break;
        }
        default: {
            setText(toLatin1Checked(val.toString()));
            break;
        }
        }
        v.sqldata = data.data();
    }
}

void Statement::execute()
{
    tr_->database().requireAlive();
    // After a lost connection the saved SQL is prepared again. The values are saved and restored
    // because prepare resets them to null.
    if (!prepared() && reprepare_) {
        const std::vector<QVariant> valores = paramValues_;
        prepare(sql_);
        paramValues_ = valores;
    }
    requirePrepared();
    closeCursor();
    tr_->ensureStarted();
    bindParams();
    ++counters().executes;
    ISC_STATUS_ARRAY status;
    XSQLDA* in = d_->in->sqld > 0 ? d_->in.get() : nullptr;
    // A procedure that returns values sends its single row with the call itself. singletonPending_
    // lets the first fetch report that row without asking the engine.
    if (stmtType_ == isc_info_sql_stmt_exec_procedure && d_->out->sqld > 0) {
        isc_dsql_execute2(status, tr_->handle(), &handle_, 1, in, d_->out.get());
        tr_->database().checkStatus(status);
        singletonPending_ = true;
        tr_->markWritten();
        return;
    }
    isc_dsql_execute(status, tr_->handle(), &handle_, 1, in);
    try {
        tr_->database().checkStatus(status);
    } catch (const FbError& e) {
        if (!e.hasCode(isc_string_truncation))
            throw;
        // A truncation error is rethrown with its codes kept and a list of the overlong parameters
        // added to the message.
        throw FbError(e.iscCode(), e.sqlCode(), e.message() + overlongParams(), e.codes());
    }
    cursorOpen_ = isSelect();
    if (!cursorOpen_)
        tr_->markWritten();
}

// The engine does not say which value was too long: the text parameters longer than declared.
QString Statement::overlongParams() const
{
    QString r;
    for (size_t i = 0; i < d_->inTextLength.size() && i < paramValues_.size(); ++i) {
        const QVariant& v = paramValues_[i];
        if (d_->inTextLength[i] == 0 || !v.isValid() || v.isNull())
            continue;
        // Compares characters with the declared length. Example: a 12-character value in a slot
        // declared 10 is listed.
        const qsizetype len = v.toString().size();
        if (len > d_->inTextLength[i])
            r += QStringLiteral("\nColumna %1: admite %2 caracteres y el valor tiene %3 (\"%4\").")
                     .arg(paramNames_.at(qsizetype(i)))
                     .arg(d_->inTextLength[i])
                     .arg(len)
                     .arg(v.toString());
    }
    return r;
}

bool Statement::isSelect() const
{
    return stmtType_ == isc_info_sql_stmt_select || stmtType_ == isc_info_sql_stmt_select_for_upd;
}

bool Statement::fetch()
{
    if (singletonPending_) {
        singletonPending_ = false;
        return true;
    }
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, 1, d_->out.get());
    // A fetch result of 100 marks the end of the rows. The cursor is closed at once, so further
    // fetches return false.
    if (rc == 100) {
        closeCursor();
        return false;
    }
    tr_->database().checkStatus(status);
    return true;
}

void Statement::closeCursor()
{
    singletonPending_ = false;
    if (!cursorOpen_ || handle_ == 0)
        return;
    cursorOpen_ = false;
    ISC_STATUS_ARRAY status;
    // DSQL_close shuts only the cursor; the statement stays prepared for the next execute.
    isc_dsql_free_statement(status, &handle_, DSQL_close);
}

qint64 Statement::rowsAffected()
{
    requirePrepared();
    char item = isc_info_sql_records;
    char buf[64];
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &handle_, 1, &item, sizeof buf, buf);
    tr_->database().checkStatus(status);
    if (buf[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    // Skips the outer item byte and its 2-byte length. Each entry that follows is a kind byte, a
    // 2-byte length and a value. Insert, update and delete counts are summed; other kinds, such as
    // the select count, are skipped.
    const char* p = buf + 3;
    while (*p != isc_info_end && p < buf + sizeof buf - 3) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const qint64 count = isc_vax_integer(p, len);
        p += len;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count ||
            kind == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

QString Statement::plan()
{
    requirePrepared();
    char item = isc_info_sql_get_plan;
    // 32767 is the largest length the short buffer-size argument can carry.
    std::vector<char> buf(32767); // the most the call takes
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &handle_, 1, &item, short(buf.size()), buf.data());
    check(status);
    if (buf[0] != isc_info_sql_get_plan)
        return QString();
    // The length is clamped to the buffer, so a reply that reports more bytes than it has is cut
    // short.
    const int len = std::min(int(isc_vax_integer(buf.data() + 1, 2)), int(buf.size()) - 3);
    return QString::fromLatin1(buf.data() + 3, len).trimmed();
}

// Aliases are searched before names. For "SELECT A AS B, B AS A", the lookup "A" returns column 1,
// not column 0.
int Statement::columnIndex(const QString& aliasOrName) const
{
    for (int i = 0; i < int(columns_.size()); ++i)
        if (columns_[size_t(i)].alias.compare(aliasOrName, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < int(columns_.size()); ++i)
        if (columns_[size_t(i)].name.compare(aliasOrName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Statement::isNull(int i) const
{
    // A negative indicator means null. at() throws for an index outside the columns.
    return d_->outNull.at(size_t(i)) < 0;
}

QVariant Statement::value(const QString& aliasOrName) const
{
    const int i = columnIndex(aliasOrName);
    if (i < 0)
        throw FbError(0, 0, QStringLiteral("La columna \"%1\" no existe.").arg(aliasOrName));
    return value(i);
}

QVariant Statement::value(int i) const
{
    if (i < 0 || i >= columnCount())
        throw FbError(0, 0, QStringLiteral("Columna %1 fuera de rango.").arg(i));
    if (isNull(i))
        return QVariant();
    const XSQLVAR& v = d_->out->sqlvar[i];
    const char* p = v.sqldata;
    switch (v.sqltype & ~1) {
    case SQL_SHORT: {
        short s;
        std::memcpy(&s, p, 2);
        // Scaled integers are returned as double: 12345 at scale -2 reads as 123.45.
        return v.sqlscale < 0 ? QVariant(s / pow10(-v.sqlscale)) : QVariant(int(s));
    }
    case SQL_LONG: {
        ISC_LONG l;
        std::memcpy(&l, p, 4);
        return v.sqlscale < 0 ? QVariant(l / pow10(-v.sqlscale)) : QVariant(int(l));
    }
    case SQL_INT64: {
        qint64 l;
        std::memcpy(&l, p, 8);
        return v.sqlscale < 0 ? QVariant(double(l) / pow10(-v.sqlscale)) : QVariant(qlonglong(l));
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, p, 4);
        return QVariant(double(f));
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double d;
        std::memcpy(&d, p, 8);
        return QVariant(d);
    }
    case SQL_TEXT:
        // CHAR values come back with their full declared length, including padding.
        return QString::fromLatin1(p, v.sqllen);
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, 2);
        return QString::fromLatin1(p + 2, len);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return wallClock(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return decodeDate(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        return decodeTime(t);
    }
    case SQL_BOOLEAN:
        return QVariant(*p != 0);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, p, sizeof id);
        ISC_STATUS_ARRAY status;
        isc_blob_handle bh = 0;
        isc_open_blob2(status, tr_->database().handle(), tr_->handle(), &bh, &id, 0, nullptr);
        tr_->database().checkStatus(status);
        QByteArray bytes;
        char seg[32768];
        for (;;) {
            unsigned short got = 0;
            const ISC_STATUS rc = isc_get_segment(status, &bh, &got, sizeof seg, seg);
            // isc_segment means the segment did not fit in the buffer, so reading continues. Any
            // other nonzero result, end of blob included, ends the loop.
            if (rc != 0 && rc != isc_segment)
                break;
            bytes.append(seg, got);
        }
        ISC_STATUS_ARRAY s2;
        isc_close_blob(s2, &bh);
        // The blob is closed before any error is thrown. The end-of-blob and partial-segment codes
        // are not treated as errors.
        if (status[1] != 0 && status[1] != isc_segstr_eof && status[1] != isc_segment)
            tr_->database().checkStatus(status);
        if (v.sqlsubtype == 1)
            return QString::fromLatin1(bytes);
        return bytes;
    }
    default:
        return QVariant();
    }
}

std::vector<RelationField> relationFields(Transaction& tr, const QString& relation)
{
    Statement st(tr);
    // The system table stores relation names in upper case as padded CHAR. For that reason the
    // name is upper-cased here and the results are trimmed.
    st.prepare(QStringLiteral("SELECT RF.RDB$FIELD_NAME, RF.RDB$FIELD_SOURCE, RF.RDB$FIELD_POSITION "
                              "FROM RDB$RELATION_FIELDS RF WHERE RF.RDB$RELATION_NAME = :Relacion "
                              "ORDER BY RF.RDB$FIELD_POSITION"));
    st.setString(QStringLiteral("Relacion"), relation.toUpper());
    st.execute();
    std::vector<RelationField> fields;
    while (st.fetch())
        fields.push_back(
            {st.value(0).toString().trimmed(), st.value(1).toString().trimmed(), st.value(2).toInt()});
    return fields;
}

QDateTime wallClock(const QDate& d, const QTime& t)
{
    // UTC is used because every time of day exists in it, so no value is moved by a summer-time
    // gap.
    return QDateTime(d, t, Qt::UTC);
}

} // namespace fb

/*
 * Wraps a Firebird attachment: it connects, detaches, runs statements without parameters and turns
 * status vectors into FbError. Every engine call fills a status vector that check, or checkStatus
 * for a Database, reads. checkStatus also tags the error with the path and sets lost_ when the
 * connection is gone. requireAlive then reattaches with the stored path and login before the next
 * use. Statements and transactions register in the Database's sets, so reattach and detach can
 * reach them. All text sent to the engine passes through toLatin1Checked, matching the ISO8859_1
 * character set the login block requests.
 */
#include "platform/fb/FbDatabase.h"
#include "platform/fb/FbEngine.h"
#include "platform/fb/FbStatement.h"
#include "platform/fb/FbTransaction.h"
#include <string>
#include <vector>

namespace fb {

void check(const ISC_STATUS* status)
{
    // Only a vector starting with a gds argument whose code is nonzero is an error. Anything else
    // returns quietly.
    if (!(status[0] == 1 && status[1] != 0))
        return;
    std::vector<long> codes;
    std::vector<QString> strings;
    int osError = 0;
    // Walks the argument clusters up to isc_arg_end. Only the first unix errno is kept.
    for (const ISC_STATUS* p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(long(*p));
        else if (kind == isc_arg_string)
            strings.push_back(QString::fromLocal8Bit(reinterpret_cast<const char*>(*p)));
        else if (kind == isc_arg_cstring)
            strings.push_back(QString::fromLocal8Bit(reinterpret_cast<const char*>(p[1]), int(p[0])));
        else if (kind == isc_arg_unix && osError == 0)
            osError = int(*p);
        // A cstring cluster holds a length and a pointer. Every other kind holds one value.
        if (kind == isc_arg_cstring)
            p += 2;
        else
            ++p;
    }
    const long primary = long(status[1]);
    const int sqlCode = int(isc_sqlcode(status));
    QString message;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    // fb_interpret writes one message line per call and advances cursor. It returns 0 when no line
    // is left.
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0) {
        if (!message.isEmpty())
            message += QLatin1Char('\n');
        message += QString::fromLatin1(buffer);
    }
    // The codes keep vector order, so codes()[0] equals the primary code.
    throw FbError(primary, sqlCode, message, std::move(codes), std::move(strings), osError);
}

qsizetype firstNonLatin1(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i].unicode() > 0xFF)
            return i;
    return -1;
}

QByteArray toLatin1Checked(const QString& text)
{
    const qsizetype i = firstNonLatin1(text);
    // A character above U+00FF makes this throw an FbError with code 0, naming it as, for example,
    // "(U+20AC)". Nothing is sent to the engine.
    if (i >= 0) {
        const QChar c = text[i];
        throw FbError(
            0, 0,
            QStringLiteral("El carácter \"%1\" (U+%2) no se puede guardar en la "
                           "base de datos (ISO8859_1).")
                .arg(QString(c), QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')));
    }
    return text.toLatin1();
}

namespace {

void addString(std::string& dpb, char tag, const QByteArray& value)
{
    dpb.push_back(tag);
    // One length byte precedes the value.
    dpb.push_back(char(value.size()));
    dpb.append(value.constData(), size_t(value.size()));
}

void addInt(std::string& dpb, char tag, int value)
{
    dpb.push_back(tag);
    dpb.push_back(4);
    // A 4 length byte, then the value low byte first: 8192 becomes 00 20 00 00.
    for (int i = 0; i < 4; ++i)
        dpb.push_back(char((value >> (8 * i)) & 0xFF));
}

} // namespace

Database::~Database()
{
    // Destructors must not throw, so any detach failure is dropped.
    try {
        detach();
    } catch (...) {
    }
}

void Database::create(const QString& path, const CreateOptions& options)
{
    connect(path, options.user, options.password, true, options);
}

void Database::attach(const QString& path, const QString& user, const QString& password)
{
    connect(path, user, password, false, {});
}

namespace {

std::string loginBlock(const QString& user, const QString& password)
{
    std::string dpb;
    // The version byte must open the block. Each tag follows it.
    dpb.push_back(char(isc_dpb_version1));
    if (!user.isEmpty())
        addString(dpb, isc_dpb_user_name, toLatin1Checked(user));
    if (!password.isEmpty())
        addString(dpb, isc_dpb_password, toLatin1Checked(password));
    // The connection's character set is Latin-1, the same set toLatin1Checked enforces.
    addString(dpb, isc_dpb_lc_ctype, "ISO8859_1");
    addInt(dpb, isc_dpb_sql_dialect, 1);
    return dpb;
}

} // namespace

void Database::connect(const QString& path, const QString& user, const QString& password, bool create,
                       const CreateOptions& options)
{
    // An attached or lost connection is detached first, so one Database holds at most one
    // attachment.
    if (handle_ != 0 || lost_)
        detach();
    // The embedded engine's root must be in place before the first connection of the process.
    prepareEmbeddedEngine();
    std::string dpb = loginBlock(user, password);
    if (create) {
        addString(dpb, isc_dpb_set_db_charset, "ISO8859_1");
        addInt(dpb, isc_dpb_page_size, options.pageSize);
        addInt(dpb, isc_dpb_force_write, options.forcedWrites ? 1 : 0);
    }
    const QByteArray file = path.toLocal8Bit();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    // The last argument is the SQL dialect, 1, as in the login block.
    if (create)
        isc_create_database(status, 0, file.constData(), &h, short(dpb.size()), dpb.data(), 1);
    else
        isc_attach_database(status, 0, file.constData(), &h, short(dpb.size()), dpb.data());
    // check throws before any field is set, so a failed connect leaves handle_ zero and the
    // earlier path and login as they were.
    check(status);
    handle_ = h;
    // Path and login are kept so reattach can log in again.
    path_ = path;
    user_ = user;
    password_ = password;
}

void Database::reattach()
{
    // What the lost attachment held went with it: statements are prepared again at their next
    // use, transactions start anew.
    for (Statement* s : statements_)
        s->dropLost();
    for (Transaction* t : transactions_)
        t->dropLost();
    // The old handle is detached with its status ignored: there is nothing left to close cleanly.
    if (handle_ != 0) {
        ISC_STATUS_ARRAY status;
        isc_detach_database(status, &handle_);
        handle_ = 0;
    }
    const std::string dpb = loginBlock(user_, password_);
    const QByteArray file = path_.toLocal8Bit();
    ISC_STATUS_ARRAY status;
    isc_db_handle h = 0;
    isc_attach_database(status, 0, file.constData(), &h, short(dpb.size()), dpb.data());
    // A refused reattach is rethrown led by network_error, with this database named, so
    // connectionLost and the lost-connection text still match. lost_ stays true, so the next use
    // tries again.
    try {
        check(status);
    } catch (const FbError& e) {
        std::vector<long> codes{isc::network_error};
        codes.insert(codes.end(), e.codes().begin(), e.codes().end());
        FbError perdida(isc::network_error, -902,
                        QStringLiteral("Se ha perdido la conexión con la base de datos %1.\n").arg(path_) +
                            e.message(),
                        std::move(codes), e.strings(), e.osError());
        perdida.setDatabase(path_);
        throw perdida;
    }
    handle_ = h;
    lost_ = false;
}

void Database::detach()
{
    if (handle_ == 0) {
        lost_ = false;
        return;
    }
    // Iterates copies of the sets, so the loop is not disturbed if these calls change the
    // originals.
    for (Statement* s : std::set<Statement*>(statements_))
        s->release();
    // Work the code did not commit is not committed by a close, whatever ends the run.
    for (Transaction* t : std::set<Transaction*>(transactions_)) {
        try {
            t->rollback();
        } catch (const FbError&) {
            // rollback() drops its handle whatever the engine says
        }
    }
    ISC_STATUS_ARRAY status;
    // The handle is zeroed whatever the engine answers, so a failed detach still leaves the object
    // unattached.
    isc_detach_database(status, &handle_);
    handle_ = 0;
    // Read before the reset, as the catch below needs it.
    const bool wasLost = lost_;
    lost_ = false;
    try {
        check(status);
    } catch (const FbError& e) {
        // A lost connection has nothing left to close.
        if (!wasLost && !connectionLost(e))
            throw;
    }
}

void Database::checkStatus(const ISC_STATUS* status)
{
    try {
        check(status);
    } catch (FbError& e) {
        // The path lets the error texts name the database.
        e.setDatabase(path_);
        if (connectionLost(e))
            lost_ = true;
        throw;
    }
}

void Database::requireAlive()
{
    // reattach throws while the server does not answer, so the caller never runs on a dead handle.
    if (lost_)
        reattach();
    // A code-0 error is shown by its message, not by the code texts.
    if (handle_ == 0)
        throw FbError(0, 0, QStringLiteral("La base de datos no está conectada."));
}

void Database::executeImmediate(Transaction& tr, const QString& sql)
{
    requireAlive();
    tr.ensureStarted();
    const QByteArray text = toLatin1Checked(sql);
    ISC_STATUS_ARRAY status;
    // The dialect argument is 1, as in the login block.
    isc_dsql_execute_immediate(status, &handle_, tr.handle(), 0, text.constData(), 1, nullptr);
    checkStatus(status);
    // Marked only after the statement succeeded.
    tr.markWritten();
}

void Database::executeImmediate(const QString& sql)
{
    // A transaction of its own: committed on success and rolled back on any failure.
    Transaction tr(*this);
    tr.start();
    const QByteArray text = toLatin1Checked(sql);
    ISC_STATUS_ARRAY status;
    isc_dsql_execute_immediate(status, &handle_, tr.handle(), 0, text.constData(), 1, nullptr);
    try {
        checkStatus(status);
    } catch (...) {
        // A failing rollback is swallowed so the statement's own error is the one thrown.
        try {
            tr.rollback();
        } catch (const FbError&) {
        }
        throw;
    }
    tr.commit();
}

} // namespace fb

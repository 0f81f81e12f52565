#pragma once
#include "platform/fb/FbError.h"
#include <QString>
#include <QStringList>
#include <ibase.h>
#include <set>

namespace fb {

class Transaction;
class Statement;

struct CreateOptions {
    int pageSize = 8192;
    bool forcedWrites = true;
    QString user = QStringLiteral("SYSDBA");
    QString password; // a server needs one; the embedded engine ignores it
};

// One connection. A plain file path opens the embedded engine; "host:path" or
// "host/port:path" goes to a server. Always dialect 1 and ISO8859_1.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    void create(const QString& path, const CreateOptions& options = {});
    void attach(const QString& path, const QString& user = QStringLiteral("SYSDBA"),
                const QString& password = {});
    // Rolls back every open transaction (a close never commits), frees statements, then
    // detaches. A connection already lost is let go without an error.
    void detach();
    // Attached and not detached since. A connection found lost counts: its next use attaches
    // it again.
    bool connected() const { return handle_ != 0 || lost_; }
    // An operation found the connection gone (server stopped, network cut): the next use attaches
    // again with the same login, and until the server answers it fails saying the connection to
    // this database was lost. The transactions running when it went are gone with their work
    // (see Transaction::commit).
    bool lost() const { return lost_; }
    const QString& path() const { return path_; }

    // DDL and other statements without parameters, in a transaction of their own.
    void executeImmediate(const QString& sql);
    // The same inside a running transaction of this database (no parameters, text as is).
    void executeImmediate(Transaction& tr, const QString& sql);

    isc_db_handle* handle() { return &handle_; }

private:
    friend class Transaction;
    friend class Statement;
    void connect(const QString& path, const QString& user, const QString& password, bool create,
                 const CreateOptions& options);
    // check() that also marks the connection lost when the error says so.
    void checkStatus(const ISC_STATUS* status);
    // Before the engine is asked anything: a connection found lost is attached again, and
    // throws the lost connection's error while the server does not answer.
    void requireAlive();
    void reattach();

    isc_db_handle handle_ = 0;
    bool lost_ = false;
    QString path_;
    // The login of the last attach, for attaching again after a loss (never written anywhere).
    QString user_, password_;
    std::set<Transaction*> transactions_;
    std::set<Statement*> statements_;
};

// Throws FbError when the status vector holds an error.
void check(const ISC_STATUS* status);
// Text for the database connection: Latin-1, refusing what it cannot hold.
QByteArray toLatin1Checked(const QString& text);
// Index of the first character the connection cannot hold (outside Latin-1); -1 when none.
qsizetype firstNonLatin1(const QString& text);

} // namespace fb

#pragma once
#include "platform/error/Error.h"
#include <QString>
#include <vector>

namespace fb {

// A database error: the primary ISC (gds) code picks the user's text, the SQL code and the
// engine's whole message are kept for the details.
class FbError : public ::Error {
public:
    FbError(long iscCode, int sqlCode, const QString& message, std::vector<long> codes = {},
            std::vector<QString> strings = {}, int osError = 0);

    long iscCode() const { return iscCode_; } // first gds code of the status vector
    int sqlCode() const { return sqlCode_; }
    // message(): every line of the engine's message
    const std::vector<long>& codes() const { return codes_; } // all gds codes, in order
    bool hasCode(long code) const;
    const std::vector<QString>& strings() const { return strings_; } // string arguments, in order
    int osError() const { return osError_; }                         // errno the engine reported, 0 when none

    // The database file does not exist (on this machine or on the server).
    bool fileMissing() const;
    // The file is held by another engine instance or another program.
    bool fileInUse() const;
    // The server refused the user name or password.
    bool loginRefused() const;
    // The file an I/O error names, "" for other errors.
    QString fileName() const;
    // Another transaction holds the row (a lock conflict, a lock time-out or an update
    // conflict): trying again later, once that one is done, may go through.
    bool rowHeld() const;
    // The row the error is about, when the code that ran the statement knows it: its table and
    // its code (the row's CODIGO or key as text). The database error texts name them.
    const QString& table() const { return table_; }
    const QString& rowCode() const { return rowCode_; }
    FbError& setRow(const QString& table, const QString& rowCode = {})
    {
        table_ = table;
        rowCode_ = rowCode;
        return *this;
    }

    // The database the error came from (its connection string), when a connection raised it:
    // the texts of a lost connection or a read-only database name it.
    const QString& database() const { return database_; }
    FbError& setDatabase(const QString& path)
    {
        database_ = path;
        return *this;
    }

private:
    long iscCode_;
    int sqlCode_;
    std::vector<long> codes_;
    std::vector<QString> strings_;
    int osError_;
    QString table_, rowCode_, database_;
};

// Common gds codes the program switches on.
namespace isc {
constexpr long deadlock = 335544336;        // lock conflict on a row, first code of the status
constexpr long lock_conflict = 335544345;   // a nowait transaction met another one's uncommitted row
constexpr long update_conflict = 335544451; // update conflicts with a concurrent update
constexpr long lock_timeout = 335544510;    // a transaction with a lock time-out waited in vain
constexpr long io_error_open = 335544344;   // missing file, or opened by another engine
constexpr long network_error = 335544721;
constexpr long login = 335544472; // wrong user or password
constexpr long unique_key_violation = 335544665;
constexpr long foreign_key = 335544466;
constexpr long not_null = 335544347;
constexpr long dsql_relation_err = 335544580;  // table unknown
constexpr long dsql_field_err = 335544578;     // column unknown
constexpr long unavailable = 335544375;        // no database / server down
constexpr long no_dup = 335544349;             // duplicate value in a unique index
constexpr long except = 335544517;             // a user exception raised by a procedure
constexpr long network_read = 335544741;       // connection lost
constexpr long io_open_err = 335544734;        // second code of a failed open
constexpr long already_opened = 335545107;     // file opened by an incompatible engine instance
constexpr long read_only_database = 335544765; // attempted update on read-only database
constexpr long conn_lost = 335544648;          // connection lost to database
} // namespace isc

// The error says the connection itself is gone (server stopped, network cut, database or
// attachment shut down): nothing more can be done on it.
bool connectionLost(const std::exception& e);

} // namespace fb

#pragma once
#include "platform/fb/FbDatabase.h"

namespace fb {

struct TransactionParams {
    bool readCommitted = true;
    bool recVersion = true;
    bool nowait = true;
    bool readOnly = false;
    // Seconds a statement waits for a row another transaction holds before it fails with a
    // lock time-out (FbError::rowHeld()); 0: no limit when waiting, none when nowait. A value
    // above 0 makes the transaction wait whatever `nowait` says. Use it where a run writes rows
    // that another program may have in hand for a moment (an open window, another import):
    //     fb::Transaction tr(db, fb::TransactionParams{}.waitingForLocks(5));
    // or, for a transaction that exists already, tr.setParams(...) before its next start.
    int lockTimeout = 0;
    TransactionParams waitingForLocks(int seconds) const
    {
        TransactionParams p = *this;
        p.lockTimeout = seconds;
        return p;
    }
    // From a parameter list such as {"read_committed", "rec_version", "nowait"}.
    static TransactionParams fromList(const QStringList& list);
    static TransactionParams concurrency() { return {false, false, false, false, 0}; }
};

enum class EndAction { Commit, CommitRetaining, Rollback, RollbackRetaining };

// Round trips of this process, for the benchmarks that weigh a loop against its bare form.
struct Counters {
    long long prepares = 0;
    long long executes = 0;
    long long commits = 0; // commits and commit-retainings that reached the engine
};
Counters& counters();

class Transaction {
public:
    explicit Transaction(Database& db, TransactionParams params = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();
    bool inTransaction() const { return handle_ != 0; }
    // Starts the transaction when it is not running yet.
    void ensureStarted()
    {
        if (!inTransaction())
            start();
    }

    // A detach and the destructor always roll back what is not committed.
    void end(EndAction a);

    Database& database() { return db_; }
    const TransactionParams& params() const { return params_; }
    void setParams(const TransactionParams& p) { params_ = p; }
    isc_tr_handle* handle() { return &handle_; }
    // A statement changed rows in it since its last commit or rollback.
    void markWritten() { written_ = true; }

private:
    friend class Database;
    void closeCursors();
    void checkEnd(const ISC_STATUS* status);
    // Its connection was attached again: the handle went with the old attachment, and with it
    // whatever it had written and not committed.
    void dropLost();
    void throwIfWorkLost();
    Database& db_;
    TransactionParams params_;
    isc_tr_handle handle_ = 0;
    bool written_ = false;
    bool workLost_ = false;
};

} // namespace fb

#pragma once
#include "platform/fb/FbDatabase.h"

namespace fb {

struct TransactionParams {
    bool readCommitted = true;
    bool recVersion = true;
    bool nowait = true;
    bool readOnly = false;
    // Seconds a waiting transaction waits for a row another one holds; 0: as long as it is held.
    int lockTimeout = 0;
    // From a parameter list such as {"read_committed", "rec_version", "nowait"}.
    static TransactionParams fromList(const QStringList& list);
    static TransactionParams concurrency() { return {false, false, false, false}; }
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

    // What a detach of the database does with a running transaction.
    EndAction defaultAction() const { return defaultAction_; }
    void setDefaultAction(EndAction a) { defaultAction_ = a; }
    void end(EndAction a);

    Database& database() { return db_; }
    const TransactionParams& params() const { return params_; }
    void setParams(const TransactionParams& p) { params_ = p; }
    isc_tr_handle* handle() { return &handle_; }

private:
    friend class Database;
    void closeCursors();
    Database& db_;
    TransactionParams params_;
    EndAction defaultAction_ = EndAction::Commit;
    isc_tr_handle handle_ = 0;
};

} // namespace fb

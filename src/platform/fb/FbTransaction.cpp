#include "platform/fb/FbTransaction.h"
#include "platform/fb/FbStatement.h"

namespace fb {

Counters& counters()
{
    static Counters c;
    return c;
}

TransactionParams TransactionParams::fromList(const QStringList& list)
{
    TransactionParams p{false, false, false, false};
    for (const QString& item : list) {
        const QString k = item.trimmed().toLower();
        if (k == QLatin1String("read_committed"))
            p.readCommitted = true;
        else if (k == QLatin1String("rec_version"))
            p.recVersion = true;
        else if (k == QLatin1String("nowait"))
            p.nowait = true;
        else if (k == QLatin1String("read"))
            p.readOnly = true;
    }
    return p;
}

Transaction::Transaction(Database& db, TransactionParams params) : db_(db), params_(params)
{
    db_.transactions_.insert(this);
}

Transaction::~Transaction()
{
    try {
        if (inTransaction())
            end(defaultAction_ == EndAction::Rollback || defaultAction_ == EndAction::RollbackRetaining
                    ? EndAction::Rollback
                    : EndAction::Commit);
    } catch (...) {
        try {
            rollback();
        } catch (...) {
        }
    }
    db_.transactions_.erase(this);
}

void Transaction::start()
{
    if (inTransaction())
        return;
    if (!db_.connected())
        throw FbError(0, 0, QStringLiteral("La base de datos no está conectada."));
    char tpb[16];
    int n = 0;
    tpb[n++] = isc_tpb_version3;
    tpb[n++] = params_.readOnly ? isc_tpb_read : isc_tpb_write;
    if (params_.readCommitted) {
        tpb[n++] = isc_tpb_read_committed;
        tpb[n++] = params_.recVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version;
    } else {
        tpb[n++] = isc_tpb_concurrency;
    }
    tpb[n++] = params_.nowait ? isc_tpb_nowait : isc_tpb_wait;
    if (!params_.nowait && params_.lockTimeout > 0) {
        tpb[n++] = isc_tpb_lock_timeout;
        tpb[n++] = 4;
        for (int i = 0; i < 4; ++i)
            tpb[n++] = char((params_.lockTimeout >> (8 * i)) & 0xff);
    }
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &handle_, 1, db_.handle(), short(n), tpb);
    check(status);
}

void Transaction::end(EndAction a)
{
    switch (a) {
    case EndAction::Commit:
        commit();
        break;
    case EndAction::CommitRetaining:
        commitRetaining();
        break;
    case EndAction::Rollback:
        rollback();
        break;
    case EndAction::RollbackRetaining:
        rollbackRetaining();
        break;
    }
}

// Cursors of this transaction end with it.
void Transaction::closeCursors()
{
    for (Statement* s : db_.statements_)
        if (&s->transaction() == this)
            s->closeCursor();
}

void Transaction::commit()
{
    if (!inTransaction())
        return;
    closeCursors();
    ++counters().commits;
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &handle_);
    check(status);
    handle_ = 0;
}

void Transaction::commitRetaining()
{
    if (!inTransaction())
        return;
    ++counters().commits;
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, &handle_);
    check(status);
}

void Transaction::rollback()
{
    if (!inTransaction())
        return;
    closeCursors();
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_);
    // A failed rollback leaves nothing usable behind.
    handle_ = 0;
    check(status);
}

void Transaction::rollbackRetaining()
{
    if (!inTransaction())
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, &handle_);
    check(status);
}

} // namespace fb

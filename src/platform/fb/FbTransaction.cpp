#include "platform/fb/FbTransaction.h"
#include "platform/fb/FbStatement.h"
#include <algorithm>

namespace fb {

Counters& counters()
{
    static Counters c;
    return c;
}

TransactionParams TransactionParams::fromList(const QStringList& list)
{
    TransactionParams p{false, false, false, false, 0};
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
    // What the code did not commit is not committed by the end of its transaction object.
    try {
        rollback();
    } catch (...) {
    }
    db_.transactions_.erase(this);
}

void Transaction::start()
{
    if (inTransaction())
        return;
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
    if (params_.lockTimeout > 0) {
        tpb[n++] = isc_tpb_wait;
        tpb[n++] = isc_tpb_lock_timeout;
        const int segundos = std::min(params_.lockTimeout, 0x7fff);
        tpb[n++] = 2;
        tpb[n++] = char(segundos & 0xff);
        tpb[n++] = char((segundos >> 8) & 0xff);
    } else {
        tpb[n++] = params_.nowait ? isc_tpb_nowait : isc_tpb_wait;
    }
    for (int intento = 0;; ++intento) {
        db_.requireAlive();
        ISC_STATUS_ARRAY status;
        isc_start_transaction(status, &handle_, 1, db_.handle(), short(n), tpb);
        try {
            db_.checkStatus(status);
            return;
        } catch (const FbError&) {
            handle_ = 0;
            // A connection that died since its last use (a server restarted meanwhile): nothing
            // was done in this transaction yet, so it is started once more on a new attachment.
            if (intento > 0 || !db_.lost())
                throw;
        }
    }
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

// A transaction whose connection is gone can never end on the server: its handle goes.
void Transaction::checkEnd(const ISC_STATUS* status)
{
    try {
        db_.checkStatus(status);
    } catch (const FbError&) {
        if (db_.lost())
            handle_ = 0;
        throw;
    }
}

void Transaction::dropLost()
{
    if (handle_ != 0 && written_)
        workLost_ = true;
    handle_ = 0;
    written_ = false;
}

// A commit never reports as done work that a lost connection took: it fails once, rolling back
// what was done since on the new attachment, so a group is never committed in part.
void Transaction::throwIfWorkLost()
{
    if (!workLost_)
        return;
    workLost_ = false;
    if (inTransaction()) {
        closeCursors();
        ISC_STATUS_ARRAY status;
        isc_rollback_transaction(status, &handle_);
        handle_ = 0;
    }
    written_ = false;
    FbError e(isc::network_error, -902,
              QStringLiteral("Se ha perdido la conexión con la base de datos %1: lo que no se había "
                             "confirmado no se ha guardado.")
                  .arg(db_.path()),
              {isc::network_error, isc::conn_lost});
    e.setDatabase(db_.path());
    throw e;
}

void Transaction::commit()
{
    throwIfWorkLost();
    if (!inTransaction())
        return;
    closeCursors();
    ++counters().commits;
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &handle_);
    checkEnd(status);
    handle_ = 0;
    written_ = false;
}

void Transaction::commitRetaining()
{
    throwIfWorkLost();
    if (!inTransaction())
        return;
    ++counters().commits;
    ISC_STATUS_ARRAY status;
    isc_commit_retaining(status, &handle_);
    checkEnd(status);
    written_ = false;
}

void Transaction::rollback()
{
    workLost_ = written_ = false;
    if (!inTransaction())
        return;
    closeCursors();
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &handle_);
    // A failed rollback leaves nothing usable behind.
    handle_ = 0;
    db_.checkStatus(status);
}

void Transaction::rollbackRetaining()
{
    workLost_ = written_ = false;
    if (!inTransaction())
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_retaining(status, &handle_);
    checkEnd(status);
}

} // namespace fb

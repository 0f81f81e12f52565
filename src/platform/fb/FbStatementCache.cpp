/*
 * Hands out one reusable Statement per transaction and SQL text, created and prepared on first
 * request and reset before each reuse; clearing by transaction erases only that transaction's
 * entries.
 */
#include "platform/fb/FbStatementCache.h"

namespace fb {

Statement& StatementCache::get(Transaction& tr, const QString& sql)
{
    std::unique_ptr<Statement>& st = statements_[{&tr, sql}];
    if (!st)
        st = std::make_unique<Statement>(tr);
    if (!st->prepared())
        st->prepare(sql);
    st->closeCursor();
    st->clearParams();
    return *st;
}

void StatementCache::clear(const Transaction& tr)
{
    for (auto it = statements_.begin(); it != statements_.end();)
        it = it->first.first == &tr ? statements_.erase(it) : std::next(it);
}

} // namespace fb

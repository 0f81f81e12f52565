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

} // namespace fb

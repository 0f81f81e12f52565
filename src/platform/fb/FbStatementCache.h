#pragma once
#include "platform/fb/FbStatement.h"
#include <QString>
#include <map>
#include <memory>
#include <utility>

namespace fb {

// The statements one part of the program runs again and again, each prepared once: by its text
// and transaction. A statement whose database was detached since is prepared again at its next
// use, so a cache outlives reconnections. Clear it before its transactions go.
class StatementCache {
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // The statement of `sql` on `tr`, prepared, its cursor closed and its parameters null.
    Statement& get(Transaction& tr, const QString& sql);
    void clear() { statements_.clear(); }
    // Only the statements of one transaction: those of another database stay prepared.
    void clear(const Transaction& tr);
    int size() const { return int(statements_.size()); }

private:
    std::map<std::pair<const Transaction*, QString>, std::unique_ptr<Statement>> statements_;
};

} // namespace fb

#include "platform/fb/FbError.h"
#include <algorithm>

namespace fb {

FbError::FbError(long iscCode, int sqlCode, const QString& message, std::vector<long> codes)
    : std::runtime_error(message.toStdString()), iscCode_(iscCode), sqlCode_(sqlCode), message_(message),
      codes_(std::move(codes))
{
    if (codes_.empty() && iscCode_ != 0)
        codes_.push_back(iscCode_);
}

bool FbError::hasCode(long code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

} // namespace fb

/*
 * Builds database errors and answers questions about them from the full list of gds codes, the
 * string arguments and the OS errno the status vector carried. Most predicates search the whole
 * code list. fileMissing and fileName need the primary code to be the failed open, and fileInUse
 * accepts that or already_opened anywhere in the list.
 */
#include "platform/fb/FbError.h"
#include <algorithm>
#include <cerrno>

namespace fb {

FbError::FbError(long iscCode, int sqlCode, const QString& message, std::vector<long> codes,
                 std::vector<QString> strings, int osError)
    : ::Error(message), iscCode_(iscCode), sqlCode_(sqlCode), codes_(std::move(codes)),
      strings_(std::move(strings)), osError_(osError)
{
    // A code list left empty gets the primary code, so hasCode finds it. Code 0 adds nothing.
    if (codes_.empty() && iscCode_ != 0)
        codes_.push_back(iscCode_);
}

bool connectionLost(const std::exception& e)
{
    const auto* fb = dynamic_cast<const FbError*>(&e);
    if (fb == nullptr)
        return false;
    // A code anywhere in the vector counts, not only the primary one.
    for (long code : {isc::network_read, isc::network_error, 335544726L /* net_read_err */,
                      335544727L /* net_write_err */, 335544648L /* conn_lost */,
                      335544856L /* att_shutdown */, 335544528L /* shutdown */})
        if (fb->hasCode(code))
            return true;
    return false;
}

bool FbError::hasCode(long code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

// An I/O error carries the operation ("open", "lock", ...) and the file as its first two strings.
bool FbError::fileMissing() const
{
    // For example, a failed open with errno ENOENT and first string "open" is a missing file.
    return iscCode_ == isc::io_error_open && osError_ == ENOENT && !strings_.empty() &&
        strings_.front() == QLatin1String("open");
}

bool FbError::fileInUse() const
{
    if (hasCode(isc::already_opened))
        return true;
    // A "lock" operation or a busy errno on a failed open also means in use.
    return iscCode_ == isc::io_error_open && !strings_.empty() &&
        (strings_.front() == QLatin1String("lock") || osError_ == EBUSY || osError_ == ETXTBSY ||
         osError_ == EAGAIN);
}

bool FbError::loginRefused() const
{
    return hasCode(isc::login);
}

QString FbError::fileName() const
{
    // The file is the second string argument, after the operation name.
    return iscCode_ == isc::io_error_open && strings_.size() >= 2 ? strings_.at(1) : QString();
}

bool FbError::rowHeld() const
{
    return hasCode(isc::deadlock) || hasCode(isc::lock_conflict) || hasCode(isc::lock_timeout) ||
        hasCode(isc::update_conflict);
}

} // namespace fb

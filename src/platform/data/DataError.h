#pragma once
#include "platform/error/Error.h"
#include <QString>

namespace data {

// A dataset or table-file error; message() is the user's Spanish text.
class DataError : public ::Error {
public:
    explicit DataError(const QString& message) : ::Error(message) {}
};

} // namespace data

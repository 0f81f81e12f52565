#pragma once
#include <QString>
#include <stdexcept>

namespace data {

// A dataset or table-file error; message() is the user's Spanish text.
class DataError : public std::runtime_error {
public:
    explicit DataError(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace data

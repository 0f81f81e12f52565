#pragma once
// The base of the program's own errors: what() for the C++ side, message() the user's text
// without the trip through UTF-8. Header only, so any library can throw one without a dependency.
#include <QString>
#include <stdexcept>

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

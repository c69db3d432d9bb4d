#pragma once

#include <QString>

#include <stdexcept>

// The stored session snapshot cannot be used as it is: not JSON, not a version 1 object, missing tokens
// or a field of another type. The start-up gate recognises it and offers to sign in again (which clears
// the damaged value); the English message is for logs only. Subclasses name other stored state the gate
// treats the same way (a start-up consent upload the account refused).
class SessionFormatError : public std::runtime_error {
public:
    explicit SessionFormatError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

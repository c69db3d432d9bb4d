#pragma once

#include <QString>

#include <stdexcept>

// A legal operation that cannot run in the current state (no consent yet, storage refused a write, release not
// yet effective). Like format errors its message is for logs and tests, not for users.
class LegalStateError final : public std::runtime_error {
public:
    explicit LegalStateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

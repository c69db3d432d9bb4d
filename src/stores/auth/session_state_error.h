#pragma once

#include <QString>

#include <stdexcept>

// A session bootstrap step that cannot complete in the current state, e.g. the preferences refused the
// installation marker. The message is for logs and tests, not for users.
class SessionStateError final : public std::runtime_error {
public:
    explicit SessionStateError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

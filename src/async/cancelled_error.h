#pragma once

#include <QString>

#include <stdexcept>

// Thrown to a waiter whose work was cancelled (its token fired, or its queue or completer went away).
// The reason is the canceller's own text, kept for logs; it is never shown to the user as is.
class CancelledError final : public std::runtime_error {
public:
    explicit CancelledError(const QString &reason = QString());

    [[nodiscard]] QString reason() const { return m_reason; }

private:
    QString m_reason;
};

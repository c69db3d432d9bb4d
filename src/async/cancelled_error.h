#pragma once

#include <QString>

#include <exception>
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

// Whether the failure is a cancellation: the work was called off, nothing went wrong that the user should read.
[[nodiscard]] bool isCancellation(const std::exception_ptr &failure);

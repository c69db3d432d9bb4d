#pragma once

#include <QString>

#include <chrono>
#include <stdexcept>

// Thrown by withTimeout() when the time ran out before the work finished.
class TimeoutError final : public std::runtime_error {
public:
    explicit TimeoutError(std::chrono::milliseconds limit, const QString &what = QString());

    [[nodiscard]] std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::chrono::milliseconds m_limit;
};

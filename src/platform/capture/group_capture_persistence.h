#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Where the host keeps the one journal text of unreported capture events, outside the process, so that captures
// seen just before the app closed are still reported after the next start.
class GroupCapturePersistence {
public:
    virtual ~GroupCapturePersistence() = default;

    // The stored journal text, or none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read() = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString text) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clear() = 0;
};

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Where the per-account message sound switch is kept. A refused save fails with a chat storage ClientError whose
// message is the Chinese text the settings screen shows.
class MessageSoundPreferencePersistence {
public:
    virtual ~MessageSoundPreferencePersistence() = default;

    // None when nothing is stored for the account.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> read(QString userId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString userId, bool enabled) = 0;
};

#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// Where the per-account message sound switch is kept.
class MessageSoundPreferencePersistence {
public:
    virtual ~MessageSoundPreferencePersistence() = default;

    // None when nothing is stored for the account.
    [[nodiscard]] virtual QCoro::Task<std::optional<bool>> read(QString userId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString userId, bool enabled) = 0;
};

// A refused save or a change without a signed-in account; the message is the Chinese text the settings screen shows.
class MessageSoundPreferenceError final : public std::runtime_error {
public:
    explicit MessageSoundPreferenceError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

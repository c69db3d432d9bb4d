#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The operating system's secure credential store: the session snapshot, the cache keys. Values are text;
// every operation is asynchronous and fails with a ClientError of the SecureStore domain (never a silent
// fallback to storing secrets in the clear). Arguments are taken by value so they outlive the caller's frame.
class SecureStore {
public:
    virtual ~SecureStore() = default;

    // The value, or none when the key is absent.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates or replaces the value.
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Deletes the key; an absent key is not an error.
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;

protected:
    SecureStore() = default;
    SecureStore(const SecureStore &) = delete;
    SecureStore &operator=(const SecureStore &) = delete;
};

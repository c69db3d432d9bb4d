#pragma once

#include "platform/storage/secure_store.h"
#include "utils/clock.h"

#include <chrono>
#include <memory>

// Gives every operation of another secure store a time limit. A credential service that never answers (a
// secret service stuck on D-Bus, a keyring waiting on a prompt nobody sees) would otherwise hold start-up
// for ever; past the limit the operation fails with a secure store ClientError of kind State like any other store
// failure, so callers retry or report it. The late operation still runs to its end; its outcome is dropped.
// The limit is measured on `clock`, which must outlive the store (tests pass a fake one).
class TimeLimitedSecureStore final : public SecureStore {
public:
    TimeLimitedSecureStore(
        std::shared_ptr<SecureStore> inner, std::chrono::milliseconds limit, Clock &clock = Clock::system());

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    [[nodiscard]] std::chrono::milliseconds limit() const { return m_limit; }

private:
    std::shared_ptr<SecureStore> m_inner;
    std::chrono::milliseconds m_limit;
    Clock &m_clock;
};

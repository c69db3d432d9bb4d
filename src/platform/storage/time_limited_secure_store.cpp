/*
 * Puts a deadline on each operation of the inner store. The public methods start the inner task
 * and hand it to limited(), which wraps it in holding() and races it against the clock. A
 * TimeoutError becomes a ClientError there; other exceptions pass through limited() unchanged.
 */
#include "platform/storage/time_limited_secure_store.h"

#include "async/with_timeout.h"
#include "utils/client_error.h"

#include <type_traits>

namespace {

// Keeps the inner store alive for as long as its operation runs, also past the time limit.
template<typename T>
QCoro::Task<T> holding([[maybe_unused]] std::shared_ptr<SecureStore> store, QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        T value = co_await std::move(task);
        co_return value;
    }
}

// `operation` is a bare pointer read after the await, so it must outlive the wait; the callers
// pass string literals.
template<typename T>
QCoro::Task<T> limited(std::shared_ptr<SecureStore> store, QCoro::Task<T> task, Clock &clock,
    std::chrono::milliseconds limit, const char *operation, QString key)
{
    auto held = holding(std::move(store), std::move(task));
    auto racing = withTimeout(std::move(held), clock, limit);
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(racing);
        } else {
            T value = co_await std::move(racing);
            co_return value;
        }
    } catch (const TimeoutError &) {
        // With "read", key "k" and a limit of 5000 ms the text is: secure store read of "k" got no
        // answer within 5000 ms.
        throw ClientError::secureStore(ClientError::Kind::State,
            QStringLiteral("secure store %1 of \"%2\" got no answer within %3 ms")
                .arg(QLatin1String(operation), key)
                .arg(limit.count()));
    }
}

} // namespace

TimeLimitedSecureStore::TimeLimitedSecureStore(
    std::shared_ptr<SecureStore> inner, std::chrono::milliseconds limit, Clock &clock)
    : m_inner(std::move(inner))
    , m_limit(limit)
    , m_clock(clock)
{
}

QCoro::Task<std::optional<QString>> TimeLimitedSecureStore::read(QString key)
{
    // `key` is copied, not moved: it is used twice in one call, whose arguments have no fixed
    // evaluation order.
    return limited(m_inner, m_inner->read(key), m_clock, m_limit, "read", key);
}

QCoro::Task<void> TimeLimitedSecureStore::write(QString key, QString value)
{
    return limited(m_inner, m_inner->write(key, std::move(value)), m_clock, m_limit, "write", key);
}

QCoro::Task<void> TimeLimitedSecureStore::remove(QString key)
{
    return limited(m_inner, m_inner->remove(key), m_clock, m_limit, "remove", key);
}

#pragma once

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Clock;

// The untyped core of MembershipRefreshTask<T>: one membership resource of the signed-in user. Keeps the last
// value (as an object whose identity is what "the same value" means without a comparison), serves it from memory
// while it is fresh, lets one read run at a time and drops whatever arrives for a session that is no longer
// current or after invalidate() (a membership state ClientError, "Membership session changed" when asked for too late
// or "Membership read invalidated" when answered too late, never shown). Listeners are called synchronously, in registration order, when a stored value
// changes or the task is invalidated or marked stale.
class MembershipRefreshTaskBase {
public:
    using Value = std::shared_ptr<const void>;
    using Load = std::function<QCoro::Task<Value>()>;
    // How long a value counts as fresh after its load began; none: it never ages.
    using MaxAge = std::function<std::chrono::microseconds(const void *value)>;
    // Whether two values are equal in content; none: only the identical object is the same.
    using Same = std::function<bool(const void *previous, const void *next)>;

    MembershipRefreshTaskBase(std::function<bool()> isCurrent, Load load, MaxAge maxAge, Same same, Clock &clock);
    virtual ~MembershipRefreshTaskBase();
    MembershipRefreshTaskBase(const MembershipRefreshTaskBase &) = delete;
    MembershipRefreshTaskBase &operator=(const MembershipRefreshTaskBase &) = delete;

    // force skips the answer from memory; afterEvent says the caller reacts to something newer than the read
    // already running, whose answer is then dropped in favour of one more request.
    [[nodiscard]] QCoro::Task<Value> readValue(bool force = false, bool afterEvent = false);

    [[nodiscard]] bool current() const;
    [[nodiscard]] bool fresh() const;
    [[nodiscard]] std::chrono::microseconds elapsed() const;
    [[nodiscard]] std::optional<std::chrono::microseconds> remainingLifetime() const;
    [[nodiscard]] bool valid() const;
    [[nodiscard]] bool reading() const;
    [[nodiscard]] const Value &storedValue() const;
    [[nodiscard]] std::exception_ptr error() const;

    void markStale();
    // Forgets the value and the running read; the next read starts at once.
    void invalidate(std::exception_ptr error);
    // Every later read fails with "Membership session changed"; a running read ends as invalidated.
    void dispose();

    quint64 addListener(std::function<void()> listener);
    void removeListener(quint64 id);

    // Clears a stored value without telling anybody (the store's reaction to an access denial).
    void dropValueQuietly();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

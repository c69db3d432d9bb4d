#pragma once

#include "providers/async_value.h"
#include "providers/notifier_provider.h"
#include "providers/state_holder.h"
#include "utils/json.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class EntityChangeBus;

// The one runner of companion writes for the signed-in user: one command at a time in the whole client (a second
// one while it runs is refused, not queued), one idempotency key per intent (the command key and its payload's
// JSON text) kept across failed attempts so a retry is recognised, and one busy/error state every companion
// screen watches. Idle is data, running is loading, failed is the error; failures never escape execute.
// Every write that succeeds publishes the stale change of the benefits account (kCompanionAccountKind) on the bus
// given: a reservation locks a coupon, a cancellation gives one back, the mall spends points; reads do not. A write
// that creates or changes a booking also publishes that of the bookings lists (kCompanionBookingsKind), whichever
// screen sent it, so the entries' recent order and the lists show the server's new state.
class CompanionCommands final : public StateHolder<AsyncValue<std::monostate>> {
public:
    template<typename T> using Action = std::function<QCoro::Task<T>(QString idempotencyKey)>;

    explicit CompanionCommands(std::shared_ptr<EntityChangeBus> changes = nullptr);

    // Whether the command of that key only reads or quotes, so that the account is left as it was.
    [[nodiscard]] static bool onlyReads(const QString &key);
    // Whether the write of that key may create or change a booking: every write but those of the wallet and the
    // benefits, the staff profile and calendar, appeals of service history and booking messages. A write of a kind
    // added later counts as one, so a list is read once too often rather than left behind.
    [[nodiscard]] static bool changesBookings(const QString &key);

    // The action's result, or none when the command did not run (another one runs) or failed.
    template<typename T> QCoro::Task<std::optional<T>> execute(QString key, Json payload, Action<T> action);
    // As execute, for an action without result: whether it ran and succeeded.
    QCoro::Task<bool> run(QString key, Json payload, Action<void> action);
    // Back to idle unless a command runs.
    void dismissError();
    [[nodiscard]] bool isRunning() const { return state().isLoading(); }

    // The holder of an identity that ended: a command still running returns none and changes nothing.
    void dispose() { m_disposed = true; }

private:
    std::shared_ptr<EntityChangeBus> m_changes;
    QHash<QString, QString> m_keys;
    bool m_disposed = false;
};

// Whether a failed command may still have taken effect on the service, so its caller must keep the payload and
// read back; false only for unauthorized failures and business codes 40000 to 49999 other than 40902.
[[nodiscard]] bool companionCommandOutcomeUnknown(const std::exception_ptr &error);

// A new holder, idle with no keys, for every session identity.
extern const NotifierProvider<CompanionCommands> companionCommandsProvider;

template<typename T>
QCoro::Task<void> companionKeepResult(
    typename CompanionCommands::Action<T> action, QString key, std::shared_ptr<std::optional<T>> out)
{
    auto acting = action(std::move(key));
    *out = co_await std::move(acting);
}

template<typename T>
QCoro::Task<std::optional<T>> CompanionCommands::execute(QString key, Json payload, Action<T> action)
{
    auto out = std::make_shared<std::optional<T>>();
    auto running = run(std::move(key), std::move(payload), [action = std::move(action), out](QString idempotencyKey) {
        return companionKeepResult<T>(action, std::move(idempotencyKey), out);
    });
    // Nothing of this holder is touched after the wait: the result travels in out.
    const bool succeeded = co_await std::move(running);
    if (!succeeded)
        co_return std::nullopt;
    co_return std::move(*out);
}

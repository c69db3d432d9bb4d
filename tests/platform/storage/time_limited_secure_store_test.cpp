/*
 * Checks a wrapper that puts a time limit on the operations of another SecureStore, with a fake
 * clock instead of real waiting for the limit. One test wraps a store that leaves every call
 * pending and steps the clock to just before the limit and then onto it. The other wraps the
 * in-memory store, first answering, then refusing, then slower than the limit.
 */
#include "platform/storage/time_limited_secure_store.h"

#include "platform/storage/in_memory_secure_store.h"
#include "utils/client_error.h"

#include "async/completer.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::failureOf;
using testsupport::runTask;

// A credential service that takes every call and never answers.
class SilentSecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString) override { return silence<std::optional<QString>>(); }
    QCoro::Task<void> write(QString, QString) override { return silence<void>(); }
    QCoro::Task<void> remove(QString) override { return silence<void>(); }

private:
    template<typename T>
    QCoro::Task<T> silence()
    {
        Completer<T> never;
        // A copy of the completer is kept in the store, so it outlasts this coroutine's frame
        // should the waiting task be destroyed.
        m_pending.push_back(std::make_shared<Completer<T>>(never));
        auto waiting = never.future();
        // Awaiting a void future yields nothing to store or return, so the two cases need separate
        // code.
        if constexpr (std::is_void_v<T>) {
            co_await std::move(waiting);
        } else {
            T value = co_await std::move(waiting);
            co_return value;
        }
    }

    // The void pointer lets completers of different types share one vector; shared_ptr remembers
    // how to destroy each of them.
    std::vector<std::shared_ptr<void>> m_pending;
};

// The failure of an operation the inner store leaves waiting: none until the time limit has passed on the clock,
// then one of the secure store.
template<typename T>
ClientError failureAtTheLimit(testsupport::FakeClock &clock, std::chrono::milliseconds limit, QCoro::Task<T> task)
{
    // QCoro tasks start when called, so the argument is already waiting and its limit counts from
    // the clock's present time. With a limit of 30 ms this step reaches 29 ms and the next one
    // exactly 30 ms.
    clock.advance(limit - 1ms);
    // Lets a time-out that fired too early reach the task, so that the check below would see it.
    testsupport::drainEvents();
    EXPECT_FALSE(task.isReady()) << "failed before the limit";
    clock.advance(1ms);
    const auto error = failureOf<ClientError>(std::move(task));
    EXPECT_EQ(error.domain(), ClientError::Domain::SecureStore);
    return error;
}

TEST(TimeLimitedSecureStoreTest, AnOperationWithoutAnswerFailsAsUnavailableAtTheLimit)
{
    testsupport::FakeClock clock;
    TimeLimitedSecureStore store(std::make_shared<SilentSecureStore>(), 30ms, clock);
    // Each lambda hides the differing task types behind one signature and starts its operation
    // only when called. The three therefore run one after another on the shared clock: 0 to 30 ms,
    // 30 to 60 ms, 60 to 90 ms.
    const std::vector<std::pair<const char *, std::function<ClientError()>>> operations = {
        { "read",
            [&] { return failureAtTheLimit(clock, store.limit(), store.read(QStringLiteral("nuvo_session_v1"))); } },
        { "write",
            [&] {
                return failureAtTheLimit(
                    clock, store.limit(), store.write(QStringLiteral("nuvo_session_v1"), QStringLiteral("secret-1")));
            } },
        { "remove",
            [&] { return failureAtTheLimit(clock, store.limit(), store.remove(QStringLiteral("nuvo_session_v1"))); } },
    };
    for (const auto &[name, run] : operations) {
        SCOPED_TRACE(name);
        const ClientError error = run();
        EXPECT_EQ(error.kind(), ClientError::Kind::State);
        // The name of the row doubles as the word the message must contain.
        EXPECT_TRUE(error.message().contains(QLatin1String(name)));
        EXPECT_TRUE(error.message().contains(QStringLiteral("nuvo_session_v1")));
        // Matters for the write, whose value must not end up in an error text; the key may.
        EXPECT_FALSE(error.message().contains(QStringLiteral("secret-1")));
    }
}

TEST(TimeLimitedSecureStoreTest, AnswersInTimePassUnchangedAndALateOneIsDropped)
{
    testsupport::FakeClock clock;
    const auto inner = std::make_shared<InMemorySecureStore>();
    // Held by pointer so that the wrapper can be replaced, and later destroyed while a write is
    // still under way.
    auto store = std::make_unique<TimeLimitedSecureStore>(inner, 500ms, clock);
    runTask(store->write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(runTask(store->read(QStringLiteral("k"))), QStringLiteral("v"));
    EXPECT_EQ(runTask(store->read(QStringLiteral("absent"))), std::nullopt);
    // The inner store's own error has to come through with its kind; Permission is told apart from
    // the State of a time-out.
    inner->setFailure(InMemorySecureStore::Operation::Read, ClientError::Kind::Permission);
    const auto refused = failureOf<ClientError>(store->read(QStringLiteral("k")));
    EXPECT_EQ(refused.domain(), ClientError::Domain::SecureStore);
    EXPECT_EQ(refused.kind(), ClientError::Kind::Permission);
    inner->setFailure(InMemorySecureStore::Operation::Read, std::nullopt);

    // Too slow: the limit passes before the service answers. The caller hears of the time-out; the write itself
    // still lands, even with the wrapper gone.
    store = std::make_unique<TimeLimitedSecureStore>(inner, 20ms, clock);
    // Ten times the limit, and inner was made without the fake clock, so moving that clock by 20
    // ms does not bring the answer closer.
    inner->setLatency(200ms);
    auto late = store->write(QStringLiteral("k"), QStringLiteral("late"));
    EXPECT_EQ(failureAtTheLimit(clock, store->limit(), std::move(late)).kind(), ClientError::Kind::State);
    store.reset();
    // Asks inner directly because the wrapper is gone, and waits since the write lands only after
    // its latency.
    testsupport::runUntil([&] { return inner->value(QStringLiteral("k")) == QStringLiteral("late"); });
}

} // namespace

#include "platform/storage/time_limited_secure_store.h"

#include "platform/storage/in_memory_secure_store.h"
#include "utils/client_error.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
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
        m_pending.push_back(std::make_shared<Completer<T>>(never));
        auto waiting = never.future();
        if constexpr (std::is_void_v<T>) {
            co_await std::move(waiting);
        } else {
            T value = co_await std::move(waiting);
            co_return value;
        }
    }

    std::vector<std::shared_ptr<void>> m_pending;
};

template<typename T> ClientError failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task), 2s);
    } catch (const ClientError &error) {
        if (error.domain() == ClientError::Domain::SecureStore)
            return error;
        throw;
    }
    throw std::logic_error("the operation did not fail");
}

TEST(TimeLimitedSecureStoreTest, AnOperationWithoutAnswerFailsAsUnavailableAtTheLimit)
{
    TimeLimitedSecureStore store(std::make_shared<SilentSecureStore>(), 30ms);
    const std::vector<std::pair<const char *, std::function<ClientError()>>> operations = {
        { "read", [&] { return failureOf(store.read(QStringLiteral("nuvo_session_v1"))); } },
        { "write",
            [&] { return failureOf(store.write(QStringLiteral("nuvo_session_v1"), QStringLiteral("secret-1"))); } },
        { "remove", [&] { return failureOf(store.remove(QStringLiteral("nuvo_session_v1"))); } },
    };
    for (const auto &[name, run] : operations) {
        SCOPED_TRACE(name);
        QElapsedTimer elapsed;
        elapsed.start();
        const ClientError error = run();
        EXPECT_GE(elapsed.elapsed(), 25);
        EXPECT_EQ(error.kind(), ClientError::Kind::State);
        EXPECT_TRUE(error.message().contains(QLatin1String(name)));
        EXPECT_TRUE(error.message().contains(QStringLiteral("nuvo_session_v1")));
        EXPECT_FALSE(error.message().contains(QStringLiteral("secret-1")));
    }
}

TEST(TimeLimitedSecureStoreTest, AnswersInTimePassUnchangedAndALateOneIsDropped)
{
    const auto inner = std::make_shared<InMemorySecureStore>();
    auto store = std::make_unique<TimeLimitedSecureStore>(inner, 500ms);
    runTask(store->write(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(runTask(store->read(QStringLiteral("k"))), QStringLiteral("v"));
    EXPECT_EQ(runTask(store->read(QStringLiteral("absent"))), std::nullopt);
    inner->setFailure(InMemorySecureStore::Operation::Read, ClientError::Kind::Permission);
    EXPECT_EQ(failureOf(store->read(QStringLiteral("k"))).kind(), ClientError::Kind::Permission);
    inner->setFailure(InMemorySecureStore::Operation::Read, std::nullopt);

    // Too slow: the caller hears of the time-out; the write itself still lands, even with the wrapper gone.
    store = std::make_unique<TimeLimitedSecureStore>(inner, 20ms);
    inner->setLatency(80ms);
    EXPECT_EQ(failureOf(store->write(QStringLiteral("k"), QStringLiteral("late"))).kind(), ClientError::Kind::State);
    store.reset();
    testsupport::runUntil([&] { return inner->value(QStringLiteral("k")) == QStringLiteral("late"); }, 2s);
}

} // namespace

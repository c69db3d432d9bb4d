/*
 * Checks the in-memory credential store that other tests use in place of a keychain. Reads, writes
 * and removals are tasks that finish from the event loop and are recorded in call order, while
 * value and setValue reach the content directly. Failures can be set for an operation as a whole
 * or for one key of it, and arrive as ClientError from the task.
 */
#include "platform/storage/in_memory_secure_store.h"

#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;
using Operation = InMemorySecureStore::Operation;
using Kind = ClientError::Kind;

TEST(InMemorySecureStoreTest, ReadsWritesAndRemoves)
{
    InMemorySecureStore store;
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::nullopt);
    runTask(store.remove(QStringLiteral("k"))); // absent: no error
    runTask(store.write(QStringLiteral("k"), QStringLiteral("v1")));
    runTask(store.write(QStringLiteral("k"), QStringLiteral("v2")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), QStringLiteral("v2"));
    runTask(store.remove(QStringLiteral("k")));
    EXPECT_EQ(runTask(store.read(QStringLiteral("k"))), std::nullopt);

    // Every call is recorded in order, including the read and the removal that found nothing. Only
    // writes carry a value.
    const QList<InMemorySecureStore::Call> expected = {
        { Operation::Read, QStringLiteral("k"), {} },
        { Operation::Remove, QStringLiteral("k"), {} },
        { Operation::Write, QStringLiteral("k"), QStringLiteral("v1") },
        { Operation::Write, QStringLiteral("k"), QStringLiteral("v2") },
        { Operation::Read, QStringLiteral("k"), {} },
        { Operation::Remove, QStringLiteral("k"), {} },
        { Operation::Read, QStringLiteral("k"), {} },
    };
    EXPECT_EQ(store.calls(), expected);
    EXPECT_EQ(store.callCount(Operation::Write), 2);
}

// Like the real keychain, nothing completes inside the call: a change lands from the event loop.
TEST(InMemorySecureStoreTest, CompletesLaterFromTheEventLoop)
{
    InMemorySecureStore store;
    auto pending = store.write(QStringLiteral("k"), QStringLiteral("v"));
    // The write has been started but not run, so the value is still absent. Code that relies on a
    // write must wait for its task.
    EXPECT_EQ(store.value(QStringLiteral("k")), std::nullopt);
    runTask(std::move(pending));
    EXPECT_EQ(store.value(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(InMemorySecureStoreTest, InjectedFailuresPerOperationAndKey)
{
    InMemorySecureStore store;
    store.setValue(QStringLiteral("a"), QStringLiteral("1"));
    // The general rule for removals is set before the one for key a, so the rows show that the
    // narrower rule wins and not merely the first one set.
    store.setFailure(Operation::Remove, Kind::Storage);
    store.setFailure(Operation::Remove, Kind::Permission, QStringLiteral("a"));
    store.setFailure(Operation::Read, Kind::State, QStringLiteral("b"));

    struct Row {
        Operation operation;
        const char *key;
        // None means that the call has to succeed.
        std::optional<Kind> failure;
    };
    // The rows run in order on one store. Key c and the read of b need no value, since their
    // injected failure comes first.
    const Row rows[] = {
        { Operation::Remove, "a", Kind::Permission }, // the key's own rule wins
        { Operation::Remove, "c", Kind::Storage },
        { Operation::Read, "b", Kind::State },
        { Operation::Read, "a", std::nullopt },
        { Operation::Write, "a", std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        const QString key = QString::fromLatin1(row.key);
        try {
            switch (row.operation) {
            case Operation::Read:
                (void)runTask(store.read(key));
                break;
            case Operation::Write:
                runTask(store.write(key, QStringLiteral("2")));
                break;
            case Operation::Remove:
                runTask(store.remove(key));
                break;
            }
            // Reached only when the call did not throw, so a row that expects a failure is caught
            // here and not in the handler.
            EXPECT_FALSE(row.failure.has_value()) << "expected a failure";
        } catch (const ClientError &error) {
            ASSERT_TRUE(row.failure.has_value()) << error.what();
            EXPECT_EQ(error.domain(), ClientError::Domain::SecureStore);
            EXPECT_EQ(error.kind(), *row.failure);
        }
    }
    EXPECT_EQ(store.value(QStringLiteral("a")), QStringLiteral("2")) << "a failed removal keeps the value";

    // Lifting the rule for key a uncovers the general one: removal still fails until that is
    // lifted as well.
    store.setFailure(Operation::Remove, std::nullopt, QStringLiteral("a"));
    EXPECT_TRUE(testsupport::throwsClientError(ClientError::Domain::SecureStore, std::nullopt, [&] {
        runTask(store.remove(QStringLiteral("a")));
    })) << "the rule for all keys remains";
    store.setFailure(Operation::Remove, std::nullopt);
    runTask(store.remove(QStringLiteral("a")));
    EXPECT_EQ(store.value(QStringLiteral("a")), std::nullopt);
}

TEST(InMemorySecureStoreTest, SurvivesDestructionDuringACall)
{
    auto store = std::make_unique<InMemorySecureStore>();
    // The delay makes sure the write is still unfinished when the store is destroyed on the next
    // lines.
    store->setLatency(std::chrono::milliseconds(5));
    auto pending = store->write(QStringLiteral("k"), QStringLiteral("v"));
    store.reset();
    // The task outlives the store object, so it must complete without needing it.
    EXPECT_NO_THROW(runTask(std::move(pending)));
}

} // namespace

/*
 * Checks a secret store built on a keychain backend, once against the real credential service of
 * the session and otherwise against a scripted module. The scripted tests hand the store a
 * function that yields either the module double or a null pointer with a reason, run one operation
 * to its end, and compare the value or the ClientError with what is expected. The double also
 * records its calls, so the arguments the store passes on are checked together with what it makes
 * of the answer.
 */
#include "platform/storage/keychain_module.h"
#include "platform/storage/keychain_secure_store.h"
#include "utils/client_error.h"

#include "platform/crypto/crypto.h"
#include "support/run_task.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::runTask;
using namespace std::chrono_literals;

// Talks to the real credential service, so it runs only where one is reachable; its entries live
// under a service name of their own and are removed again.
TEST(KeychainSecureStoreTest, RoundTripWithTheSystemService)
{
    // Qt reports true for an unset variable as well as for an empty one, so both cases skip before
    // a store is made.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus, so no secret service";
    KeychainSecureStore store(QStringLiteral("MaroVaneTests"));
    // A new UUID in each run keeps it from meeting an entry left by an aborted run or used by a
    // parallel one.
    const QString key = QStringLiteral("probe.") + Crypto::uuidV4();
    // A bus may carry a locked keyring that can only be opened through a prompt nobody can answer.
    try {
        // This write is the probe: a ClientError here skips the test, while the same error from a
        // later call is not caught and fails it.
        runTask(store.write(key, QStringLiteral("probe")), 30s);
    } catch (const ClientError &error) {
        GTEST_SKIP() << "secret service not usable here: " << error.what();
    }
    // With the probe entry gone, the read below must report absence as nullopt and not as an
    // error, and the next write starts from no entry.
    runTask(store.remove(key), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), std::nullopt);

    // Text outside ASCII with a space in it shows that encoding survives the trip; the write of
    // "second" then has to replace this value, not add to it.
    runTask(store.write(key, QStringLiteral("第一 value")), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), QStringLiteral("第一 value"));
    runTask(store.write(key, QStringLiteral("second")), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), QStringLiteral("second"));
    runTask(store.remove(key), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), std::nullopt);
    runTask(store.remove(key), 30s); // already absent
}

// Stands in for the keychain module: records what it was asked and answers with the scripted result, at once
// (inside run, as a backend that fails immediately does) or from the event loop.
class ScriptedKeychainModule final : public keychain_module::KeychainModule {
public:
    struct Call {
        keychain_module::Operation operation;
        QString service;
        QString key;
        QString text;
    };

    keychain_module::Result answer;
    bool answerAtOnce = false;
    std::vector<Call> calls;

    void run(keychain_module::Operation operation, const QString &service, const QString &key, const QString &text,
        std::function<void(keychain_module::Result)> finished) override
    {
        // Recorded before answering, because finished may run the caller's continuation right here
        // and the call must be on record by then.
        calls.push_back({operation, service, key, text});
        if (answerAtOnce) {
            finished(answer);
            return;
        }
        // The lambda owns the callback and a copy of answer, so a queued reply uses no member of
        // this object. The zero timeout delivers it from the event loop after run has returned.
        QTimer::singleShot(0, [finished = std::move(finished), result = answer] { finished(result); });
    }
};

// The store over a module double: read answers the value or none, the other operations nothing.
std::optional<QString> runKeychainStoreOperation(KeychainSecureStore &store, keychain_module::Operation operation)
{
    // The key "session" and the written text are fixed because the table test looks for both in
    // the recorded call, and for the key in the error message too.
    switch (operation) {
    case keychain_module::Operation::read:
        return runTask(store.read(QStringLiteral("session")));
    case keychain_module::Operation::write:
        runTask(store.write(QStringLiteral("session"), QStringLiteral("值")));
        return std::nullopt;
    case keychain_module::Operation::remove:
        runTask(store.remove(QStringLiteral("session")));
        return std::nullopt;
    }
    // Not reached for the three operations, each of which returns above; it gives the function a
    // result for a value outside them.
    return std::nullopt;
}

// One row pairs an operation and a module outcome with what the caller should see. When failure is
// set, value is not looked at.
struct KeychainOutcomeCase {
    const char *name;
    keychain_module::Operation operation;
    keychain_module::Outcome outcome;
    // Empty: the operation succeeds with value.
    std::optional<ClientError::Kind> failure;
    // Stays empty for write and remove, since runKeychainStoreOperation returns nullopt for them
    // on success.
    std::optional<QString> value;
};

TEST(KeychainSecureStoreTest, TheModulesOutcomesBecomeValuesOrTheStoresErrors)
{
    using keychain_module::Operation;
    using keychain_module::Outcome;
    using Kind = ClientError::Kind;
    // The same outcome can mean different things: notFound gives nullopt for a read and success
    // for a remove, but a Storage error for a write. A change to the mapping therefore has to be
    // weighed per operation.
    const KeychainOutcomeCase cases[] = {
        {"read found", Operation::read, Outcome::done, std::nullopt, QStringLiteral("令牌")},
        {"read absent", Operation::read, Outcome::notFound, std::nullopt, std::nullopt},
        {"read without a service", Operation::read, Outcome::unavailable, Kind::State, std::nullopt},
        {"read refused", Operation::read, Outcome::denied, Kind::Permission, std::nullopt},
        {"read failed", Operation::read, Outcome::failed, Kind::Storage, std::nullopt},
        {"write done", Operation::write, Outcome::done, std::nullopt, std::nullopt},
        {"write of an absent entry", Operation::write, Outcome::notFound, Kind::Storage, std::nullopt},
        {"write refused", Operation::write, Outcome::denied, Kind::Permission, std::nullopt},
        {"remove done", Operation::remove, Outcome::done, std::nullopt, std::nullopt},
        {"remove absent", Operation::remove, Outcome::notFound, std::nullopt, std::nullopt},
        {"remove without a service", Operation::remove, Outcome::unavailable, Kind::State, std::nullopt},
    };
    for (const KeychainOutcomeCase &row : cases) {
        // An answer inside run arrives before the store has had a chance to suspend, a later one
        // after it; both must give the same result.
        for (const bool atOnce : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (atOnce ? ", answered inside run" : ", answered later"));
            ScriptedKeychainModule module;
            module.answerAtOnce = atOnce;
            module.answer.outcome = row.outcome;
            module.answer.text = row.outcome == Outcome::done ? QStringLiteral("令牌") : QString();
            // The error text is set for notFound as well, so the "read absent" and "remove absent"
            // rows also show that the outcome, not the presence of an error text, decides whether
            // the store throws.
            module.answer.error = row.outcome == Outcome::done ? QString() : QStringLiteral("the service said no");
            // The store works on a pointer to the local module, which is declared first and so
            // destroyed after the store.
            KeychainSecureStore store(QStringLiteral("MaroVaneTests"), [&module](QString *) { return &module; });
            if (row.failure) {
                try {
                    runKeychainStoreOperation(store, row.operation);
                    // Reached only when nothing was thrown. It does not end the test, so the
                    // recorded call is still checked below.
                    ADD_FAILURE() << "no error";
                } catch (const ClientError &error) {
                    EXPECT_EQ(error.domain(), ClientError::Domain::SecureStore);
                    EXPECT_EQ(error.kind(), *row.failure);
                    // The message has to name the key and carry the module's own text after it.
                    EXPECT_TRUE(error.message().contains(QStringLiteral("\"session\" failed: the service said no")))
                        << error.what();
                }
            } else {
                EXPECT_EQ(runKeychainStoreOperation(store, row.operation), row.value);
            }
            // Fatal, because the lines below index the first call; the exact count also rules out
            // a silent retry.
            ASSERT_EQ(module.calls.size(), 1U);
            EXPECT_EQ(module.calls[0].operation, row.operation);
            EXPECT_EQ(module.calls[0].service, QStringLiteral("MaroVaneTests"));
            EXPECT_EQ(module.calls[0].key, QStringLiteral("session"));
            // Only a write carries text; read and remove have to pass an empty string.
            EXPECT_EQ(module.calls[0].text,
                row.operation == Operation::write ? QStringLiteral("值") : QString());
        }
    }
}

TEST(KeychainSecureStoreTest, WithoutAModuleEveryOperationFailsAsUnavailableWithTheReason)
{
    const QString reason = QStringLiteral("the keychain module cannot be loaded: /nowhere/libmarovane_keychain.so is missing");
    KeychainSecureStore store(QStringLiteral("MaroVaneTests"), [&reason](QString *error) {
        *error = reason;
        // No module at all: the reason written to the out parameter is the sole explanation the
        // store can pass on.
        return nullptr;
    });
    for (const auto operation :
        {keychain_module::Operation::read, keychain_module::Operation::write, keychain_module::Operation::remove}) {
        SCOPED_TRACE(static_cast<int>(operation));
        try {
            runKeychainStoreOperation(store, operation);
            ADD_FAILURE() << "no error";
        } catch (const ClientError &error) {
            EXPECT_EQ(error.domain(), ClientError::Domain::SecureStore);
            EXPECT_EQ(error.kind(), ClientError::Kind::State);
            // The reason must come last and uncut, whatever the store puts in front of it.
            EXPECT_TRUE(error.message().endsWith(reason)) << error.what();
        }
    }
}

} // namespace

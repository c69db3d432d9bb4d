#include "platform/storage/keychain_secure_store.h"
#include "platform/storage/secure_store_error.h"

#include "platform/crypto/crypto.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;
using namespace std::chrono_literals;

// Talks to the real credential service, so it runs only where one is reachable; its entries live
// under a service name of their own and are removed again.
TEST(KeychainSecureStoreTest, RoundTripWithTheSystemService)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus, so no secret service";
    KeychainSecureStore store(QStringLiteral("MaroVaneTests"));
    const QString key = QStringLiteral("probe.") + Crypto::uuidV4();
    // A bus may carry a locked keyring that can only be opened through a prompt nobody can answer.
    try {
        runTask(store.write(key, QStringLiteral("probe")), 30s);
    } catch (const SecureStoreError &error) {
        GTEST_SKIP() << "secret service not usable here: " << error.what();
    }
    runTask(store.remove(key), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), std::nullopt);

    runTask(store.write(key, QStringLiteral("第一 value")), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), QStringLiteral("第一 value"));
    runTask(store.write(key, QStringLiteral("second")), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), QStringLiteral("second"));
    runTask(store.remove(key), 30s);
    EXPECT_EQ(runTask(store.read(key), 30s), std::nullopt);
    runTask(store.remove(key), 30s); // already absent
}

} // namespace

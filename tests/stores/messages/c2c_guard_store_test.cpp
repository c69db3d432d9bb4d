/*
 * Checks how guard snapshots are kept in preferences for each user, and how the providers holding
 * them follow the session. Loading looks under the v2 key first, then under the older v1 key, and
 * falls back to a default snapshot; saving writes v2 and leaves v1 in place. The in-memory
 * preferences let a test plant raw values under the exact keys and refuse writes. The last test
 * changes the identity behind sessionIdentityProvider and expects the guard state to start afresh.
 */
#include "stores/messages/shared_preferences_c2c_conversation_guard_store.h"

#include "models/im/im_conversation_key.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Becomes part of the v2 key, so snapshots saved for different API bases do not mix.
const QString kGuardApiBase = QStringLiteral("https://api.example.com/api/v1");

C2cConversationGuard guardStoreEvent(qint64 id, qint64 peer, const char *peerIm)
{
    C2cConversationGuard guard;
    guard.id = id;
    guard.peerUserId = peer;
    guard.peerImUserId = QString::fromUtf8(peerIm);
    guard.relationEpoch = 1;
    guard.eventType = QStringLiteral("terminated");
    guard.notBefore = *Instant::parseIso(QStringLiteral("2026-01-02T03:04:05Z"));
    return guard;
}

// The preferences are declared before the store because the store is built from them; tests also
// reach them directly to plant values.
struct GuardStoreFixture {
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    SharedPreferencesC2cConversationGuardStore store { preferences, kGuardApiBase };
};

TEST(C2cGuardStoreTest, ReadsTheNewFormatTheOldOneOrNothing)
{
    GuardStoreFixture f;
    // The base is percent-encoded inside the key, ':' as %3A and '/' as %2F, and the user id comes
    // last.
    EXPECT_EQ(f.store.snapshotKey(QStringLiteral("42")),
        QStringLiteral("c2c_conversation_guards.v2.https%3A%2F%2Fapi.example.com%2Fapi%2Fv1.42"));

    // Neither key: the default snapshot.
    EXPECT_EQ(testsupport::runTask(f.store.loadSnapshot(QStringLiteral("42"))), C2cGuardSnapshot());

    // Only the first format: its peers are ended peers with an unknown boundary.
    ASSERT_TRUE(f.preferences->setString(
        QStringLiteral("c2c_conversation_guards.v1.42"), QStringLiteral(R"(["im_b","im_a"])")));
    // The old format is a bare list of peer ids. It has no cursor, so afterId is 0, and the peers
    // come back sorted: im_b, im_a is read as im_a, im_b.
    const C2cGuardSnapshot legacy = testsupport::runTask(f.store.loadSnapshot(QStringLiteral("42")));
    EXPECT_EQ(legacy.afterId(), 0);
    EXPECT_TRUE(legacy.records().isEmpty());
    EXPECT_EQ(legacy.legacyPeers(), (QStringList { QStringLiteral("im_a"), QStringLiteral("im_b") }));
    EXPECT_FALSE(legacy.canOpen(ImConversationKey::c2c(QStringLiteral("im_a"))));
    // User 43 has neither key, so nothing of user 42 shows through.
    EXPECT_TRUE(testsupport::runTask(f.store.load(QStringLiteral("43"))).isEmpty());

    // Once the new format is written it wins, and the old key stays.
    const C2cGuardSnapshot next = legacy.apply({ guardStoreEvent(1, 7, "im_a") }, 1);
    testsupport::runTask(f.store.saveSnapshot(QStringLiteral("42"), next));
    EXPECT_EQ(testsupport::runTask(f.store.loadSnapshot(QStringLiteral("42"))), next);
    EXPECT_TRUE(f.preferences->contains(QStringLiteral("c2c_conversation_guards.v1.42")));
    EXPECT_TRUE(testsupport::runTask(f.store.loadSnapshot(QStringLiteral("43"))).legacyPeers().isEmpty());
}

TEST(C2cGuardStoreTest, ACorruptStoredValueIsAFormatOrTypeError)
{
    // The flag is true where a JsonFormatError is expected. Text that is not JSON is a format
    // error, an array in place of the object is a type error, and an object with a textual
    // after_id is a format error again.
    const std::vector<std::pair<QString, bool>> stored { { QStringLiteral("{not json"), true },
        { QStringLiteral("[1]"), false }, { QStringLiteral(R"({"version":2,"after_id":"1"})"), true } };
    for (const auto &[text, format] : stored) {
        SCOPED_TRACE(text.toStdString());
        // A new store for each row, so no earlier value is left under the key.
        GuardStoreFixture f;
        ASSERT_TRUE(f.preferences->setString(f.store.snapshotKey(QStringLiteral("1")), text));
        try {
            (void)testsupport::runTask(f.store.loadSnapshot(QStringLiteral("1")));
            ADD_FAILURE() << "a corrupt snapshot loaded";
        } catch (const JsonFormatError &) {
            EXPECT_TRUE(format);
        } catch (const JsonTypeError &) {
            EXPECT_FALSE(format);
        }
    }
    GuardStoreFixture f;
    // One number among the peer ids fails the whole old list; the readable "a" is not returned
    // alone.
    ASSERT_TRUE(f.preferences->setString(QStringLiteral("c2c_conversation_guards.v1.1"), QStringLiteral(R"(["a",2])")));
    EXPECT_THROW((void)testsupport::runTask(f.store.load(QStringLiteral("1"))), JsonTypeError);
    // A preference that is not a string at all is also reported as a type error, not treated as
    // absent.
    ASSERT_TRUE(f.preferences->setInt(f.store.snapshotKey(QStringLiteral("1")), 5));
    EXPECT_THROW((void)testsupport::runTask(f.store.loadSnapshot(QStringLiteral("1"))), JsonTypeError);
}

TEST(C2cGuardStoreTest, ARefusedWriteFailsItsSaveOnlyAndLaterSavesStillLand)
{
    GuardStoreFixture f;
    const C2cGuardSnapshot first = C2cGuardSnapshot().apply({ guardStoreEvent(1, 7, "im_7") }, 1);
    // Built on top of the first, so it holds both records and the final load reveals which save
    // landed last.
    const C2cGuardSnapshot second = first.apply({ guardStoreEvent(2, 8, "im_8") }, 2);
    f.preferences->setFailWrites(true);
    try {
        testsupport::runTask(f.store.saveSnapshot(QStringLiteral("1"), first));
        ADD_FAILURE() << "a refused write was reported as saved";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "C2C guard persistence failed");
    }
    f.preferences->setFailWrites(false);
    // Both saves are started before either is awaited. They must land in call order, or the older
    // snapshot would overwrite the newer one.
    auto a = f.store.saveSnapshot(QStringLiteral("1"), first);
    auto b = f.store.saveSnapshot(QStringLiteral("1"), second);
    testsupport::runTask(std::move(a));
    testsupport::runTask(std::move(b));
    EXPECT_EQ(testsupport::runTask(f.store.loadSnapshot(QStringLiteral("1"))), second);
}

// The provider reads this variable when it is computed. Assigning to it changes nothing in a
// container until guardIdentitySource is invalidated there.
SessionIdentity g_guardIdentity;
const Provider<SessionIdentity> guardIdentitySource("guardIdentitySource", [](Ref &) { return g_guardIdentity; });

TEST(C2cGuardProvidersTest, EverySessionIdentityStartsFromNothing)
{
    g_guardIdentity = SessionIdentity { 1, QStringLiteral("u1") };
    // The override watches the source instead of returning a fixed value, so invalidating the
    // source also reaches whatever depends on the session identity.
    ProviderContainer container(
        { sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(guardIdentitySource); }) });
    container.read(c2cGuardSnapshotProvider.notifier())->set(C2cGuardSnapshot(0, {}, { QStringLiteral("im_1") }));
    container.read(c2cGuardSyncReadyProvider.notifier())->set(true);
    container.read(c2cTerminatedPeersProvider.notifier())->set({ QStringLiteral("im_1") });
    EXPECT_TRUE(container.read(c2cGuardSyncReadyProvider));

    // Only the number differs and the user id stays u1, yet that already counts as another
    // identity.
    g_guardIdentity = SessionIdentity { 2, QStringLiteral("u1") };
    container.invalidate(guardIdentitySource);
    testsupport::drainEvents();
    EXPECT_EQ(container.read(c2cGuardSnapshotProvider), C2cGuardSnapshot());
    EXPECT_FALSE(container.read(c2cGuardSyncReadyProvider));
    EXPECT_TRUE(container.read(c2cTerminatedPeersProvider).isEmpty());
    EXPECT_TRUE(container.read(c2cConversationGuardStoreProvider));
}

} // namespace

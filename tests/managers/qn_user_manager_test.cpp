/*
 * Checks the signed-in user's record from its JSON form up to its life in the manager. The manager
 * holds the current user in memory and saves it through a persistence object that writes to an
 * in-memory preferences store under a key for each user id. The tests change the manager and then
 * look at both sides, memory and store, since the two may differ after a refused write. A new
 * manager over the same persistence plays a restart. The last test connects the manager to the
 * session store and lets session changes decide when a record is removed.
 */
#include "managers/qn_user_manager.h"

#include "async/fire_and_forget.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "models/user/qn_user.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::runTask;

namespace {

QNUser user(const QString &id, qint64 version = 1, const QString &nickname = QStringLiteral("Nick"))
{
    QNUser record;
    record.id = id;
    record.status = QStringLiteral("normal");
    record.nickname = nickname;
    record.avatarUrl = QStringLiteral("https://img/") + nickname;
    record.profileVersion = version;
    return record;
}

// Members are built in the order they are declared: the manager comes last because it takes the
// persistence, and the persistence refers to the clock and to this fixture.
class QNUserManagerTest : public testing::Test {
protected:
    [[nodiscard]] QString key(const QString &id) const { return SharedPreferencesQNUserPersistence::keyFor(id); }

    testsupport::FakeClock clock;
    std::function<void()> onOpen; // runs once, the next time the preferences are opened
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<SharedPreferencesQNUserPersistence> persistence
        = std::make_shared<SharedPreferencesQNUserPersistence>(
            [this] {
                // The hook is taken out before it runs. A hook that causes the preferences to be
                // opened again, as a sign-in that saves does, then finds no hook and does not call
                // itself without end.
                if (auto hook = std::exchange(onOpen, {}))
                    hook();
                return preferences;
            },
            clock);
    QNUserManager manager { persistence };
};

TEST(QNUserTest, DecodesTheServerRecordAndWritesTheSameKeysBack)
{
    // Includes a null asset id, a fractional version and only two of the capability fields, so
    // that decoding has to deal with each of them.
    const Json json = JsonRead::parse(R"({"id":"42","phone_masked":"138****0000","status":"normal","nickname":"N",)"
                                      R"("avatar_asset_id":null,"avatar_url":"u","profile_version":3.9,"creator":true,)"
                                      R"("creator_id":"c1","creator_status":"active","auth_providers":["password"],)"
                                      R"("capabilities":{"can_enter_business":true,"restricted_capabilities":["post"]}})");
    const QNUser decoded = QNUser::fromJson(json);
    // The version 3.9 is cut to 3, not rounded to 4.
    EXPECT_EQ(decoded.profileVersion, 3);
    EXPECT_EQ(decoded.numericId(), 42);
    EXPECT_TRUE(decoded.isActiveCreator());
    EXPECT_TRUE(decoded.capabilities.canEnterBusiness);
    EXPECT_EQ(QNUser::fromJson(decoded.toJson()), decoded);
    // The exact text is compared, so key order counts. Capabilities that were absent from the
    // input are written out as false, and the null asset id stays as null.
    EXPECT_EQ(JsonRead::dumpCompact(decoded.toJson()),
        QStringLiteral(R"({"id":"42","phone_masked":"138****0000","status":"normal","nickname":"N","avatar_asset_id":null,)"
                       R"("avatar_url":"u","profile_version":3,"creator":true,"creator_id":"c1","creator_status":"active",)"
                       R"("auth_providers":["password"],"capabilities":{"can_enter_business":true,"can_apply_creator":false,)"
                       R"("can_create_chat_group":false,"restricted_capabilities":["post"]}})"));

    // One fault in each input: id missing, status missing, a numeric id, text for a boolean, a
    // number among the providers, a list for the capabilities, and text for the version. A wrong
    // type is an error here and is not replaced by a default.
    for (const char *bad : { R"({"status":"normal"})", R"({"id":"1"})", R"({"id":1,"status":"normal"})",
             R"({"id":"1","status":"normal","creator":"yes"})", R"({"id":"1","status":"normal","auth_providers":["a",1]})",
             R"({"id":"1","status":"normal","capabilities":[]})", R"({"id":"1","status":"normal","profile_version":"3"})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW((void)QNUser::fromJson(JsonRead::parse(bad)), JsonTypeError);
    }
}

TEST(QNUserTest, ChatGroupCreationFollowsCapabilityStatusAndRestrictions)
{
    struct Case {
        const char *status;
        bool granted;
        QStringList restricted;
        bool expected;
    };
    // Without the granted capability, the status must be "normal" and "chat" must not be
    // restricted; a restriction on "post" does not matter. The last row shows that a grant decides
    // alone, even for a banned user with chat restricted.
    const Case cases[] = {
        { "normal", false, {}, true },
        { "normal", false, { QStringLiteral("post") }, true },
        { "normal", false, { QStringLiteral("chat") }, false },
        { "banned", false, {}, false },
        { "banned", true, { QStringLiteral("chat") }, true },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.status);
        QNUser record = user(QStringLiteral("1"));
        record.status = QString::fromLatin1(row.status);
        record.capabilities.canCreateChatGroup = row.granted;
        record.capabilities.restrictedCapabilities = row.restricted;
        EXPECT_EQ(record.canCreateChatGroup(), row.expected);
    }
}

// The second answer carries version 3 against the held 5. Its nickname, avatar and version are
// therefore ignored, but its status and capabilities are taken over, as those do not follow the
// profile version.
TEST_F(QNUserManagerTest, ANewerHeldProfileSurvivesAnOlderAnswer)
{
    runTask(manager.cacheLoginUser(user(QStringLiteral("7"), 5, QStringLiteral("New"))));
    QNUser older = user(QStringLiteral("7"), 3, QStringLiteral("Old"));
    older.status = QStringLiteral("frozen");
    older.capabilities.canApplyCreator = true;
    runTask(manager.cacheLoginUser(older));
    const auto current = manager.currentUser();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->nickname, QStringLiteral("New"));
    EXPECT_EQ(current->avatarUrl, QStringLiteral("https://img/New"));
    EXPECT_EQ(current->profileVersion, 5);
    EXPECT_EQ(current->status, QStringLiteral("frozen"));
    EXPECT_TRUE(current->capabilities.canApplyCreator);
    // Follows from the merged record: the status is now "frozen" and no chat group capability was
    // granted.
    EXPECT_FALSE(manager.canCreateChatGroup());
}

// An update may refresh the bound user but not switch to another one. User 8 therefore reaches
// neither the memory nor the store while 7 is bound.
TEST_F(QNUserManagerTest, UpdatesNeverBindAnotherUser)
{
    runTask(manager.cacheLoginUser(user(QStringLiteral("7"))));
    runTask(manager.updateUser(user(QStringLiteral("8"))));
    EXPECT_EQ(manager.currentUser()->id, QStringLiteral("7"));
    EXPECT_FALSE(preferences->contains(key(QStringLiteral("8"))));

    QNUserManager fresh(persistence);
    // Restoring without an id still settles the question of who is signed in: nobody. The update
    // that follows must not bind user 9, unlike with the untouched manager below.
    runTask(fresh.restoreUser(std::nullopt));
    runTask(fresh.updateUser(user(QStringLiteral("9"))));
    EXPECT_EQ(fresh.currentUser(), std::nullopt);
    EXPECT_EQ(fresh.boundUserId(), std::nullopt);

    // Before anything happened an update binds (a refresh answer at start-up).
    QNUserManager untouched(persistence);
    runTask(untouched.updateUser(user(QStringLiteral("9"))));
    EXPECT_EQ(untouched.boundUserId(), QStringLiteral("9"));
}

TEST_F(QNUserManagerTest, CachedRecordsAreTrustedForLessThan900Seconds)
{
    struct Case {
        std::chrono::seconds age;
        bool loads;
    };
    // The limit is exclusive: 899 seconds still load, 900 do not. An age of -1 means the clock
    // stands before the time of saving, and such a record is refused as well.
    const Case cases[] = { { 0s, true }, { 899s, true }, { 900s, false }, { -1s, false } };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.age.count());
        // Each row moves the clock, so it is set back before the save to give every record the
        // same time of saving.
        clock.setNow(testsupport::FakeClock::kDefaultStart);
        runTask(persistence->save(user(QStringLiteral("7"))));
        clock.setNow(testsupport::FakeClock::kDefaultStart + row.age);
        QNUserManager restarted(persistence);
        // The id is trimmed before use: " 7 " finds the record stored for "7".
        runTask(restarted.restoreUser(QStringLiteral(" 7 ")));
        // The user is bound even if the record is too old; only the record is missing then. The
        // checks below show that a refused record is also deleted from the store.
        EXPECT_EQ(restarted.boundUserId(), QStringLiteral("7"));
        EXPECT_EQ(restarted.currentUser().has_value(), row.loads);
        EXPECT_EQ(preferences->contains(key(QStringLiteral("7"))), row.loads);
    }
}

TEST_F(QNUserManagerTest, DamagedOrMisfiledRecordsAreDeleted)
{
    // The current time, so that records carrying it cannot be refused for their age and the damage
    // under test must be the reason.
    const QString savedAt = clock.now().toIsoUtc();
    // A sound record of user 8 that will be stored under the key of user 7.
    Json misfiled = user(QStringLiteral("8")).toJson();
    misfiled["cache_saved_at"] = JsonRead::toStd(savedAt);
    Json untimed = user(QStringLiteral("7")).toJson();
    Json mistyped = user(QStringLiteral("7")).toJson();
    mistyped["creator"] = "yes";
    mistyped["cache_saved_at"] = JsonRead::toStd(savedAt);
    const QString cases[] = { JsonRead::dumpCompact(misfiled), JsonRead::dumpCompact(untimed),
        JsonRead::dumpCompact(mistyped), QStringLiteral("[]"), QStringLiteral("{broken") };
    for (const QString &stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        // Stored anew for each row, as the load deletes what it refuses.
        preferences->setString(key(QStringLiteral("7")), stored);
        EXPECT_EQ(runTask(persistence->load(QStringLiteral("7"))), std::nullopt);
        EXPECT_FALSE(preferences->contains(key(QStringLiteral("7"))));
    }
}

// Both records have version 1, so the version cannot settle which one wins. The restore has to
// notice that a sign-in came in between and drop what it read.
TEST_F(QNUserManagerTest, ARestoreOvertakenByASignInKeepsTheSignedInRecord)
{
    runTask(persistence->save(user(QStringLiteral("7"), 1, QStringLiteral("Stored"))));
    // The sign-in lands while the restore reads (its own save refused, so the stored record stays).
    onOpen = [this] {
        preferences->setFailWrites(true);
        // The hook is a plain function and cannot await the sign-in, so it is started and left to
        // run. The empty handler takes the exception of the refused save, which is expected here.
        fireAndForget(manager.cacheLoginUser(user(QStringLiteral("7"), 1, QStringLiteral("Fresh"))), [](std::exception_ptr) {});
    };
    runTask(manager.restoreUser(QStringLiteral("7")));
    EXPECT_EQ(manager.currentUser()->nickname, QStringLiteral("Fresh"));
}

TEST_F(QNUserManagerTest, ClearUserRemovesTheRecordAndIgnoresABlankId)
{
    runTask(manager.cacheLoginUser(user(QStringLiteral("7"))));
    // Taken after the sign-in, so that any effect of the blank id shows as a difference from these
    // two values.
    const int writes = preferences->writeCount();
    const quint64 counter = manager.changeCounter();
    runTask(manager.clearUser(QStringLiteral("  ")));
    EXPECT_EQ(manager.changeCounter(), counter);
    EXPECT_EQ(preferences->writeCount(), writes);

    runTask(manager.clearUser(QStringLiteral(" 7")));
    EXPECT_EQ(manager.currentUser(), std::nullopt);
    EXPECT_FALSE(preferences->contains(key(QStringLiteral("7"))));

    // A refused write reaches the caller; the in-memory change stays and later writes still run.
    preferences->setFailWrites(true);
    // The refused save is thrown to the caller, but user 8 is already current in memory by then.
    // The next update has to run normally, so one failed write must not block those after it.
    EXPECT_ANY_THROW(runTask(manager.cacheLoginUser(user(QStringLiteral("8")))));
    EXPECT_EQ(manager.currentUser()->id, QStringLiteral("8"));
    preferences->setFailWrites(false);
    EXPECT_NO_THROW(runTask(manager.updateUser(user(QStringLiteral("8"), 2))));
    EXPECT_TRUE(preferences->contains(key(QStringLiteral("8"))));
}

TEST_F(QNUserManagerTest, TheLifecycleRemovesThePreviousUserWhenTheSessionEndsOrChangesAccount)
{
    // The container is given the fixture's manager, so the test can act on the manager directly
    // and watch the effects through the providers.
    ProviderContainer container({ qnUserManagerProvider.overrideWithValue(&manager) });
    const auto store = container.read(sessionStoreProvider.notifier());
    // Listening keeps the lifecycle provider running, and that provider is what reacts to session
    // changes. The returned handle is held to the end of the test.
    const auto lifecycle = container.listen(qnUserCacheLifecycleProvider, [](bool) {});
    const auto current = container.read(qnCurrentUserProvider.notifier());

    store->setSession(QStringLiteral("a"), std::nullopt, QStringLiteral("r"), { .persist = false, .userId = QStringLiteral("7") });
    runTask(manager.cacheLoginUser(user(QStringLiteral("7"))));
    EXPECT_EQ(container.read(qnCurrentUserProvider)->id, QStringLiteral("7"));

    // A refresh of the same user keeps the record.
    store->setSession(QStringLiteral("b"), std::nullopt, QStringLiteral("s"), { .persist = false, .userId = QStringLiteral(" 7") });
    // Gives a removal started by mistake the time to happen; checking at once could pass too
    // early. The id " 7" counts as the same user as "7".
    drainEvents();
    EXPECT_TRUE(preferences->contains(key(QStringLiteral("7"))));

    store->setSession(QStringLiteral("c"), std::nullopt, QStringLiteral("t"), { .persist = false, .userId = QStringLiteral("8") });
    // The removal runs on its own after the session change, so the test waits for the key to
    // vanish instead of checking right away.
    testsupport::runUntil([&] { return !preferences->contains(key(QStringLiteral("7"))); });
    EXPECT_EQ(container.read(qnCurrentUserProvider), std::nullopt);

    runTask(manager.cacheLoginUser(user(QStringLiteral("8"))));
    // Ending the session must remove the record just as a change of account does, this time with
    // no next user.
    store->clear();
    testsupport::runUntil([&] { return !preferences->contains(key(QStringLiteral("8"))); });
}

} // namespace

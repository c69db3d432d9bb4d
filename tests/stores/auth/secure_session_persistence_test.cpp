/*
 * Tests how a signed-in session is kept between starts. SecureSessionPersistence holds one JSON
 * value in a secure store, either a snapshot or a signed-out marker, and the tests inspect that
 * value directly beside what load returns. SessionInstallBootstrap adds a marker in ordinary
 * preferences to tell a first start after an install from a later one, and wipes a surviving
 * snapshot in the first case. The last test checks that the in-memory persistence follows the same
 * rule for refresh request ids.
 */
#include "platform/session/memory_session_persistence.h"
#include "stores/auth/secure_session_persistence.h"

#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "stores/auth/session_install_bootstrap.h"
#include "stores/auth/shared_preferences_install_marker_store.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::runTask;
using testsupport::throwsClientError;
using Op = InMemorySecureStore::Operation;

namespace {

const QString kKey = QStringLiteral("nuvo_session_v1");
// Environment name and API base URL joined by a bar, matching the arguments in makePersistence. A
// snapshot stored under another scope is not loaded.
const QString kScope = QStringLiteral("prod|https://api.test/api/v1");
// Compared as exact text, so the order of the keys and the lack of spaces matter.
const QString kMarker = QStringLiteral(R"({"version":1,"signed_out":true})");

AuthTokenSnapshot snapshot(const QString &refresh = QStringLiteral("r1"), const QString &access = QStringLiteral("a1"))
{
    return AuthTokenSnapshot { access, refresh, QStringLiteral("entry_home"), QStringLiteral("42") };
}

// Wraps raw JSON members in a version 1 object of the right scope. The fields go in unchecked,
// which lets a test store a wrong type or leave a member out.
QString stored(const QString &fields)
{
    return QStringLiteral(R"({"version":1,"environment_scope":"%1",%2})").arg(kScope, fields);
}

class SecureSessionPersistenceTest : public testing::Test {
protected:
    // Builds a persistence over whatever store the fixture holds now. Calling it again on the same
    // store stands for a restart of the process.
    std::shared_ptr<SecureSessionPersistence> makePersistence() const
    {
        return std::make_shared<SecureSessionPersistence>(
            store, QStringLiteral("prod"), QStringLiteral("https://api.test/api/v1"));
    }

    [[nodiscard]] Json storedJson() const { return JsonRead::parse(store->value(kKey).value_or(QString()).toUtf8()); }

    // Must stay above persistence, whose initialiser calls makePersistence and hands this store
    // over.
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecureSessionPersistence> persistence = makePersistence();
};

TEST_F(SecureSessionPersistenceTest, LoadReplacesMissingOrForeignSnapshotsWithTheSignedOutMarker)
{
    // The second value is complete and well formed. Its scope alone differs from kScope, so the
    // scope is what makes it unusable.
    const std::optional<QString> cases[] = {
        std::nullopt,
        QStringLiteral(R"({"version":1,"environment_scope":"dev|https://other/api/v1","access_token":"a",)"
                       R"("refresh_token":"r","next_step":null,"user_id":"1"})"),
    };
    for (const auto &value : cases) {
        SCOPED_TRACE(value.value_or(QStringLiteral("<nothing>")).toStdString());
        // The store is replaced first and the persistence rebuilt after it, since the old
        // persistence would go on using the old store.
        store = std::make_shared<InMemorySecureStore>();
        persistence = makePersistence();
        if (value)
            store->setValue(kKey, *value);
        EXPECT_EQ(runTask(persistence->load()), std::nullopt);
        EXPECT_EQ(store->value(kKey), kMarker);
    }
}

TEST_F(SecureSessionPersistenceTest, TheSignedOutMarkerLoadsAsNothingWithoutAWrite)
{
    store->setValue(kKey, kMarker);
    EXPECT_EQ(runTask(persistence->load()), std::nullopt);
    // A signed-out start is already in its final state, so load must not write the marker again.
    EXPECT_EQ(store->callCount(Op::Write), 0);
    EXPECT_EQ(store->callCount(Op::Remove), 0);
}

TEST_F(SecureSessionPersistenceTest, LoadsAStoredSnapshotWithEntryHomeForANullNextStep)
{
    // A null next step becomes entry_home, while the user id keeps its surrounding spaces: it is
    // passed on as stored, not trimmed.
    store->setValue(kKey, stored(QStringLiteral(R"("access_token":"a","refresh_token":"r","next_step":null,"user_id":" 7 ")")));
    const auto loaded = runTask(persistence->load());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (AuthTokenSnapshot { QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"),
                           QStringLiteral(" 7 ") }));

    store->setValue(kKey, stored(QStringLiteral(R"("access_token":"a","refresh_token":"r","next_step":"complete_profile","user_id":null)")));
    const auto second = runTask(persistence->load());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->nextStep, QStringLiteral("complete_profile"));
    // A null user id is allowed and loads as no value, unlike the boolean and object ids in the
    // next test, which are errors.
    EXPECT_EQ(second->userId, std::nullopt);
}

// Every unusable value is a format error, so the start-up gate can offer to sign in again; the value stays.
TEST_F(SecureSessionPersistenceTest, UnusableSnapshotsFailWithAFormatErrorAndStayStored)
{
    struct Case {
        const char *name;
        QString value;
        const char *message; // null: any message
        bool unreadable = false; // not a version 1 object: save and prepareRefresh fail as well
    };
    // The first five rows are not a version 1 object at all. The others have the right version and
    // scope but a missing, empty or wrongly typed field, so load is the one call tested on them.
    const Case cases[] = {
        { "version 2", QStringLiteral(R"({"version":2,"signed_out":true})"), "Unsupported session snapshot", true },
        { "array", QStringLiteral("[1]"), "Unsupported session snapshot", true },
        { "empty object", QStringLiteral("{}"), "Unsupported session snapshot", true },
        { "version as text", QStringLiteral(R"({"version":"1","signed_out":true})"), "Unsupported session snapshot", true },
        { "not JSON", QStringLiteral("{nope"), nullptr, true },
        { "empty access token", stored(QStringLiteral(R"("access_token":"","refresh_token":"r")")),
            "Incomplete session snapshot" },
        { "missing refresh token", stored(QStringLiteral(R"("access_token":"a")")), "Incomplete session snapshot" },
        { "numeric access token", stored(QStringLiteral(R"("access_token":5,"refresh_token":"r")")),
            "Incomplete session snapshot" },
        { "numeric next step", stored(QStringLiteral(R"("access_token":"a","refresh_token":"r","next_step":5)")), nullptr },
        { "boolean user id", stored(QStringLiteral(R"("access_token":"a","refresh_token":"r","user_id":true)")), nullptr },
        { "object user id", stored(QStringLiteral(R"("access_token":"a","refresh_token":"r","user_id":{})")), nullptr },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        store->setValue(kKey, row.value);
        // Forgets the calls so far, so that the write count below covers load alone.
        store->clearCalls();
        try {
            (void)runTask(persistence->load());
            ADD_FAILURE() << "load succeeded";
        } catch (const ClientError &error) {
            EXPECT_TRUE(error.is(ClientError::Domain::Session, ClientError::Kind::Format));
            if (row.message) {
                EXPECT_STREQ(error.what(), row.message);
            }
        }
        EXPECT_EQ(store->value(kKey), row.value);
        EXPECT_EQ(store->callCount(Op::Write), 0);
        // save and prepareRefresh read the stored value too: one that is no version 1 object fails them.
        if (!row.unreadable)
            continue;
        // Save looks at the old value to decide whether a refresh request id carries over. If it
        // cannot read that value, it fails and does not overwrite it.
        EXPECT_TRUE(throwsClientError(
            ClientError::Domain::Session, ClientError::Kind::Format, [&] { runTask(persistence->save(snapshot())); }));
        EXPECT_TRUE(throwsClientError(ClientError::Domain::Session, ClientError::Kind::Format,
            [&] { (void)runTask(persistence->prepareRefresh(snapshot())); }));
        EXPECT_EQ(store->value(kKey), row.value);
    }
    // clear never reads, so it always replaces a damaged value.
    runTask(persistence->clear());
    EXPECT_EQ(store->value(kKey), kMarker);
}

TEST_F(SecureSessionPersistenceTest, SaveWritesTheSnapshotInKeyOrderAndRemovesLegacyKeys)
{
    // Puts a value under each legacy key, so the single entry left after the save proves that all
    // of them were removed.
    for (const QString &legacy : SecureSessionPersistence::legacyKeys())
        store->setValue(legacy, QStringLiteral("old"));
    runTask(persistence->save(snapshot()));
    // Compares the whole text, so a changed key order or an extra member fails here even if the
    // JSON would mean the same.
    EXPECT_EQ(store->value(kKey),
        QStringLiteral(R"({"version":1,"environment_scope":"%1","access_token":"a1","refresh_token":"r1",)"
                       R"("next_step":"entry_home","user_id":"42"})")
            .arg(kScope));
    EXPECT_EQ(store->values().size(), 1);

    // A failed legacy removal does not fail the save or the clear.
    store->setValue(QStringLiteral("nuvo_user_id"), QStringLiteral("old"));
    // Makes removal fail for this one key. The failure stays in force for both the save and the
    // clear below.
    store->setFailure(Op::Remove, ClientError::Kind::Permission, QStringLiteral("nuvo_user_id"));
    EXPECT_NO_THROW(runTask(persistence->save(snapshot())));
    EXPECT_NO_THROW(runTask(persistence->clear()));
    EXPECT_EQ(store->value(kKey), kMarker);
}

TEST_F(SecureSessionPersistenceTest, AFailedMainWriteReachesTheCaller)
{
    // Unlike a failed legacy removal, a failed write of the main key means the session was not
    // stored. The secure store's own error has to reach the caller of save and of clear.
    store->setFailure(Op::Write, ClientError::Kind::Storage, kKey);
    EXPECT_TRUE(testsupport::throwsClientError(
        ClientError::Domain::SecureStore, std::nullopt, [&] { runTask(persistence->save(snapshot())); }));
    EXPECT_TRUE(testsupport::throwsClientError(
        ClientError::Domain::SecureStore, std::nullopt, [&] { runTask(persistence->clear()); }));
}

TEST_F(SecureSessionPersistenceTest, RefreshRequestIdIsKeptPerRefreshTokenAcrossARestart)
{
    runTask(persistence->save(snapshot()));
    store->clearCalls();
    const QString first = runTask(persistence->prepareRefresh(snapshot()));
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(runTask(persistence->prepareRefresh(snapshot())), first);
    // Two calls but one write: the first stores the new id beside the snapshot, the second finds
    // it there.
    EXPECT_EQ(store->callCount(Op::Write), 1);
    EXPECT_EQ(JsonRead::fromStd(storedJson()["refresh_request_id"].get<std::string>()), first);

    // The process restarts: a new persistence over the same store answers the same id.
    const auto restarted = makePersistence();
    // The id lives in the store and not in the object, so a refresh interrupted by a restart can
    // be repeated under the same id.
    EXPECT_EQ(runTask(restarted->prepareRefresh(snapshot())), first);
    // The added id must not make the stored snapshot unreadable.
    ASSERT_TRUE(runTask(restarted->load()));

    // Saving the same refresh token (a new access token) keeps the id; a new refresh token drops it.
    runTask(restarted->save(snapshot(QStringLiteral("r1"), QStringLiteral("a2"))));
    EXPECT_EQ(JsonRead::fromStd(storedJson()["refresh_request_id"].get<std::string>()), first);
    // The id belongs to r1. Carrying it over to r2 would give two different refreshes the same id.
    runTask(restarted->save(snapshot(QStringLiteral("r2"))));
    EXPECT_FALSE(storedJson().contains("refresh_request_id"));
    const QString second = runTask(restarted->prepareRefresh(snapshot(QStringLiteral("r2"))));
    EXPECT_NE(second, first);

    // After a clear there is nothing to keep.
    runTask(restarted->clear());
    // Token r2 had an id before the clear. Saving the same token again does not bring it back,
    // because the marker took the place of the whole stored value.
    runTask(restarted->save(snapshot(QStringLiteral("r2"))));
    EXPECT_FALSE(storedJson().contains("refresh_request_id"));
}

class SessionInstallBootstrapTest : public SecureSessionPersistenceTest {
protected:
    // Each call makes a new bootstrap over the same persistence and preferences, which plays the
    // part of another app start.
    [[nodiscard]] SessionInstallBootstrap bootstrap() const
    {
        return SessionInstallBootstrap(persistence, std::make_shared<SharedPreferencesInstallMarkerStore>(preferences));
    }

    // Separate from the secure store, so a test can leave this empty while a snapshot survives, as
    // after a reinstall.
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
};

TEST_F(SessionInstallBootstrapTest, FirstStartAfterInstallWipesASurvivingSnapshot)
{
    store->setValue(kKey, stored(QStringLiteral(R"("access_token":"a","refresh_token":"r","next_step":null,"user_id":"1")")));
    // There is a usable snapshot but no install marker, so restore drops the snapshot and then
    // leaves the marker set for later starts.
    EXPECT_EQ(runTask(bootstrap().restore()), std::nullopt);
    EXPECT_EQ(store->value(kKey), kMarker);
    EXPECT_EQ(preferences->getBool(QStringLiteral("nuvo_install_marker_v1")), true);

    // The next start keeps what a sign-in stored.
    runTask(persistence->save(snapshot()));
    // The marker written by the first restore is what lets this snapshot through.
    EXPECT_EQ(runTask(bootstrap().restore()), snapshot());
}

TEST_F(SessionInstallBootstrapTest, ADeviceIdFromBeforeTheMarkerCountsAsInstalled)
{
    runTask(persistence->save(snapshot()));
    // A blank device id is no proof of an earlier install; a real one, set further down, is.
    preferences->setString(QStringLiteral("nuvo_device_id"), QStringLiteral("  "));
    SharedPreferencesInstallMarkerStore marker(preferences);
    EXPECT_FALSE(runTask(marker.wasInstalled()));

    preferences->setString(QStringLiteral("nuvo_device_id"), QStringLiteral("device-1"));
    EXPECT_TRUE(runTask(marker.wasInstalled()));
    EXPECT_EQ(runTask(bootstrap().restore()), snapshot());
    // The device id was enough by itself, so restore kept the snapshot without writing the marker.
    EXPECT_FALSE(preferences->contains(QStringLiteral("nuvo_install_marker_v1")));
}

TEST_F(SessionInstallBootstrapTest, AMarkerThatCannotBeWrittenFailsTheRestore)
{
    // If restore went on without the marker, the next start would look like a first one again and
    // wipe a session saved in between. It therefore fails with a state error.
    preferences->setFailWrites(true);
    try {
        (void)runTask(bootstrap().restore());
        ADD_FAILURE() << "restore succeeded";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Session, ClientError::Kind::State));
        EXPECT_EQ(error.message(), QStringLiteral("Unable to persist installation marker"));
    }
}

TEST_F(SessionInstallBootstrapTest, ADamagedSnapshotFailsTheRestoreAsAFormatError)
{
    // With the marker already set, restore goes on to load the stored value. Without it the start
    // would count as the first after an install.
    preferences->setBool(QStringLiteral("nuvo_install_marker_v1"), true);
    store->setValue(kKey, QStringLiteral("[]"));
    EXPECT_TRUE(throwsClientError(
        ClientError::Domain::Session, ClientError::Kind::Format, [&] { (void)runTask(bootstrap().restore()); }));
}

} // namespace

TEST(MemorySessionPersistenceTest, RefreshRequestIdIsKeptPerRefreshToken)
{
    MemorySessionPersistence persistence;
    AuthTokenSnapshot first;
    first.accessToken = QStringLiteral("a1");
    first.refreshToken = QStringLiteral("r1");
    // Nothing was saved before this call, so prepareRefresh makes an id for the token by itself,
    // and the repeated calls must return the same one.
    const QString id = runTask(persistence.prepareRefresh(first));
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(runTask(persistence.prepareRefresh(first)), id);
    EXPECT_EQ(runTask(persistence.prepareRefresh(first)), id);
    // The copy keeps the access token and changes the refresh token alone, so the new id can be
    // due to nothing else.
    AuthTokenSnapshot second = first;
    second.refreshToken = QStringLiteral("r2");
    const QString next = runTask(persistence.prepareRefresh(second));
    EXPECT_EQ(next.size(), 36);
    EXPECT_NE(next, id);
}

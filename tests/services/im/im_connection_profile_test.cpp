/*
 * Covers what a login does besides connecting: it pushes the user's own nickname to the chat
 * client and moves the push binding and recipient. The profile tests hand a QNUserManager over
 * in-memory preferences to the controller through a provider override, then read the pushes from a
 * hook on the fake client. The user is cached before start(), so a profile is there at the first
 * login.
 */
#include "services/im/im_connection_fixture.h"

#include "async/completer.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "services/im/im_push_binding.h"

#include <gtest/gtest.h>

namespace {

using namespace imconnectiontest;
using testsupport::runTask;
using testsupport::runUntil;

// For one id only the nickname and the version differ between calls, as the avatar address follows
// from the id.
QNUser profileUser(const QString &id, const QString &nickname, qint64 version)
{
    QNUser user;
    user.id = id;
    user.status = QStringLiteral("normal");
    user.nickname = nickname;
    user.avatarUrl = QStringLiteral("https://cdn.example/") + id + QStringLiteral(".png");
    user.profileVersion = version;
    return user;
}

// The order of the members matters: f comes after manager and is destroyed before it, because the
// container in f is given a plain pointer to manager.
struct ProfileFixture {
    testsupport::FakeClock userClock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>(
        [this] { return preferences; }, userClock) };
    ImConnectionFixture f;
    QStringList pushedNicknames;

    ProfileFixture()
    {
        f.client->onUpdateSelfProfile = [this](QString, QString nickname) -> QCoro::Task<void> {
            pushedNicknames << nickname;
            co_return;
        };
    }
};

TEST(ImConnectionProfileTest, TheOwnProfileIsPushedOncePerChange)
{
    ProfileFixture p;
    runTask(p.manager.cacheLoginUser(profileUser(QStringLiteral("1"), QStringLiteral("小明"), 1)));
    p.f.start(signedInAs(QStringLiteral("1")), { qnUserManagerProvider.overrideWithValue(&p.manager) });
    runTask(p.f.controller->ensureConnected());
    // The push is awaited by itself, since ensureConnected() may return before it has ended.
    runUntil([&p] { return p.pushedNicknames.size() == 1; });
    EXPECT_EQ(p.pushedNicknames, QStringList { QStringLiteral("小明") });

    // A reconnect of the same generation pushes nothing new.
    p.f.client->emitState(ImConnectionState::Connected);
    // Gives an unwanted second push the time to arrive; an immediate check of the count could miss
    // it.
    testsupport::runUntilSettled();
    EXPECT_EQ(p.pushedNicknames.size(), 1);

    // Changes during a running push lead to exactly one more push, with the latest profile.
    Completer<void> release;
    // Only the second push is held open, by its count of 2; the third finds a count of 3 and
    // returns at once.
    p.f.client->onUpdateSelfProfile = [&p, &release](QString, QString nickname) -> QCoro::Task<void> {
        p.pushedNicknames << nickname;
        if (p.pushedNicknames.size() == 2) {
            auto waiting = release.future();
            co_await std::move(waiting);
        }
    };
    runTask(p.manager.updateUser(profileUser(QStringLiteral("1"), QStringLiteral("小红"), 2)));
    runUntil([&p] { return p.pushedNicknames.size() == 2; });
    runTask(p.manager.updateUser(profileUser(QStringLiteral("1"), QStringLiteral("小刚"), 3)));
    // Version 4 replaces version 3 while the push of version 2 is still held, so 小刚 is never sent.
    runTask(p.manager.updateUser(profileUser(QStringLiteral("1"), QStringLiteral("小李"), 4)));
    release.complete();
    runUntil([&p] { return p.pushedNicknames.size() == 3; });
    // Reaching three pushes does not rule out a fourth, so everything settles before the list is
    // compared.
    testsupport::runUntilSettled();
    EXPECT_EQ(p.pushedNicknames,
        (QStringList { QStringLiteral("小明"), QStringLiteral("小红"), QStringLiteral("小李") }));
}

TEST(ImConnectionProfileTest, NothingIsPushedWhenTheTokensSubjectIsAnotherUser)
{
    ProfileFixture p;
    runTask(p.manager.cacheLoginUser(profileUser(QStringLiteral("1"), QStringLiteral("小明"), 1)));
    AuthTokenSnapshot tokens = signedInAs(QStringLiteral("1"));
    // The snapshot's userId and the cached user both stay "1"; only the subject inside the access
    // token becomes "2", so the mismatch shows only when the token is read.
    tokens.accessToken = accessTokenFor(QStringLiteral("2"));
    p.f.start(tokens, { qnUserManagerProvider.overrideWithValue(&p.manager) });
    runTask(p.f.controller->ensureConnected());
    testsupport::runUntilSettled();
    EXPECT_TRUE(p.pushedNicknames.isEmpty());
}

TEST(ImConnectionProfileTest, EachLoginMovesThePushBindingAndTheRecipient)
{
    ImConnectionFixture f;
    f.start();
    runTask(f.controller->ensureConnected());
    EXPECT_EQ(f.container->read(imPushBindingProvider), (ImPushBinding { 2, 1400000001 }));
    EXPECT_EQ(f.container->read(imPushRecipientProvider), std::optional<QString>(QStringLiteral("im-1")));

    f.client->emitEvent(ImSessionKickedOut {});
    f.waitForState(ImConnectionState::Connected);
    // One kick and the login after it move the first value from 2 to 4, while the second stays the
    // ticket's sdk_app_id. The exact values are pinned, so one change too many or too few fails
    // here.
    EXPECT_EQ(f.container->read(imPushBindingProvider), (ImPushBinding { 4, 1400000001 }));

    runTask(f.controller->disconnect());
    EXPECT_EQ(f.container->read(imPushRecipientProvider), std::nullopt);
}

} // namespace

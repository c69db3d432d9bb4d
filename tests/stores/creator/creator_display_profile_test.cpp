/*
 * Checks how a creator summary is shown when it may describe the signed-in user. The display
 * provider combines three inputs: the summary passed as its argument, the user cached in the
 * manager and the session's user id. Cached profile data replaces the summary's name and avatar
 * when the session matches the cached user and that user's creator id matches the summary. The
 * tests change one input at a time and read the provider again.
 */
#include "stores/creator/creator_follow_providers.h"

#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

// The nickname and avatar differ from those in creatorDisplaySummary, so a result shows which
// source it came from.
QNUser creatorDisplayUser(const std::optional<QString> &creatorId)
{
    QNUser user;
    user.id = QStringLiteral("7");
    user.status = QStringLiteral("normal");
    user.nickname = QStringLiteral("新昵称");
    user.avatarUrl = QStringLiteral("https://img.example/new.png");
    user.creator = true;
    user.creatorId = creatorId;
    user.profileVersion = 1;
    return user;
}

CreatorSummaryRef creatorDisplaySummary(qint64 id)
{
    CreatorSummary summary;
    summary.id = id;
    summary.displayName = QStringLiteral("旧昵称");
    summary.avatarUrl = QStringLiteral("https://img.example/old.png");
    // The user has no follower count to offer here, so this number should come through unchanged.
    summary.followerCount = 12;
    return std::make_shared<const CreatorSummary>(summary);
}

class CreatorDisplayProfileTest : public testing::Test {
protected:
    void signInAs(const QString &userId)
    {
        container.read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a"), QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .userId = userId });
    }

    testsupport::FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Clock and preferences are declared first because the manager is built from them, and the
    // container comes last because it holds a plain pointer to the manager.
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>(
        [this] { return preferences; }, clock) };
    ProviderContainer container { { qnUserManagerProvider.overrideWithValue(&manager) } };
};

TEST_F(CreatorDisplayProfileTest, TheOwnCreatorRecordShowsTheCurrentNicknameAndAvatar)
{
    signInAs(QStringLiteral("7"));
    const CreatorSummaryRef own = creatorDisplaySummary(15);
    // Signed in, but no user is cached yet, so the summary is shown as it came.
    EXPECT_EQ(container.read(creatorDisplayProfileProvider(own)).displayName, QStringLiteral("旧昵称"));

    // Creator id "15" is the text form of the summary's id 15, which makes this summary the user's
    // own.
    testsupport::runTask(manager.cacheLoginUser(creatorDisplayUser(QStringLiteral("15"))));
    // The same summary reference is read again, so the new name can come only from the cached user
    // and not from a changed argument.
    const CreatorSummary shown = container.read(creatorDisplayProfileProvider(own));
    EXPECT_EQ(shown.displayName, QStringLiteral("新昵称"));
    EXPECT_EQ(shown.avatarUrl, QStringLiteral("https://img.example/new.png"));
    EXPECT_EQ(shown.followerCount, 12);

    // The session now belongs to someone else than the cached user.
    signInAs(QStringLiteral("8"));
    // The cached user is still 7 while the session says 8. Without the session check, the previous
    // account's name would appear here.
    EXPECT_EQ(container.read(creatorDisplayProfileProvider(creatorDisplaySummary(15))).displayName,
        QStringLiteral("旧昵称"));
}

TEST_F(CreatorDisplayProfileTest, OtherCreatorIdsShowTheSummaryUnchanged)
{
    signInAs(QStringLiteral("7"));
    // The ids are matched as text: "015" equals 15 as a number but is not its canonical form, so
    // it does not count. A creator without an id matches nothing.
    for (const std::optional<QString> &creatorId :
        { std::optional<QString>(QStringLiteral("015")), std::optional<QString>() }) {
        SCOPED_TRACE(creatorId.value_or(QStringLiteral("none")).toStdString());
        testsupport::runTask(manager.cacheLoginUser(creatorDisplayUser(creatorId)));
        const CreatorSummary shown = container.read(creatorDisplayProfileProvider(creatorDisplaySummary(15)));
        EXPECT_EQ(shown.displayName, QStringLiteral("旧昵称"));
        EXPECT_EQ(shown.avatarUrl, QStringLiteral("https://img.example/old.png"));
    }
}

TEST_F(CreatorDisplayProfileTest, AUserWithoutAvatarShowsNoneAndWithoutNicknameKeepsTheName)
{
    signInAs(QStringLiteral("7"));
    QNUser user = creatorDisplayUser(QStringLiteral("15"));
    // Both fields are cleared on a user who otherwise matches, so the two different fallbacks show
    // up in one read.
    user.nickname.reset();
    user.avatarUrl.reset();
    testsupport::runTask(manager.cacheLoginUser(user));
    const CreatorSummary shown = container.read(creatorDisplayProfileProvider(creatorDisplaySummary(15)));
    EXPECT_EQ(shown.displayName, QStringLiteral("旧昵称"));
    // A missing avatar is taken as the current state and clears the old picture, whereas a missing
    // nickname falls back to the summary's name.
    EXPECT_EQ(shown.avatarUrl, QString());
}

} // namespace

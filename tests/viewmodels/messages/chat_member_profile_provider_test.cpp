/*
 * Checks that a group member's entry shows the signed-in user's current nickname and avatar when
 * the member is that user, and is otherwise left as stored. The first test calls the merging
 * function directly with a table of viewers. The second goes through the provider, with a real
 * user manager over in-memory preferences, to show that a profile change reaches a listener
 * without the member being loaded again.
 */
#include "viewmodels/messages/chat_member_profile_provider.h"

#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "models/user/qn_user.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

QNUser viewerRecord(const QString &id, std::optional<QString> nickname, std::optional<QString> avatarUrl)
{
    QNUser user;
    user.id = id;
    user.status = QStringLiteral("normal");
    user.nickname = std::move(nickname);
    user.avatarUrl = std::move(avatarUrl);
    return user;
}

// Fills the fields the merge must not touch with recognisable values, so that losing one of them
// shows up in the comparison of whole records.
ChatGroupMember storedMember(qint64 userId)
{
    ChatGroupMember member;
    member.userId = userId;
    member.nickname = QStringLiteral("群里的旧名");
    member.role = QStringLiteral("admin");
    member.version = 4;
    member.avatarUrl = QStringLiteral("https://img/old.png");
    member.nicknameSortKey = QStringLiteral("qunlidejiuming");
    member.imUserId = QStringLiteral("im-") + QString::number(userId);
    return member;
}

TEST(ChatMemberProfileTest, OnlyTheViewersOwnRecordTakesTheCurrentNicknameAndAvatar)
{
    struct Case {
        const char *name;
        std::optional<QNUser> viewer;
        QString nickname;
        QString avatarUrl;
    };
    const QString stored = QStringLiteral("群里的旧名");
    const QString storedAvatar = QStringLiteral("https://img/old.png");
    // The viewer's id is text and the member's a number: "7" matches member 7, while "8" and "u7"
    // leave the stored record alone. For a match the two fields differ when empty: a missing
    // nickname keeps the stored one, but a missing avatar clears the old picture.
    const Case cases[] = {
        { "no signed-in user", std::nullopt, stored, storedAvatar },
        { "another user", viewerRecord(QStringLiteral("8"), QStringLiteral("新名"), std::nullopt), stored, storedAvatar },
        { "a viewer id that is no number", viewerRecord(QStringLiteral("u7"), QStringLiteral("新名"), std::nullopt), stored,
            storedAvatar },
        { "the viewer", viewerRecord(QStringLiteral("7"), QStringLiteral("新名"), QStringLiteral("https://img/new.png")),
            QStringLiteral("新名"), QStringLiteral("https://img/new.png") },
        { "the viewer without an avatar", viewerRecord(QStringLiteral("7"), QStringLiteral("新名"), std::nullopt),
            QStringLiteral("新名"), QString() },
        { "the viewer without a nickname", viewerRecord(QStringLiteral("7"), std::nullopt, QStringLiteral("https://a")),
            stored, QStringLiteral("https://a") },
    };
    const ChatGroupMember member = storedMember(7);
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const ChatGroupMember shown = chatMemberProfileFor(member, row.viewer);
        EXPECT_EQ(shown.nickname, row.nickname);
        EXPECT_EQ(shown.avatarUrl, row.avatarUrl);
        // Putting the two replaced fields back makes the whole record comparable, so a field added
        // to its equality later is checked here too.
        ChatGroupMember rest = shown;
        rest.nickname = member.nickname;
        rest.avatarUrl = member.avatarUrl;
        EXPECT_EQ(rest, member) << "every other field, the sort key included, is kept";
    }
}

TEST(ChatMemberProfileTest, ChangingTheViewersNicknameUpdatesTheirMemberEntryWithoutReloading)
{
    testsupport::FakeClock clock;
    auto preferences = std::make_shared<InMemoryPreferencesStore>();
    auto persistence = std::make_shared<SharedPreferencesQNUserPersistence>([preferences] { return preferences; }, clock);
    QNUserManager manager { persistence };
    // The container is given a bare pointer, so the manager has to be declared first in order to
    // outlive it.
    ProviderContainer container({ qnUserManagerProvider.overrideWithValue(&manager) });
    testsupport::runTask(manager.cacheLoginUser(viewerRecord(QStringLiteral("7"), QStringLiteral("甲"), std::nullopt)));

    // Both members have the same stored nickname, so 甲 can only come from the signed-in user's
    // record, and member 9 shows that others are not affected.
    const ChatGroupMember mine = storedMember(7);
    const ChatGroupMember theirs = storedMember(9);
    QStringList seen;
    // With false as the last argument the present value is not reported, so seen must end up with
    // 乙 alone and without a leading 甲.
    const auto subscription = container.listen(chatMemberProfileProvider(mine),
        [&seen](const std::optional<ChatGroupMember> &, const ChatGroupMember &next) { seen << next.nickname; }, false);
    EXPECT_EQ(container.read(chatMemberProfileProvider(mine)).nickname, QStringLiteral("甲"));
    EXPECT_EQ(container.read(chatMemberProfileProvider(theirs)), theirs);

    QNUser renamed = viewerRecord(QStringLiteral("7"), QStringLiteral("乙"), std::nullopt);
    renamed.profileVersion = 2;
    testsupport::runTask(manager.updateUser(renamed));
    // Lets pending events run before the results are read, so a notification still queued is not
    // missed.
    testsupport::drainEvents();
    EXPECT_EQ(container.read(chatMemberProfileProvider(mine)).nickname, QStringLiteral("乙"));
    EXPECT_EQ(seen, QStringList { QStringLiteral("乙") });
}

} // namespace

/*
 * Checks how a person's shown name is chosen from the viewer's remarks, first on a bare lookup,
 * then through the providers that build it, and last through the scope that loads it for a tree of
 * widgets. The provider tests join two sources: preferences carry the remark with a user id and
 * perhaps a chat id, and friends link those ids to a creator id. Both repositories are fakes that
 * count or record their fetches, so the scope tests can tell when a load ran. A name is only
 * resolved to a remark once both sources have been loaded.
 */
#include "stores/messages/user_display_names.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "friend_remark_test_support.h"
#include "platform/lifecycle/app_foreground.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/locally_removed_friends.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/messages/user_display_name_scope.h"
#include "support/run_task.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

using remarktest::preference;

TEST(UserDisplayNamesTest, ResolvesByUserIdThenChatIdThenCreatorIdWithTheFirstHoldingMapDeciding)
{
    // The maps are given in lookup order: by user id, by chat id, by creator id. User 8 has a
    // blank remark on purpose, next to a usable one under the chat id u_8.
    const UserDisplayNames names(
        { { QStringLiteral("7"), QStringLiteral(" 按用户 ") }, { QStringLiteral("8"), QStringLiteral("  ") } },
        { { QStringLiteral("u_7"), QStringLiteral("按聊天号") },
            { QStringLiteral("u_8"), QStringLiteral("不会用到") } },
        { { 70, QStringLiteral("按创作者") } });
    struct Row {
        const char *name;
        UserDisplayNameArgs person;
        QString expected;
    };
    // The spaces around the fallback show that it is returned untouched, whereas remarks are
    // trimmed.
    const QString fallback = QStringLiteral(" 原名 ");
    // The first map that holds the person settles the result, even with a blank entry. User 8 with
    // u_8 stops at the blank text in the user map and gets the fallback, never reaching the text
    // under u_8. User 9 with the chat id "nobody" is in neither of the first two maps, so creator
    // 70 decides.
    const Row rows[] = {
        { "user id first", { .creatorId = 70, .imUserId = QStringLiteral("u_7"), .userId = 7 },
            QStringLiteral("按用户") },
        { "chat id trimmed", { .imUserId = QStringLiteral("  u_7 ") }, QStringLiteral("按聊天号") },
        { "creator id last", { .creatorId = 70, .imUserId = QStringLiteral("nobody"), .userId = 9 },
            QStringLiteral("按创作者") },
        { "a blank entry decides: fallback", { .imUserId = QStringLiteral("u_8"), .userId = 8 }, fallback },
        { "deleted account", { .deleted = true, .userId = 7 }, fallback },
        { "blank chat id", { .imUserId = QStringLiteral("   ") }, fallback },
        { "nobody", {}, fallback },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names.resolve(fallback, row.person), row.expected);
    }
    // A default-built lookup has empty maps, so it gives back the fallback for user 7.
    EXPECT_EQ(UserDisplayNames().resolve(fallback, { .userId = 7 }), fallback);
}

class FixedFriendRepository final : public FriendRepository {
public:
    QList<FriendSummary> friends;
    // Counts both kinds of fetch, since fetchDisplayFriends goes through fetchFriends.
    int fetches = 0;

    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        ++fetches;
        CursorPage<FriendSummary> page;
        // The same single page answers every fetch, whatever the cursor or the filter.
        page.items = friends;
        co_return page;
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override
    {
        return fetchFriends(std::move(cursor), std::nullopt);
    }
};

FriendSummary friendOf(qint64 userId, const QString &imUserId, std::optional<qint64> creatorId = std::nullopt)
{
    FriendSummary summary;
    summary.userId = userId;
    summary.imUserId = imUserId;
    summary.creatorId = creatorId;
    return summary;
}

C2cGuardSnapshot guardOf(qint64 peerUserId, const QString &peerImUserId, const QString &eventType, qint64 id)
{
    C2cConversationGuard event;
    event.id = id;
    event.peerUserId = peerUserId;
    event.peerImUserId = peerImUserId;
    event.eventType = eventType;
    C2cGuardRecord record;
    record.event = event;
    // The id is used twice, for the event and as the first argument of the snapshot.
    return C2cGuardSnapshot(id, { record }, {});
}

struct DisplayNamesFixture {
    std::shared_ptr<remarktest::ScriptedPreferenceRepository> preferences
        = std::make_shared<remarktest::ScriptedPreferenceRepository>();
    std::shared_ptr<FixedFriendRepository> friends = std::make_shared<FixedFriendRepository>();
    // Comes after the two repositories because its initialiser hands them to the overrides, and
    // members are initialised in declaration order.
    ProviderContainer container { {
        initialAuthTokensProvider.overrideWithValue(remarktest::signedInAs(QStringLiteral("1"))),
        conversationPreferenceRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ConversationPreferenceRepository>(preferences)),
        friendRepositoryProvider.overrideWithValue(std::static_pointer_cast<FriendRepository>(friends)),
    } };
    // Declared after the container so that it is destroyed first and the subscription ends while
    // the container still exists.
    ProviderSubscription kept;

    DisplayNamesFixture()
    {
        // Account 1 is the viewer and is listed among its own friends, so a test can show that the
        // viewer's own remark is left out.
        friends->friends = { friendOf(7, QStringLiteral("u_7"), 70), friendOf(1, QStringLiteral("u_self")),
            friendOf(9, QStringLiteral("u_9"), 90) };
        // User 5 has neither a chat id nor a friend entry, so that remark can be found by user id
        // alone. The spaces around 阿七 test the trimming.
        preferences->answer({ preference(7, QStringLiteral("u_7"), QStringLiteral(" 阿七 "), 1),
            preference(1, QStringLiteral("u_self"), QStringLiteral("我自己"), 1),
            preference(9, QStringLiteral("u_9"), QStringLiteral("九哥"), 1),
            preference(5, std::nullopt, QStringLiteral("无聊天号"), 1) });
        // The answers have to be set before this line, because listening builds the lookup from
        // its sources. The subscription then keeps it in use for the whole test.
        kept = container.listen(userDisplayNamesProvider, [](const UserDisplayNames &) {});
    }

    UserDisplayNames names() { return container.read(userDisplayNamesProvider); }
    void loadAll()
    {
        // Remarks and friends arrive separately, so both are waited for. The final drain lets the
        // lookup take in the last change.
        testsupport::runTask(container.read(friendConversationRemarksProvider.notifier())->refresh());
        testsupport::runUntil([this] { return container.read(visibleFriendsProvider).hasValue(); });
        testsupport::drainEvents();
    }
};

TEST(UserDisplayNamesProviderTest, ARemarkByChatIdReachesTheFriendByUserAndCreatorIdButNeverTheViewer)
{
    DisplayNamesFixture f;
    f.loadAll();
    const UserDisplayNames names = f.names();
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .imUserId = QStringLiteral("u_7") }), QStringLiteral("阿七"));
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .userId = 7 }), QStringLiteral("阿七"));
    // The preference for u_7 has no creator id. The friend entry supplies the link from user 7 to
    // creator 70.
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .creatorId = 70 }), QStringLiteral("阿七"));
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .userId = 5 }), QStringLiteral("无聊天号"));
    // A remark is stored for user 1, yet the viewer keeps the plain name.
    EXPECT_EQ(names.resolve(QStringLiteral("我"), { .userId = 1 }), QStringLiteral("我"));
}

TEST(UserDisplayNamesProviderTest, EndedOrLocallyRemovedFriendsHaveNoRemarkByUserOrCreatorId)
{
    DisplayNamesFixture f;
    f.loadAll();
    // Two different ways to lose a friend are tried together: a guard event for user 9 and a local
    // removal of user 7. The guard carries an empty chat id, so it can only be matched by user id.
    f.container.read(c2cGuardSnapshotProvider.notifier())->set(guardOf(9, QString(), QStringLiteral("terminated"), 3));
    f.container.read(locallyRemovedFriendsProvider.notifier())->markRemoved(7, 3);
    testsupport::drainEvents();
    const UserDisplayNames names = f.names();
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .userId = 9 }), QStringLiteral("昵称"));
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .creatorId = 90 }), QStringLiteral("昵称"));
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .userId = 7 }), QStringLiteral("昵称"));
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .creatorId = 70 }), QStringLiteral("昵称"));
    // By chat id the store's own answer stands.
    EXPECT_EQ(names.resolve(QStringLiteral("昵称"), { .imUserId = QStringLiteral("u_7") }), QStringLiteral("阿七"));
}

TEST(UserDisplayNamesProviderTest, SigningOutEmptiesTheLookupAtOnce)
{
    DisplayNamesFixture f;
    f.loadAll();
    // Makes sure there is something to lose, or the empty maps below would prove nothing.
    ASSERT_FALSE(f.names().byImUserId().isEmpty());
    f.container.read(sessionStoreProvider.notifier())->clear();
    // Read straight after clear, with no event loop run in between, so the old names must be gone
    // on the very next read.
    EXPECT_TRUE(f.names().byImUserId().isEmpty());
    EXPECT_TRUE(f.names().byUserId().isEmpty());
}

TEST(UserDisplayNameScopeTest, LoadsOncePerSessionStartAndFullyAgainOnReturnToTheForeground)
{
    DisplayNamesFixture f;
    auto *child = new QLabel;
    UserDisplayNameScope scope(child, f.container);
    EXPECT_TRUE(f.preferences->cursors.isEmpty()); // never inside the build that made it
    // The load starts from the event loop, so the test waits until the remark can be found by chat
    // id and by user id.
    testsupport::runUntil([&] {
        return scope.names().byImUserId().contains(QStringLiteral("u_7"))
            && scope.names().byUserId().contains(QStringLiteral("7"));
    });
    EXPECT_EQ(f.preferences->cursors.size(), 1);
    // The widget is only handed the fallback and the ids. The lookup itself comes from the scope
    // around it.
    EXPECT_EQ(UserDisplayNameContext::userName(child, QStringLiteral("昵称"), { .userId = 7 }), QStringLiteral("阿七"));

    // Loaded: the next session event asks the store, which has nothing to do.
    testsupport::runUntilIdle();
    EXPECT_EQ(f.preferences->cursors.size(), 1);

    // The number of friend fetches so far is not fixed, so only a rise is required, while the
    // preference fetches must be exactly 2.
    const int friendFetches = f.friends->fetches;
    Q_EMIT AppForeground::instance().resumed();
    testsupport::runUntil([&] { return f.preferences->cursors.size() == 2 && f.friends->fetches > friendFetches; });

    remarktest::switchAccount(f.container, QStringLiteral("2"));
    // Checked before the event loop runs: the old account's remarks disappear with the switch, not
    // when the new load answers.
    EXPECT_FALSE(scope.names().byImUserId().contains(QStringLiteral("u_7")));
    testsupport::runUntil([&] { return f.preferences->cursors.size() == 3; });
}

TEST(UserDisplayNameScopeTest, AViewWithoutAScopeGetsTheFallbackAndAFailedLoadIsIgnored)
{
    QLabel alone;
    EXPECT_EQ(
        UserDisplayNameContext::userName(&alone, QStringLiteral(" 原名 "), { .userId = 7 }), QStringLiteral(" 原名 "));

    DisplayNamesFixture f;
    // The return type must be spelled out. A body that only throws would be deduced as void, which
    // does not fit the std::function.
    f.preferences->page = [](int, const std::optional<QString> &) -> CursorPage<ConversationPreferenceSnapshot> {
        throw std::runtime_error("offline");
    };
    UserDisplayNameScope scope(new QLabel, f.container);
    // The cursor is recorded before the page throws, so the failed fetch counts too. Running until
    // idle then lets the failure work its way out before the check.
    testsupport::runUntil([&] { return f.preferences->cursors.size() == 1; });
    testsupport::runUntilIdle();
    EXPECT_TRUE(scope.names().byImUserId().isEmpty());
}

} // namespace

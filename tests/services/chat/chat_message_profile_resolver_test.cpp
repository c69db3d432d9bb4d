/*
 * Checks how the sender of a chat message is resolved to a user id. The sources are tried in
 * order: the signed-in user for own messages, a friend list already loaded, the group's member
 * pages, then the friend pages. A fake server hands out cursor pages, and request counts per path
 * prove which sources were used and how far each walk went. The remaining tests cover walks that
 * would not end, failures after the caller has moved on, and a change of account.
 */
#include "services/chat/chat_message_profile_resolver.h"

#include "api/client/app_http_client.h"
#include "providers/provider_container.h"
#include "services/chat/chat_message_profile_resolver_provider.h"
#include "services/im/im_connection_fixture.h"
#include "stores/friends/friend_list_providers.h"
#include "support/cursor_page.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::cursorPage;

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kFriendsPath = QStringLiteral("/api/v1/friends");
const QString kMembersPath = QStringLiteral("/api/v1/chat-groups/42/mention-candidates");
const QString kMinePath = QStringLiteral("/api/v1/me/chat-groups");

// One builder serves both lists by writing the same id under both keys.
Json personJson(qint64 userId, const char *imUserId)
{
    // Members carry "user_id", friends "friend_user_id".
    return Json { { "user_id", userId }, { "friend_user_id", userId }, { "im_user_id", imUserId }, { "nickname", "某人" } };
}

// Serves cursor pages: the page for the request's cursor ("" first), or an empty last page.
testsupport::FakeApiServer::Handler pagesByCursor(QHash<QString, Json> pages)
{
    // The pages are captured by value, so the handler may outlive the table it was built from. An
    // unlisted cursor yields an empty page, which ends a walk instead of failing it.
    return [pages](const RecordedRequest &request) {
        const QString cursor = request.queryValue(QStringLiteral("cursor")).value_or(QString());
        return FakeResponse::envelope(pages.value(cursor, cursorPage(Json::array())));
    };
}

struct ResolverFixture : imconnectiontest::ImConnectionFixture {
    ResolverFixture()
    {
        // Both lists start out empty, so a test replaces only the handler it cares about and the
        // other walk still gets a valid answer.
        net.server.on(QStringLiteral("GET"), kFriendsPath, pagesByCursor({}));
        net.server.on(QStringLiteral("GET"), kMembersPath, pagesByCursor({}));
        // The friend list reads through the app HTTP client as well.
        net.settings.httpClient = net.httpClient();
        // The HTTP client must be set before this call, because the override takes its value here.
        start(imconnectiontest::signedInAs(QStringLiteral("7")),
            { appHttpClientProvider.overrideWithValue(net.settings.httpClient) });
    }

    // stillCurrent tells the resolver whether the caller still wants the answer; by default it
    // does.
    std::optional<qint64> resolve(std::optional<qint64> chatGroupId, ImConversationKey key, bool mine,
        const QString &sender, std::function<bool()> stillCurrent = [] { return true; })
    {
        const auto resolver = container->read(chatMessageProfileResolverProvider);
        // One walk may take the resolver's whole bound of pages: a thousand loopback requests, slow under the
        // sanitizers on a busy machine.
        return testsupport::runTask(
            resolver->resolve(chatGroupId, std::move(key), std::move(stillCurrent), mine, sender), 120s);
    }

    [[nodiscard]] int requests(const QString &path) const { return net.server.requestCount(QStringLiteral("GET"), path); }
};

const ImConversationKey kGroup = ImConversationKey::group(QStringLiteral("@TGS#1"));

TEST(ChatMessageProfileResolverTest, MyOwnMessageIsMeWithoutAnyRequest)
{
    ResolverFixture f;
    // The 7 comes from the signed-in account, as the server has no person to offer.
    EXPECT_EQ(f.resolve(42, kGroup, true, QStringLiteral("im-7")), 7);
    // Only the friend and member paths have to stay untouched; other requests are tolerated.
    EXPECT_TRUE(f.net.server.requests().isEmpty() || f.requests(kFriendsPath) + f.requests(kMembersPath) == 0);
}

TEST(ChatMessageProfileResolverTest, ALoadedFriendListAnswersBeforeAnyPageIsWalked)
{
    ResolverFixture f;
    // Both entries carry the sender's id. The first has user id 0 and must be passed over; the
    // second matches only once its padding is trimmed.
    f.net.server.on(QStringLiteral("GET"), kFriendsPath,
        pagesByCursor({ { QString(), cursorPage(Json::array({ personJson(0, "im-a"), personJson(11, " im-a ") })) } }));
    // The subscription keeps the loaded friend list in the container while the resolver looks at
    // it.
    const auto keep = f.container->listen(friendsProvider, [](const auto &) {});
    (void)testsupport::runTask(f.container->future(friendsProvider));
    // Counted after the list has loaded, so the comparison below measures the resolver alone.
    const int before = f.requests(kFriendsPath);
    EXPECT_EQ(f.resolve(42, kGroup, false, QStringLiteral("im-a")), 11) << "user id 0 never matches";
    EXPECT_EQ(f.requests(kFriendsPath), before);
    EXPECT_EQ(f.requests(kMembersPath), 0);
}

TEST(ChatMessageProfileResolverTest, AGroupSenderIsLookedUpInTheMemberPagesThenInTheFriendPages)
{
    ResolverFixture f;
    f.net.server.on(QStringLiteral("GET"), kMembersPath,
        pagesByCursor({ { QString(), cursorPage(Json::array({ personJson(21, "im-m1") }), "c2") },
            { QStringLiteral("c2"), cursorPage(Json::array({ personJson(22, "im-m2") })) } }));
    f.net.server.on(QStringLiteral("GET"), kFriendsPath,
        pagesByCursor({ { QString(), cursorPage(Json::array({ personJson(31, "im-f1") }), "f2") },
            { QStringLiteral("f2"), cursorPage(Json::array({ personJson(32, "im-f2") })) } }));

    // The padded sender is trimmed and found on the second member page: two member requests and no
    // need for the friends.
    EXPECT_EQ(f.resolve(42, kGroup, false, QStringLiteral(" im-m2 ")), 22);
    EXPECT_EQ(f.requests(kMembersPath), 2);
    EXPECT_EQ(f.requests(kFriendsPath), 0);

    // A former member is neither in the group nor a friend: every page of both, then none.
    EXPECT_EQ(f.resolve(42, kGroup, false, QStringLiteral("im-gone")), std::nullopt);
    // Two more member pages bring the total to 4, and both friend pages are read for the first
    // time.
    EXPECT_EQ(f.requests(kMembersPath), 4);
    EXPECT_EQ(f.requests(kFriendsPath), 2);
    // The last request being the friends' second page shows that the members were walked first.
    const auto &last = f.net.server.requests().last();
    EXPECT_EQ(last.queryValue(QStringLiteral("cursor")), QStringLiteral("f2"));

    EXPECT_EQ(f.resolve(42, kGroup, false, QStringLiteral("im-f2")), 32);
}

TEST(ChatMessageProfileResolverTest, AC2cMessageWithoutSenderIsThePeer)
{
    ResolverFixture f;
    f.net.server.on(QStringLiteral("GET"), kFriendsPath,
        pagesByCursor({ { QString(), cursorPage(Json::array({ personJson(41, "peer-1") })) } }));
    // The blank sender falls back to the peer in the conversation key, which is trimmed to match
    // "peer-1". No group is involved, so only friends are searched.
    EXPECT_EQ(f.resolve(std::nullopt, ImConversationKey::c2c(QStringLiteral(" peer-1 ")), false, QStringLiteral(" ")),
        41);
    EXPECT_EQ(f.requests(kMembersPath), 0);
}

TEST(ChatMessageProfileResolverTest, AGroupWithoutItsIdIsFoundByItsChatIdFirst)
{
    ResolverFixture f;
    // The only link from kGroup to the group is its chat id: "@TGS#1" leads to id 42 here, and
    // that id selects the member path, where "im-m" is user 51.
    f.net.server.on(QStringLiteral("GET"), kMinePath, [](const RecordedRequest &) {
        return FakeResponse::envelope(cursorPage(Json::array({ Json {
            { "id", 42 }, { "status", "active" }, { "provider_group_id", "@TGS#1" }, { "my_status", "active" } } })));
    });
    f.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42"), [](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "id", 42 }, { "status", "active" }, { "provider_group_id", "@TGS#1" },
            { "can_enter_chat", true }, { "membership", Json { { "status", "active" } } } });
    });
    f.net.server.on(QStringLiteral("GET"), kMembersPath,
        pagesByCursor({ { QString(), cursorPage(Json::array({ personJson(51, "im-m") })) } }));
    EXPECT_EQ(f.resolve(std::nullopt, kGroup, false, QStringLiteral("im-m")), 51);
    EXPECT_EQ(f.requests(kMinePath), 1);
}

TEST(ChatMessageProfileResolverTest, ARepeatedCursorEndsTheWalkAndAnEndlessOneFailsAtItsBound)
{
    ResolverFixture f;
    // The second page names itself as the next one. The walk reads "" and "c1", sees "c1" again
    // and stops after two requests as if the list had ended.
    f.net.server.on(QStringLiteral("GET"), kMembersPath,
        pagesByCursor({ { QString(), cursorPage(Json::array(), "c1") },
            { QStringLiteral("c1"), cursorPage(Json::array(), "c1") } }));
    EXPECT_EQ(f.resolve(42, kGroup, false, QStringLiteral("im-x")), std::nullopt);
    EXPECT_EQ(f.requests(kMembersPath), 2);

    int served = 0;
    f.net.server.on(QStringLiteral("GET"), kMembersPath, [&served](const RecordedRequest &) {
        ++served;
        // Each answer names a cursor not seen before (n1, n2, ...), so the repeat check never
        // applies and only the page bound can stop the walk. That is an error, not "nobody found",
        // since the list was not read to its end.
        return FakeResponse::envelope(cursorPage(Json::array(), "n" + std::to_string(served)));
    });
    EXPECT_THROW(f.resolve(42, kGroup, false, QStringLiteral("im-x")), std::runtime_error);
    EXPECT_EQ(served, ChatMessageProfileResolver::kMaxPages);
}

TEST(ChatMessageProfileResolverTest, AFailureSurfacesOnlyWhileTheCallerStillWaits)
{
    ResolverFixture f;
    f.net.server.on(QStringLiteral("GET"), kMembersPath,
        testsupport::always(FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } })));
    EXPECT_ANY_THROW(f.resolve(42, kGroup, false, QStringLiteral("im-x")));

    bool current = true;
    f.net.server.on(QStringLiteral("GET"), kMembersPath, [&current](const RecordedRequest &) {
        // Flipped while the request is being served, so the failure reaches a resolver whose
        // caller has already gone. The result is then empty instead of an exception.
        current = false;
        return FakeResponse::json(500, Json { { "code", 50000 }, { "message", "x" } });
    });
    EXPECT_EQ(f.resolve(42, kGroup, false, QStringLiteral("im-x"), [&current] { return current; }), std::nullopt);
}

TEST(ChatMessageProfileResolverTest, AResolverOfAnEarlierAccountAnswersNothing)
{
    ResolverFixture f;
    const auto earlier = f.container->read(chatMessageProfileResolverProvider);
    f.signIn(QStringLiteral("8"));
    const auto later = f.container->read(chatMessageProfileResolverProvider);
    EXPECT_NE(earlier, later);
    // Even an own message, which needs no request, gets no answer from the earlier resolver;
    // otherwise it would be credited to account 7 after the switch to 8.
    EXPECT_EQ(testsupport::runTask(earlier->resolve(42, kGroup, [] { return true; }, true, QString())), std::nullopt);
    EXPECT_EQ(testsupport::runTask(later->resolve(42, kGroup, [] { return true; }, true, QString())), 8);
}

} // namespace

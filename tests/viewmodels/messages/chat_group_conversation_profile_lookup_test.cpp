/*
 * Runs the conversation profile lookup in a ProviderContainer against a fake HTTP server and a
 * fake clock, and checks where a group's summary comes from and how often each source is asked.
 * Both sources share one path: a request with provider_group_id is a direct lookup, one without it
 * asks for the profile map, and the fixture counts them apart. A test sets the answers, builds the
 * container with make() and then subscribes. Between attempts the lookup waits on a timer, so a
 * test has to advance the clock to bring the next one.
 */
#include "viewmodels/messages/chat_group_conversation_profile_lookup.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "platform/session/auth_token_snapshot.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "providers/provider_subscription.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kLookupMinePath = QStringLiteral("/api/v1/me/chat-groups");

// An empty avatar makes a group that is found but still lacks its picture. The id is 5 in each
// summary, so a test picks its group by provider_group_id.
Json lookupSummary(const char *providerGroupId, const char *avatar, const char *myStatus = "active")
{
    return Json { { "id", 5 }, { "provider_group_id", providerGroupId }, { "group_status", "active" },
        { "my_status", myStatus }, { "avatar_url", avatar } };
}

// The profile map answers `mapItems`; a direct lookup (by chat group id) answers `direct(n)` for its n-th request.
struct LookupFixture : testsupport::NetworkClientFixture {
    // Empty unless a test fills it, so by default the map knows no group and the lookup has to go
    // on to direct requests.
    Json mapItems = Json::array();
    std::function<FakeResponse(int)> direct = [](int) {
        return FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false } });
    };
    int mapRequests = 0;
    int directRequests = 0;
    int refetchDelayMs = 0; // every map request after the first
    // Destroyed after the destructor's body has run but before the inherited server and clock,
    // which the overrides in make() refer to.
    std::unique_ptr<ProviderContainer> container;

    LookupFixture()
    {
        server.on(QStringLiteral("GET"), kLookupMinePath, [this](const RecordedRequest &request) {
            // The query parameter's presence alone separates the two sources. The counter is
            // raised before the call, so the first direct request sees n = 1.
            if (request.queryValue(QStringLiteral("provider_group_id")))
                return direct(++directRequests);
            FakeResponse response = FakeResponse::envelope(Json { { "items", mapItems }, { "has_more", false } });
            if (++mapRequests > 1)
                response.withDelay(refetchDelayMs);
            return response;
        });
    }

    // Has to run before lookup(), which dereferences the container. The clock override puts the
    // lookup's pauses under the test's control.
    ProviderContainer &make()
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(client()),
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            groupProfileLookupClockProvider.overrideWithValue(&clock) });
        return *container;
    }

    // The subscription is held until runTask returns, so the provider has a listener for as long
    // as its future is awaited.
    std::optional<ChatGroupSummary> lookup(const QString &id)
    {
        const ProviderSubscription kept
            = container->listen(chatGroupConversationProfileLookupProvider(id), [](const auto &) {});
        return testsupport::runTask(container->future(chatGroupConversationProfileLookupProvider(id)));
    }

    // Requests end in the destructor's body, while the container and the counters that the handler
    // reaches through `this` still exist.
    ~LookupFixture() { endRequests(); }
};

TEST(ChatGroupConversationProfileLookupTest, AvatarsComeFromAnUrlOrMembers)
{
    EXPECT_FALSE(hasChatGroupConversationAvatar(std::nullopt));
    ChatGroupSummary summary;
    // A URL of nothing but spaces counts as no picture. One member is then enough, even a default
    // one, with the URL still blank.
    summary.avatarUrl = QStringLiteral("  ");
    EXPECT_FALSE(hasChatGroupConversationAvatar(summary));
    summary.avatarMembers.append(ChatGroupAvatarMember {});
    EXPECT_TRUE(hasChatGroupConversationAvatar(summary));
}

TEST(ChatGroupConversationProfileLookupTest, TheProfileMapAnswersWithoutADirectRequest)
{
    LookupFixture f;
    f.mapItems = Json::array({ lookupSummary("g1", "https://a/g1.png") });
    f.make();
    // The spaces around the id must not matter: " g1 " finds the map's entry for "g1".
    const std::optional<ChatGroupSummary> found = f.lookup(QStringLiteral(" g1 "));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->avatarUrl, QStringLiteral("https://a/g1.png"));
    EXPECT_EQ(f.directRequests, 0);
}

TEST(ChatGroupConversationProfileLookupTest, APictureThatArrivesLateIsFoundOnTheThirdAttempt)
{
    LookupFixture f;
    // Requests 1 and 2 find the group without a picture, the third brings one. The pauses between
    // them are 1 s and 2 s.
    f.direct = [](int n) {
        return FakeResponse::envelope(
            Json { { "items", Json::array({ lookupSummary("g1", n >= 3 ? "https://a/new.png" : "") }) } });
    };
    f.make();
    const ProviderSubscription kept
        = f.container->listen(chatGroupConversationProfileLookupProvider(QStringLiteral("g1")), [](const auto &) {});
    // The completer collects the answer in the background, which leaves the test free to step the
    // clock while the lookup is still waiting.
    Completer<std::optional<ChatGroupSummary>> result;
    result.completeFrom(f.container->future(chatGroupConversationProfileLookupProvider(QStringLiteral("g1"))));
    testsupport::runUntil([&] { return f.directRequests == 1 && f.mapRequests == 2; });
    // The pause starts once the answer has reached the lookup, some time after the server saw the request.
    testsupport::runUntil([&] { return f.clock.pendingTimerCount() == 1; });
    f.clock.advance(1s);
    testsupport::runUntil([&] { return f.directRequests == 2; });
    // A pending timer shows that the second pause has begun. Advancing sooner would move the clock
    // before the timer exists, and the third request would not come when expected.
    testsupport::runUntil([&] { return f.clock.pendingTimerCount() == 1; });
    EXPECT_EQ(f.mapRequests, 2); // the map is refetched once per lookup
    f.clock.advance(2s);
    const std::optional<ChatGroupSummary> found = testsupport::runTask(result.future());
    ASSERT_TRUE(found);
    EXPECT_EQ(f.directRequests, 3);
}

TEST(ChatGroupConversationProfileLookupTest, EndsWithNothingForOtherStatusesAndAuthorizationFailures)
{
    {
        // The group is found and has a picture, but my_status is "pending": the lookup gives
        // nothing and does not try again.
        LookupFixture f;
        f.direct = [](int) {
            return FakeResponse::envelope(
                Json { { "items", Json::array({ lookupSummary("g1", "https://a/p.png", "pending") }) } });
        };
        f.make();
        EXPECT_FALSE(f.lookup(QStringLiteral("g1")));
        EXPECT_EQ(f.directRequests, 1);
    }
    {
        // A 401 ends the lookup after one request instead of starting the pauses.
        LookupFixture f;
        f.direct = [](int) {
            return FakeResponse::json(401, Json { { "code", 40100 }, { "message", "no" }, { "data", nullptr } });
        };
        f.make();
        EXPECT_FALSE(f.lookup(QStringLiteral("g1")));
        EXPECT_EQ(f.directRequests, 1);
    }
    {
        // An id that is blank once trimmed sends no direct request at all.
        LookupFixture f;
        f.make();
        EXPECT_FALSE(f.lookup(QStringLiteral("  ")));
        EXPECT_EQ(f.directRequests, 0);
    }
}

TEST(ChatGroupConversationProfileLookupTest, DisposalDuringAPauseEndsTheLookup)
{
    LookupFixture f;
    f.make();
    {
        // This is the provider's one listener, and leaving the block drops it after the second
        // attempt. The default direct answer holds no items, which keeps the lookup retrying until
        // then.
        const ProviderSubscription kept = f.container->listen(
            chatGroupConversationProfileLookupProvider(QStringLiteral("g1")), [](const auto &) {});
        testsupport::runUntil([&] { return f.directRequests == 1; });
        testsupport::runUntil([&] { return f.clock.pendingTimerCount() == 1; });
        f.clock.advance(1s);
        testsupport::runUntil([&] { return f.directRequests == 2; });
        testsupport::runUntilSettled();
    }
    testsupport::runUntilSettled();
    // Five seconds outlast the 2 s pause that would come before a third attempt, so a lookup still
    // alive would show up as a third request.
    f.clock.advance(5s);
    testsupport::runUntilSettled();
    EXPECT_EQ(f.directRequests, 2);
}

TEST(ChatGroupConversationProfileLookupTest, RowsLookingUpTogetherShareOneRefetch)
{
    LookupFixture f;
    f.direct = [](int) { return FakeResponse::envelope(Json { { "items", Json::array({ lookupSummary("g1", "") }) } }); };
    f.refetchDelayMs = 400; // still running when the last row asks for it
    f.make();
    std::vector<ProviderSubscription> rows;
    for (int i = 0; i < 10; ++i) {
        // "g1 " followed by i spaces gives ten different provider arguments, hence ten separate
        // lookups, all for the same group once trimmed.
        rows.push_back(f.container->listen(
            chatGroupConversationProfileLookupProvider(QStringLiteral("g1 ") + QString(i, QLatin1Char(' '))),
            [](const auto &) {}));
    }
    testsupport::runUntil([&] { return f.directRequests == 10; });
    testsupport::runUntilSettled();
    // Ten direct requests, yet two for the map: its first load and one refetch that the rows
    // share.
    EXPECT_EQ(f.mapRequests, 2);
}

} // namespace

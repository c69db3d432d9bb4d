/*
 * Drives a friend repository against a fake server and checks both directions: the query, body and
 * headers it sends, and the objects it makes from the answers. SetUp builds the repository anew
 * for each test with an in-memory cache, no access token and a fixed session. A test registers the
 * answer for a path first, then runs the call, then reads the recorded requests in the order they
 * were sent.
 */
#include "api/client/network_client_fixture.h"
#include "api/im/friend_candidate.h"
#include "api/im/friend_request_summary.h"
#include "api/im/network_friend_repository.h"
#include "api/im/shared_preferences_friend_list_cache_store.h"
#include "models/common/cursor_page.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::runTask;

// Recommendations and decisions on a received request, as the add friend page sends them.
class FriendRecommendationRequestsTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture f;
    // Held through the base type, so the tests call the repository by its interface, including the
    // default arguments declared there.
    std::unique_ptr<FriendRepository> friends;

    void SetUp() override
    {
        FriendRepositoryDependencies deps;
        deps.client = f.client();
        deps.httpClient = f.settings.httpClient;
        deps.cache = std::make_shared<SharedPreferencesFriendListCacheStore>(
            std::make_shared<InMemoryPreferencesStore>(), f.clock);
        // Supplies no token, so the tests here run without one.
        deps.accessToken = []() -> std::optional<QString> { return std::nullopt; };
        // Returns the same identity on each call, so the session does not change while a request
        // is under way.
        deps.scope = [] { return std::optional(SessionIdentity { 1, QStringLiteral("42") }); };
        deps.cancelToken = CancelToken::create();
        friends = std::make_unique<NetworkFriendRepository>(std::move(deps));
    }
};

TEST_F(FriendRecommendationRequestsTest, RecommendationsAskForTwentyAndNameACursorOnlyForLaterPages)
{
    // The id comes as text and is_friend as the number 1. They must decode to the integer 8 and
    // the relationship state "friend", though the answer names no state itself.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friend_recommendations"),
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "id", "8" }, { "is_friend", 1 },
                                              { "recommendation_label", "2 位共同好友" } } }) },
            { "next_cursor", "c2" }, { "has_more", true } }));
    const CursorPage<FriendCandidate> first = runTask(friends->fetchFriendRecommendations());
    // An ASSERT, because the lines below index the first item and must not run on an empty list.
    ASSERT_EQ(first.items.size(), 1);
    EXPECT_EQ(first.items[0].id, 8);
    EXPECT_EQ(first.items[0].relationshipState, QStringLiteral("friend"));
    EXPECT_EQ(first.items[0].recommendationLabel, QStringLiteral("2 位共同好友"));
    EXPECT_EQ(first.nextCursor, QStringLiteral("c2"));
    (void)runTask(friends->fetchFriendRecommendations(QStringLiteral(" c2 ")));
    (void)runTask(friends->fetchFriendRecommendations(QStringLiteral("  ")));
    // The three calls are compared in sending order. " c2 " is trimmed to c2, and a cursor of
    // spaces is left out altogether, giving the same query as the first page.
    ASSERT_EQ(f.server.requests().size(), 3);
    EXPECT_EQ(f.server.requests()[0].rawQuery, QStringLiteral("limit=20"));
    EXPECT_EQ(f.server.requests()[1].rawQuery, QStringLiteral("cursor=c2&limit=20"));
    EXPECT_EQ(f.server.requests()[2].rawQuery, QStringLiteral("limit=20"));
}

TEST_F(FriendRecommendationRequestsTest, ADecisionPostsItsWordAndKeyAndReturnsTheDecidedRequest)
{
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests/31/decisions"),
        FakeResponse::envelope(Json { { "id", 31 }, { "requester_user_id", 8 }, { "status", "accepted" } }));
    // The request id goes into the path, the decision word into the body and the last argument
    // into the Idempotency-Key header.
    const FriendRequestSummary decided
        = runTask(friends->decideFriendRequest(31, QStringLiteral("accept"), QStringLiteral("decide-key")));
    EXPECT_EQ(decided.id, 31);
    // The status is taken from the answer: "accept" was sent, "accepted" comes back.
    EXPECT_EQ(decided.status, QStringLiteral("accepted"));
    ASSERT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(f.server.requests()[0].body, QByteArray(R"({"decision":"accept"})"));
    EXPECT_EQ(f.server.requests()[0].header("Idempotency-Key"), QByteArray("decide-key"));

    // An answer without its object is the client's invalid-response failure, not a blank request.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/friend_requests/32/decisions"),
        FakeResponse::envelope(nullptr));
    EXPECT_ANY_THROW(runTask(friends->decideFriendRequest(32, QStringLiteral("accept"), QStringLiteral("k"))));
}

} // namespace

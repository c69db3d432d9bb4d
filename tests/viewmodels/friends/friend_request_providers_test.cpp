/*
 * Checks how the friend request lists load, reload and refresh the message center summary. SetUp
 * registers the routes, signs in as user 42 and loads the summary once; the tests then subscribe
 * to list providers and follow the traffic the server recorded. A list lives as long as something
 * listens to it, so the scope of a subscription decides when its load is dropped. The served
 * counter gives answers rising ids, which tells a reloaded list from an old one.
 */
#include "viewmodels/friends/friend_request_providers.h"

#include "api/client/app_http_client.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runUntil;

const QString kRequestListPath = QStringLiteral("/api/v1/friend_requests");
const QString kRequestListSummaryPath = QStringLiteral("/api/v1/message-center/summary");

// The request lists over the real friend repository and summary controller, against the loopback API. Each
// answer's one request carries the number of the answer as its id and the direction asked as its status.
class FriendRequestProvidersTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
    // While true the list route never answers, which leaves a load in flight; the request is still
    // recorded and still raises served.
    bool holdAnswers = false;
    int served = 0;

    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), kRequestListSummaryPath,
            FakeResponse::envelope(Json { { "incoming_friend_request_count", 1 } }));
        net.server.on(QStringLiteral("GET"), kRequestListPath, [this](const RecordedRequest &request) {
            ++served;
            const std::string direction
                = request.queryValue(QStringLiteral("direction")).value_or(QString()).toStdString();
            FakeResponse answer = FakeResponse::envelope(
                Json { { "items", Json::array({ Json { { "id", served }, { "status", direction } } }) },
                    { "has_more", false } });
            return holdAnswers ? FakeResponse::never() : answer;
        });
        std::shared_ptr<NetworkClient> client = net.client();
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(client),
            appHttpClientProvider.overrideWithValue(net.settings.httpClient),
            sessionDiagnosticsClearProvider.overrideWithValue([] {}),
        });
        signIn(QStringLiteral("42"));
        // The summary loaded once, so that every later request is a refresh.
        const ProviderSubscription summary = container->listen(messageCenterSummaryProvider, [](const auto &) {});
        runUntil([this] { return container->read(visibleMessageCenterSummaryProvider).has_value(); });
    }

    // The token is built from the user id, so going from 42 to 43 changes both the token and the
    // user.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("token-") + userId, QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = userId });
    }

    [[nodiscard]] int summaryRequests() const
    {
        return net.server.requestCount(QStringLiteral("GET"), kRequestListSummaryPath);
    }
    // Raw queries of the list requests in the order recorded, which may vary when several lists
    // load at once.
    [[nodiscard]] QStringList requestQueries() const
    {
        QStringList queries;
        for (const RecordedRequest &request : net.server.requests())
            if (request.path == kRequestListPath)
                queries << request.rawQuery;
        return queries;
    }
    // A reload can still carry the previous value, so having a value is not enough to call a list
    // loaded.
    [[nodiscard]] static bool loaded(const AsyncValue<CursorPage<FriendRequestSummary>> &value)
    {
        return value.hasValue() && !value.isLoading();
    }
};

TEST_F(FriendRequestProvidersTest, EachListReadsItsFirstPageAndReloadsForAnotherAccount)
{
    // The key holds the cursor and the direction, which come out as cursor=9 and
    // direction=outgoing in the query.
    const auto pageAfterNine
        = friendRequestPageProvider(FriendRequestPageKey { QStringLiteral("9"), QStringLiteral("outgoing") });
    const ProviderSubscription incoming = container->listen(incomingFriendRequestsProvider, [](const auto &) {});
    const ProviderSubscription outgoing = container->listen(outgoingFriendRequestsProvider, [](const auto &) {});
    const ProviderSubscription later = container->listen(pageAfterNine, [](const auto &) {});
    // The id of the one request shown, 0 while loading.
    const auto shown = [this](const auto &provider) -> qint64 {
        const AsyncValue<CursorPage<FriendRequestSummary>> value = container->read(provider);
        return loaded(value) ? value.value().items.value(0).id : 0;
    };
    // The first three loads get the ids 1 to 3 in some order and the next three 4 to 6, so above 0
    // means loaded and above 3 means reloaded.
    const auto allShown = [&](qint64 above) {
        return shown(incomingFriendRequestsProvider) > above && shown(outgoingFriendRequestsProvider) > above
            && shown(pageAfterNine) > above;
    };
    runUntil([&] { return allShown(0); });
    QStringList queries = requestQueries();
    // Sorted because the three requests may arrive in any order; the cursor query then precedes
    // the plain outgoing one, as c sorts before l.
    queries.sort();
    EXPECT_EQ(queries,
        (QStringList { QStringLiteral("direction=incoming&limit=50"),
            QStringLiteral("direction=outgoing&cursor=9&limit=50"), QStringLiteral("direction=outgoing&limit=50") }));
    EXPECT_EQ(
        container->read(incomingFriendRequestsProvider).value().items.value(0).status, QStringLiteral("incoming"));
    EXPECT_EQ(container->read(pageAfterNine).value().items.value(0).status, QStringLiteral("outgoing"));

    // Another account: every list reads again and shows only the new answers.
    signIn(QStringLiteral("43"));
    runUntil([&] { return allShown(3); });
    // Three reads for each account, so the switch makes a list read again once.
    EXPECT_EQ(requestQueries().size(), 6);
}

TEST_F(FriendRequestProvidersTest, OnlyACompletedIncomingLoadRefreshesTheSummary)
{
    // The one request made by SetUp, from which the counts below go up.
    ASSERT_EQ(summaryRequests(), 1);
    {
        // The inner scope ends the subscription, which lets the list be disposed once it has
        // loaded.
        const ProviderSubscription outgoing = container->listen(outgoingFriendRequestsProvider, [](const auto &) {});
        runUntil([this] { return loaded(container->read(outgoingFriendRequestsProvider)); });
    }
    {
        const ProviderSubscription incoming = container->listen(incomingFriendRequestsProvider, [](const auto &) {});
        // The count reaches 2 through the incoming load; the outgoing load before it is expected
        // to add nothing.
        runUntil([this] { return summaryRequests() == 2; });
    }

    // Dropped while its answer is on the way: the build is disposed and its token cancelled, so nothing refreshes.
    runUntil([this] { return !container->exists(incomingFriendRequestsProvider); });
    holdAnswers = true;
    {
        const ProviderSubscription incoming = container->listen(incomingFriendRequestsProvider, [](const auto &) {});
        // The third list request, after one outgoing and one incoming, shows that the held load
        // has reached the server before its subscription ends.
        runUntil([this] { return requestQueries().size() == 3; });
    }
    runUntil([this] { return !container->exists(incomingFriendRequestsProvider); });
    holdAnswers = false;
    // A fresh load that does complete. It brings the summary count to 3 and the list count to 4,
    // so the dropped load added a list request but no refresh.
    const ProviderSubscription incoming = container->listen(incomingFriendRequestsProvider, [](const auto &) {});
    runUntil([this] { return loaded(container->read(incomingFriendRequestsProvider)); });
    runUntil([this] { return summaryRequests() == 3; });
    EXPECT_EQ(requestQueries().size(), 4);
}

} // namespace

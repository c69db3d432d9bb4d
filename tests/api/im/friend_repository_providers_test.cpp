/*
 * Checks that raising the session termination barrier cancels a friend list request already in
 * flight, and that the repository obtained earlier refuses further calls. A provider container is
 * built with its tokens, network client and HTTP client overridden, and the repository is read
 * from it once. The same pointer is then used before and after the barrier goes up. The fake
 * server never answers, so the first call has no reply to finish on.
 */
#include "api/im/friend_repository_providers.h"

#include "api/client/api_exception.h"
#include "api/client/app_http_client.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_summary.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

TEST(FriendRepositoryProvidersTest, ASignOutStartingMidRequestEndsItAndLaterCallsAreRefused)
{
    testsupport::NetworkClientFixture net;
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"), FakeResponse::never());
    const std::shared_ptr<NetworkClient> client = net.client();
    ProviderContainer container(
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(client),
            appHttpClientProvider.overrideWithValue(net.settings.httpClient) });
    const std::shared_ptr<FriendRepository> repository = container.read(friendRepositoryProvider);

    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<CursorPage<FriendSummary>>>();
    auto driver = testsupport::runtask::drive<CursorPage<FriendSummary>>(repository->fetchFriends(), outcome);
    // The barrier must go up only after the server has seen the request, or the test would cover a
    // call refused before sending instead.
    testsupport::runUntil([&net] { return net.server.requests().size() == 1; });
    container.read(sessionTerminationBarrierProvider.notifier())->raise();
    testsupport::runUntil([&outcome] { return outcome->done; });
    try {
        std::rethrow_exception(outcome->error);
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
    }

    try {
        (void)testsupport::runTask(repository->fetchFriends());
        ADD_FAILURE() << "a replaced repository still fetched";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束或切换，已停止好友查询"));
    }
    // Still the one request from before the barrier: the second call was refused without reaching
    // the server.
    EXPECT_EQ(net.server.requests().size(), 1);
    testsupport::drainEvents();
}

} // namespace

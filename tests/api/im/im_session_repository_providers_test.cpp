/*
 * Checks that a change of user replaces the chat session repository and ends the fetch still
 * running on the old one. The container is listened to, so the latest repository is always in a
 * local variable, while a second pointer keeps the old one for comparison. The fetch is started on
 * the old repository, the session store is switched to another user, and the fetch must then fail
 * as cancelled.
 */
#include "api/im/im_session_repository_providers.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/im/im_session_repository.h"
#include "models/im/im_session.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using testsupport::FakeResponse;

TEST(ImSessionRepositoryProvidersTest, ASessionChangeDisposesTheRepositoryAndItsWaitingFetch)
{
    testsupport::NetworkClientFixture net;
    // A provisioning reply leads to a wait and another request instead of a ticket, so the fetch
    // is still unfinished when the session changes.
    Json provisioning { { "account_status", "provisioning" }, { "retry_after_seconds", 5 } };
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/im/session"), FakeResponse::envelope(provisioning));
    auto container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
        networkClientProvider.overrideWithValue(net.client()) });
    // Listened, as the connection controller does, so that the identity change rebuilds it at once.
    std::shared_ptr<ImSessionRepository> current;
    // The last argument delivers the present value at once; without it current would still be null
    // at the assertion below.
    const ProviderSubscription subscription = container->listen(
        imSessionRepositoryProvider, [&current](const auto &, const auto &next) { current = next; }, true);
    const std::shared_ptr<ImSessionRepository> first = current;
    ASSERT_TRUE(first);

    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<ImSession>>();
    auto driver = testsupport::runtask::drive<ImSession>(first->createSession(false), outcome);
    testsupport::runUntil([&net] { return net.server.requests().size() == 1; });

    // The user id goes from "1" to "2", which is the identity change that makes the container
    // build a new repository.
    container->read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("2") });
    testsupport::runUntil([&outcome] { return outcome->done; });
    ASSERT_TRUE(outcome->error);
    try {
        std::rethrow_exception(outcome->error);
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
        EXPECT_EQ(error.message(), QStringLiteral("聊天登录会话已变更"));
    }
    EXPECT_NE(current, first);
    // Reading the provider gives the same object the listener received, so the change led to one
    // shared replacement.
    EXPECT_EQ(container->read(imSessionRepositoryProvider), current);
    container.reset();
    testsupport::drainEvents();
}

} // namespace

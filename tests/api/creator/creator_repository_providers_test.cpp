/*
 * Checks that a creator repository belongs to the session in which it was read from the container.
 * After an account switch, a sign-out or a raised termination barrier, its reads end in a
 * cancelled ApiException, even if the request was already under way. The tests change the session
 * through the container's notifiers and use the fake server's request count to tell a read that
 * was refused from one that was sent.
 */
#include "api/creator/creator_repository_providers.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/creator/creator_detail.h"
#include "api/creator/creator_repository.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;

namespace {

class CreatorRepositoryProvidersTest : public testing::Test {
protected:
    // Runs a read and expects the error of an ended session, with its type and its message. It
    // does not look at the server, so tests that care whether something was sent check the request
    // count themselves.
    void expectSessionEnded(const std::shared_ptr<CreatorRepository> &repository)
    {
        try {
            (void)testsupport::runTask(repository->fetchCreator(15));
            ADD_FAILURE() << "a repository of an ended session still read";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
            EXPECT_EQ(error.message(), QStringLiteral("登录会话已结束"));
        }
    }

    // Declared before the container, whose initialiser takes the client from it.
    testsupport::NetworkClientFixture net;
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"),
                                        QStringLiteral("7") }),
        networkClientProvider.overrideWithValue(net.client()) } };
};

// Reading once before the switch proves that the repository worked, so the later refusal comes
// from the new session.
TEST_F(CreatorRepositoryProvidersTest, AnAccountSwitchRetiresTheRepositoryHeldEarlier)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/15"), FakeResponse::envelope({ { "id", 15 }, { "comment_presentation", "v2" } }));
    const std::shared_ptr<CreatorRepository> first = container.read(creatorRepositoryProvider);
    EXPECT_EQ(testsupport::runTask(first->fetchCreator(15)).summary.id, 15);

    // Replaces user 7 with user 8 without a sign-out in between, and persist is off.
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("8") });
    expectSessionEnded(first);
    // The count is still that of the first read, so the old repository refused before sending.
    EXPECT_EQ(net.server.requests().size(), 1);
    const std::shared_ptr<CreatorRepository> second = container.read(creatorRepositoryProvider);
    // The provider gives a new instance for the new account, and this one can read again.
    EXPECT_NE(second, first);
    EXPECT_EQ(testsupport::runTask(second->fetchCreator(15)).summary.id, 15);
}

TEST_F(CreatorRepositoryProvidersTest, ARaisedBarrierOrASignOutRefusesReads)
{
    const std::shared_ptr<CreatorRepository> signedIn = container.read(creatorRepositoryProvider);
    container.read(sessionTerminationBarrierProvider.notifier())->raise();
    expectSessionEnded(signedIn);
    // A repository read from the container while the barrier is up is refused as well, so getting
    // a new one does not get past it.
    expectSessionEnded(container.read(creatorRepositoryProvider));
    // The barrier goes down before the sign-out, so the next refusal is due to the missing session
    // alone.
    container.read(sessionTerminationBarrierProvider.notifier())->lower();
    container.read(sessionStoreProvider.notifier())->clear();
    expectSessionEnded(container.read(creatorRepositoryProvider));
    EXPECT_TRUE(net.server.requests().isEmpty());
}

TEST_F(CreatorRepositoryProvidersTest, AReadInFlightWhenTheSessionChangesFailsAsCancelled)
{
    // The server never answers, so only the change of session can bring this read to an end.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/15"), FakeResponse::never());
    const std::shared_ptr<CreatorRepository> repository = container.read(creatorRepositoryProvider);
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<CreatorDetail>>();
    auto driver = testsupport::runtask::drive<CreatorDetail>(repository->fetchCreator(15), outcome);
    // Waits until the request has been sent; otherwise the sign-out could refuse the read before
    // it started.
    testsupport::runUntil([this] { return net.server.requests().size() == 1; });
    container.read(sessionStoreProvider.notifier())->clear();
    // Returns once the driver has stored the outcome, whose error is then thrown again to check
    // its type.
    testsupport::runUntil([&outcome] { return outcome->done; });
    try {
        std::rethrow_exception(outcome->error);
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::cancelled);
    }
    // Runs events left over from the cancelled read before the fixture is torn down.
    testsupport::drainEvents();
}

} // namespace

/*
 * Checks that an answer fetched for one account never shows up under another. Fetches are held on
 * gates, so a test decides when and in which order answers arrive. start() builds a container with
 * a restored session, reading a notifier begins a fetch recorded in gFetches, signIn() or
 * store->clear() changes the identity, and open() lets an answer through. Replacement loads start
 * from queued events, so drainEvents() has to run between an identity change and the checks on it.
 * The gates are in one global, emptied around each test, because the provider factories have no
 * access to the fixture.
 */
#include "stores/auth/auto_dispose_session_isolated_async_notifier.h"
#include "stores/auth/session_isolated_async_notifier.h"

#include "platform/session/session_providers.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"

#include "../../providers/test_gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using testsupport::drainEvents;
using testsupport::runTask;

namespace {

// Every fetch waits on its own gate, remembered with the identity it started under.
struct Fetches {
    struct Fetch {
        std::shared_ptr<TestGate<QString>> gate;
        SessionIdentity identity;
    };
    std::vector<Fetch> started;

    // A plain function, not a coroutine: the fetch is recorded within the call, before anything
    // waits. Index n in started is therefore the n-th fetch begun, and the vector keeps its gate
    // alive until a test answers it.
    QCoro::Task<QString> next(SessionIdentity identity)
    {
        auto gate = std::make_shared<TestGate<QString>>();
        started.push_back({ gate, identity });
        return gate->wait();
    }
};

Fetches gFetches;

class KeptHolder final : public SessionIsolatedAsyncNotifier<QString> {
protected:
    // The identity is read when the fetch begins, so a reload after a switch is recorded under the
    // new user.
    QCoro::Task<QString> fetchForSession() override { return gFetches.next(currentSessionIdentity()); }
};

class DisposableHolder final : public AutoDisposeSessionIsolatedAsyncNotifier<QString> {
protected:
    QCoro::Task<QString> fetchForSession() override { return gFetches.next(currentSessionIdentity()); }
};

const NotifierProvider<KeptHolder> keptProvider(
    "keptProvider", [](Ref &ref) { return makeSessionIsolated<KeptHolder>(ref); });
const auto disposableProvider = NotifierProvider<DisposableHolder>::autoDispose(
    "disposableProvider", [](Ref &ref) { return makeSessionIsolated<DisposableHolder>(ref); });

class SessionIsolatedNotifierTest : public testing::Test {
protected:
    void SetUp() override { gFetches = {}; }
    // The order matters: the container goes first, queued events then run while the gates still
    // exist, and the gates are dropped last, when no fetch should be waiting on them.
    void TearDown() override
    {
        container.reset();
        drainEvents();
        gFetches = {};
    }

    // Without a user id the override holds an empty optional, which means that no session was
    // restored.
    void start(std::optional<QString> userId)
    {
        std::optional<AuthTokenSnapshot> initial;
        if (userId)
            initial = AuthTokenSnapshot { QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), userId };
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride> { initialAuthTokensProvider.overrideWithValue(initial) });
        store = container->read(sessionStoreProvider.notifier());
    }

    // The refresh token follows from the access token, "r-a2" by default, so a call with another
    // access token changes both.
    void signIn(const QString &userId, const QString &access = QStringLiteral("a2"))
    {
        store->setSession(access, QStringLiteral("entry_home"), QStringLiteral("r-") + access,
            { .persist = false, .userId = userId });
    }

    // at() throws for a fetch that never started, so a missing load fails the test instead of
    // reading past the end.
    void open(std::size_t index, const QString &value) { gFetches.started.at(index).gate->open(value); }

    template<class P> [[nodiscard]] AsyncValue<QString> state(const P &provider) { return container->read(provider); }

    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<SessionStore> store;
};

TEST_F(SessionIsolatedNotifierTest, SigningOutDuringALoadDropsTheOldAccountsAnswer)
{
    start(QStringLiteral("1"));
    const auto holder = container->read(keptProvider.notifier());
    ASSERT_EQ(gFetches.started.size(), 1u);
    store->clear();
    drainEvents();
    // The answer arrives after the sign-out, when account 1 is no longer current, and has to
    // vanish.
    open(0, QStringLiteral("account 1"));
    drainEvents();
    EXPECT_TRUE(state(keptProvider).isLoading());
    EXPECT_FALSE(state(keptProvider).hasValue());
    EXPECT_EQ(gFetches.started.size(), 1u); // a signed-out identity loads nothing
}

TEST_F(SessionIsolatedNotifierTest, ANewAccountDuringTheFirstLoadBecomesTheBuildResult)
{
    start(QStringLiteral("1"));
    const auto holder = container->read(keptProvider.notifier());
    // Taken while account 1 is current. It belongs to the build, not to one fetch, so it must end
    // with account 2's value.
    auto first = holder->future();
    signIn(QStringLiteral("2"));
    drainEvents();
    ASSERT_EQ(gFetches.started.size(), 2u);
    EXPECT_EQ(gFetches.started[1].identity.userId, QStringLiteral("2"));
    // The outdated answer comes first and must neither publish nor complete the build.
    open(0, QStringLiteral("account 1"));
    EXPECT_TRUE(state(keptProvider).isLoading());
    open(1, QStringLiteral("account 2"));
    EXPECT_EQ(runTask(std::move(first)), QStringLiteral("account 2"));
    EXPECT_EQ(state(keptProvider).value(), QStringLiteral("account 2"));
}

TEST_F(SessionIsolatedNotifierTest, OnlyTheLastOfSeveralIdentityChangesPublishes)
{
    start(QStringLiteral("1"));
    const auto holder = container->read(keptProvider.notifier());
    open(0, QStringLiteral("account 1"));
    ASSERT_EQ(state(keptProvider).value(), QStringLiteral("account 1"));

    // Two changes within one event: the first replacement never starts.
    signIn(QStringLiteral("2"));
    signIn(QStringLiteral("3"), QStringLiteral("a3"));
    drainEvents();
    // Index 0 is account 1 and index 1 is account 3; account 2 has no fetch.
    ASSERT_EQ(gFetches.started.size(), 2u);
    EXPECT_EQ(gFetches.started[1].identity.userId, QStringLiteral("3"));
    EXPECT_FALSE(state(keptProvider).hasValue()); // plain loading: never the previous account's data

    // Two changes in separate events, answered out of order: the older answer is dropped.
    signIn(QStringLiteral("4"), QStringLiteral("a4"));
    drainEvents();
    signIn(QStringLiteral("5"), QStringLiteral("a5"));
    drainEvents();
    // Indexes 0 to 3 now stand for accounts 1, 3, 4 and 5.
    ASSERT_EQ(gFetches.started.size(), 4u);
    // The newest answers first; after that neither a late error nor a late value may replace it.
    open(3, QStringLiteral("account 5"));
    gFetches.started[2].gate->fail("account 4 failed late");
    open(1, QStringLiteral("account 3"));
    EXPECT_EQ(state(keptProvider).value(), QStringLiteral("account 5"));
    EXPECT_TRUE(holder->isCurrentSession(gFetches.started[3].identity));
    EXPECT_FALSE(holder->isCurrentSession(gFetches.started[2].identity));
}

TEST_F(SessionIsolatedNotifierTest, ATokenRefreshOfTheSameUserStartsNoReload)
{
    start(QStringLiteral("1"));
    const auto holder = container->read(keptProvider.notifier());
    open(0, QStringLiteral("account 1"));
    // Spaces around the id do not make another user, so new tokens alone keep the value and start
    // no fetch.
    signIn(QStringLiteral(" 1 "), QStringLiteral("refreshed"));
    drainEvents();
    EXPECT_EQ(gFetches.started.size(), 1u);
    EXPECT_EQ(state(keptProvider).value(), QStringLiteral("account 1"));
}

TEST_F(SessionIsolatedNotifierTest, RefreshWaitsForItsLoadAndPassesItsFailureOn)
{
    start(QStringLiteral("1"));
    const auto holder = container->read(keptProvider.notifier());
    open(0, QStringLiteral("account 1"));
    auto refresh = holder->refreshForCurrentSession();
    drainEvents();
    ASSERT_EQ(gFetches.started.size(), 2u);
    // A refresh drops the old value at once instead of showing it while loading.
    EXPECT_FALSE(state(keptProvider).hasValue());
    // The failure has to reach both the caller's task and the published state.
    gFetches.started[1].gate->fail("offline");
    EXPECT_THROW(runTask(std::move(refresh)), std::runtime_error);
    EXPECT_TRUE(state(keptProvider).hasError());
}

TEST_F(SessionIsolatedNotifierTest, AutoDisposeRefreshWithoutAUserReturnsAtOnceAndStaysLoading)
{
    start(QStringLiteral("1"));
    // Held for the whole test, so the auto-dispose provider keeps a listener and is not dropped
    // between reads.
    const auto subscription = container->listen(disposableProvider, [](const AsyncValue<QString> &) {});
    const auto holder = container->read(disposableProvider.notifier());
    open(0, QStringLiteral("account 1"));
    store->clear();
    drainEvents();
    // No gate will be opened here: a refresh that started a fetch would still be waiting when the
    // 50 ms are over.
    runTask(holder->refreshForCurrentSession(), std::chrono::milliseconds(50));
    drainEvents();
    EXPECT_EQ(gFetches.started.size(), 1u);
    EXPECT_TRUE(state(disposableProvider).isLoading());
    EXPECT_FALSE(state(disposableProvider).hasValue());
}

// The start-up identity (generation 0, nobody restored) is not a sign-out: the kept-alive base loads,
// the auto-dispose base reloads only for a signed-in user.
TEST_F(SessionIsolatedNotifierTest, TheStartUpIdentityIsNotTreatedAsSignedOut)
{
    start(std::nullopt);
    const auto kept = container->read(keptProvider.notifier());
    EXPECT_EQ(gFetches.started.size(), 1u);
    auto refreshKept = kept->refreshForCurrentSession();
    drainEvents();
    EXPECT_EQ(gFetches.started.size(), 2u);
    // The first fetch, index 0, is never answered; the refresh's own answer is enough to give the
    // value.
    open(1, QStringLiteral("anonymous"));
    runTask(std::move(refreshKept));
    EXPECT_EQ(state(keptProvider).value(), QStringLiteral("anonymous"));
}

} // namespace

/*
 * Runs the auth view models against a fake server inside a provider container and checks what
 * reaches the session store and the user manager. make() builds the container from the overrides,
 * so whatever a test wants replaced must be set before it, and the store and view models can be
 * read only after it. Sign-in answers travel from the server through the view model into the store
 * and the user cache, unless they carry no session or a sign-out is under way. The bootstrap tests
 * start from a session without a user and check when the user is loaded.
 */
#include "api/auth/auth_api_fixture.h"

#include "api/auth/auth_repository_providers.h"
#include "api/client/network_client_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"
#include "support/run_task.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <gtest/gtest.h>

using namespace authtest;
using namespace testsupport;

namespace {

const QString kPhone = QStringLiteral("13800138000");

// Parses the same JSON that the server was told to send, so a test can compare the whole result at
// once.
ProviderLoginResult answerWith(const Json &data)
{
    return ProviderLoginResult::fromJson(data);
}

class AuthViewModelTest : public ::testing::Test {
protected:
    AuthApiFixture f;
    FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    // Built from the clock and the preferences, so both must stay declared above it.
    QNUserManager manager { std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, clock) };
    // The manager that make() hands to the container. A test may point it at another one, but has
    // to do so before make().
    QNUserManager *userManager = &manager;
    int terminations = 0;
    std::vector<ProviderOverride> extra;
    // Declared last and so destroyed first, while the manager and the server it was given still
    // exist.
    std::unique_ptr<ProviderContainer> container;

    ProviderContainer &make()
    {
        std::vector<ProviderOverride> overrides = { networkClientProvider.overrideWithValue(f.networkClient()),
            authLegalSourceProvider.overrideWithValue(f.legal), qnUserManagerProvider.overrideWithValue(userManager) };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        // Assigning builds the new container before the old one is destroyed. Tests that need a
        // second one therefore reset this pointer first.
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        return *container;
    }

    // Has to run before make(), which copies the extra overrides into the container. The
    // replacement only counts, so the session itself stays as it was.
    void recordTerminations()
    {
        extra.push_back(authSessionTerminatorProvider.overrideWithValue([this]() -> QCoro::Task<void> {
            ++terminations;
            co_return;
        }));
    }

    std::shared_ptr<AuthViewModel> pageViewModel() { return container->read(currentPageLoginAuthViewModelProvider); }
    std::shared_ptr<SessionStore> store() { return container->read(sessionStoreProvider.notifier()); }

    // Answers every method on every path below the prefix. Tests call it again to switch to
    // another answer for the next request.
    void answerSessions(const Json &data)
    {
        f.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/auth/"), always(FakeResponse::envelope(data)));
    }
};

TEST_F(AuthViewModelTest, SignInAcceptsTheSessionAndCachesTheUser)
{
    make();
    answerSessions(sessionData(QStringLiteral("acc-1"), QStringLiteral("entry_home")));
    const qint64 before = store()->state().generation;
    // The credential comes before the phone. Both are strings, so swapping them would still
    // compile.
    const auto result = runTask(pageViewModel()->login(true, QStringLiteral("Secret123"), kPhone, false));
    // An empty result means that the session was accepted; a value comes back only for an answer
    // that needs another step, as in the next test.
    EXPECT_FALSE(result.has_value());
    const SessionState state = store()->state();
    EXPECT_EQ(state.accessToken, QStringLiteral("acc-1"));
    EXPECT_EQ(state.nextStep, QStringLiteral("entry_home"));
    EXPECT_EQ(state.userId, QStringLiteral("42"));
    // Accepting a session has to raise the generation, so it is compared with the value from
    // before the sign-in.
    EXPECT_GT(state.generation, before);
    ASSERT_TRUE(manager.currentUser());
    EXPECT_EQ(manager.currentUser()->nickname, QStringLiteral("小鹿"));
}

TEST_F(AuthViewModelTest, AnswersThatAreNoSessionComeBackWithoutTouchingIt)
{
    make();
    const Json setup { { "authentication_status", "password_setup_required" }, { "password_setup_token", "pst" } };
    answerSessions(setup);
    const auto sms = runTask(pageViewModel()->login(true, QStringLiteral("123456"), kPhone, true));
    ASSERT_TRUE(sms.has_value());
    // The caller gets the complete answer, since it needs the setup token for the next step.
    EXPECT_EQ(*sms, answerWith(setup));
    EXPECT_TRUE(sms->requiresPasswordSetup());

    const Json binding { { "authentication_status", "phone_binding_required" }, { "state_token", "st" },
        { "provider", "weixin" } };
    answerSessions(binding);
    const ProviderLoginResult bound
        = runTask(pageViewModel()->providerLogin(true, QStringLiteral("weixin"), QStringLiteral("{}")));
    EXPECT_TRUE(bound.requiresPhoneBinding());
    // Checked after both answers, so neither of them may have signed the user in or cached one.
    EXPECT_FALSE(store()->state().isAuthenticated());
    EXPECT_FALSE(manager.currentUser());

    // The same provider login, now answered with a session, has to reach the store as well as the
    // caller.
    answerSessions(sessionData(QStringLiteral("acc-p")));
    const ProviderLoginResult accepted
        = runTask(pageViewModel()->providerLogin(true, QStringLiteral("weixin"), QStringLiteral("{}")));
    ASSERT_TRUE(accepted.session);
    EXPECT_EQ(store()->state().accessToken, QStringLiteral("acc-p"));
}

TEST_F(AuthViewModelTest, ASignInFinishingDuringASignOutLeavesTheAppSignedOut)
{
    make();
    answerSessions(sessionData());
    // The termination is open before the password setup starts, and the server still answers with
    // a valid session. The caller learns the next step from that answer, but neither the store nor
    // the user cache takes it.
    runTask(store()->beginTermination());
    const QString next = runTask(
        pageViewModel()->setupPassword(QStringLiteral("Secret123"), QStringLiteral("setup-token")));
    EXPECT_EQ(next, QStringLiteral("complete_profile"));
    EXPECT_FALSE(store()->state().isAuthenticated());
    EXPECT_FALSE(manager.currentUser());
    store()->finishTermination();
}

TEST_F(AuthViewModelTest, APasswordChangeEndsTheSessionOnlyWhenTheServerTookIt)
{
    recordTerminations();
    make();
    auto viewModel = container->read(authViewModelProvider);
    // The refusal arrives with HTTP status 200 and a non-zero code in the body, which must still
    // surface as an ApiException.
    f.server().on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/password"),
        FakeResponse::json(200, Json { { "code", 40001 }, { "message", "原密码错误" } }));
    // The new password is the first argument and the old one the second.
    EXPECT_THROW(runTask(viewModel->changePassword(QStringLiteral("NewPass99"), QStringLiteral("bad"))), ApiException);
    EXPECT_EQ(terminations, 0);

    // Takes the place of the refusal registered for the same method and path.
    f.server().on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/password"), FakeResponse::envelope(Json()));
    runTask(viewModel->changePassword(QStringLiteral("NewPass99"), QStringLiteral("OldPass11")));
    EXPECT_EQ(terminations, 1);
    // No sign-out request: the server revoked the session itself.
    EXPECT_EQ(f.server().requests().size(), 2);
}

TEST_F(AuthViewModelTest, WithoutTheCoordinatorClearingTheSessionEmptiesTheStore)
{
    make();
    answerSessions(sessionData());
    runTask(pageViewModel()->login(true, QStringLiteral("Secret123"), kPhone, false));
    // Without this the last check could pass on a store that was never signed in.
    ASSERT_TRUE(store()->state().isAuthenticated());
    runTask(pageViewModel()->clearSession());
    EXPECT_FALSE(store()->state().isAuthenticated());
}

// Adds a session that exists before any user does, the state in which the bootstrap has to fetch
// the user.
class SessionBootstrapTest : public AuthViewModelTest {
protected:
    // Calls make() itself, so the user manager must be chosen beforehand. The user id 42 matches
    // the one that answerMe() returns.
    void restore(const std::optional<QString> &nextStep)
    {
        make();
        store()->setSession(QStringLiteral("acc-r"), nextStep, QStringLiteral("ref-r"),
            { .persist = false, .userId = QStringLiteral("42") });
    }

    // A delay leaves room to change the session between the request and its answer.
    void answerMe(int delayMs = 0)
    {
        const Json me { { "id", "42" }, { "status", "normal" }, { "profile", Json { { "nickname", "小鹿" } } } };
        f.server().on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(me).withDelay(delayMs));
    }
};

TEST_F(SessionBootstrapTest, ARestoredSessionWithoutAUserLoadsItOnce)
{
    // Only a session stored with no step at all ends up with entry_home. A step that is present,
    // even an empty one, is kept.
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        { std::nullopt, QStringLiteral("entry_home") },
        { QString(), QString() },
        { QStringLiteral("complete_profile"), QStringLiteral("complete_profile") },
    };
    for (const auto &[stored, expected] : cases) {
        SCOPED_TRACE(expected.toStdString());
        // Drops the requests of the previous round, so that the count of one below holds for each
        // case.
        f.server().clear();
        // The previous round left its manager with a user, which would make the load unnecessary.
        // A new one starts without.
        QNUserManager fresh(std::make_shared<SharedPreferencesQNUserPersistence>([this] { return preferences; }, clock));
        userManager = &fresh;
        restore(stored);
        answerMe();
        (void)runTask(container->future(qnUserSessionBootstrapProvider));
        EXPECT_EQ(f.server().requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/me")), 1);
        EXPECT_EQ(store()->state().nextStep, expected);
        ASSERT_TRUE(fresh.currentUser());
        EXPECT_EQ(fresh.currentUser()->nickname, QStringLiteral("小鹿"));
        // The container was given a pointer to this round's manager, so it has to go before that
        // manager leaves scope.
        container.reset();
    }
    userManager = &manager;
}

TEST_F(SessionBootstrapTest, ASignOutBeforeTheAnswerWritesNothing)
{
    restore(QStringLiteral("entry_home"));
    answerMe(40);
    auto done = container->future(qnUserSessionBootstrapProvider);
    // The sign-out must fall between request and answer. Clearing the store any earlier would test
    // a bootstrap that starts signed out.
    runUntil([&] { return f.server().requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/me")) == 1; });
    store()->clear();
    (void)runTask(std::move(done));
    EXPECT_FALSE(store()->state().isAuthenticated());
    EXPECT_FALSE(manager.currentUser());
}

TEST_F(SessionBootstrapTest, NothingIsReadWhenSignedOutOrAUserIsCachedAndFailuresAreQuiet)
{
    make();
    (void)runTask(container->future(qnUserSessionBootstrapProvider));
    EXPECT_TRUE(f.server().requests().isEmpty());

    container.reset();
    restore(QStringLiteral("entry_home"));
    f.server().on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::json(500, Json::object()));
    // The server's 500 must end the bootstrap normally, with no user as the only trace.
    EXPECT_NO_THROW((void)runTask(container->future(qnUserSessionBootstrapProvider)));
    EXPECT_FALSE(manager.currentUser());

    container.reset();
    // Forgets the failed request of the part before, so the final check sees only what the cached
    // user causes.
    f.server().clear();
    QNUser cached;
    cached.id = QStringLiteral("42");
    cached.status = QStringLiteral("normal");
    // The id equals the restored session's user id, and the manager outlives the container, so the
    // next bootstrap finds this user and asks nothing.
    runTask(manager.cacheLoginUser(cached));
    restore(QStringLiteral("entry_home"));
    (void)runTask(container->future(qnUserSessionBootstrapProvider));
    EXPECT_TRUE(f.server().requests().isEmpty());
}

} // namespace

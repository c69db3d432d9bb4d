/*
 * Exercises the upload of accepted legal consent against a loopback HTTP server, with a
 * controllable clock in place of real waiting. The first group calls the start-up sync directly
 * and checks which tokens come back, what is sent and whether the account is marked as uploaded.
 * One test there covers claiming older events out of cached preferences. The second group runs the
 * periodic retry inside a provider container and drives it by clock ticks, sign-out and window
 * state. Both groups need the legal runtime loaded and accepted first, because the proof they
 * upload comes from it.
 */
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "legal_runtime_fixture.h"
#include "platform/http/http_client.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_persistence.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/legal/historical_legal_consent_events.h"
#include "services/legal/legal_account_sync.h"
#include "services/legal/legal_consent_retry.h"
#include "services/legal/legal_consent_retry_provider.h"
#include "services/legal/legal_runtime_provider.h"
#include "services/legal/legal_upload_marks.h"
#include "services/legal/remote_legal_state.h"
#include "utils/client_error.h"

#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QWidget>

using namespace remotelegal;
using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const QString kConsentPath = QStringLiteral("/api/v2/me/legal-consents");
const QString kUpdateConsentPath = QStringLiteral("/api/v2/me/legal-update-consents");
const QString kRefreshPath = QStringLiteral("/api/v1/auth/token/refresh");

// Records what the start-up upload commits to or clears from the secure store.
class RecordingPersistence final : public SessionPersistence {
public:
    QCoro::Task<std::optional<AuthTokenSnapshot>> load() override { co_return saved; }
    QCoro::Task<void> save(AuthTokenSnapshot snapshot) override
    {
        saved = snapshot;
        co_return;
    }
    QCoro::Task<void> clear() override
    {
        ++clears;
        saved.reset();
        co_return;
    }
    QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot) override { co_return QStringLiteral("refresh-request-1"); }

    std::optional<AuthTokenSnapshot> saved;
    int clears = 0;
};

// Builds an answer whose HTTP status and business code are set apart, since a refusal can arrive
// with status 200 and a non-zero code in the body.
FakeResponse envelopeCode(int status, int code)
{
    return FakeResponse::json(status, {{"code", code}, {"message", "拒绝"}, {"data", nullptr}});
}

// The access token is always "access-1", which lets a server handler tell the original token from
// a refreshed one by its Authorization header.
AuthTokenSnapshot tokensOf(const std::optional<QString> &userId)
{
    return {QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("entry_home"), userId};
}

class LegalConsentUploadTest : public LegalRuntimeFixture {
protected:
    // Load comes before accept, and both run to completion, so each test starts with an accepted
    // release and a proof ready to send.
    void SetUp() override
    {
        runTask(runtime->load());
        runTask(runtime->accept());
    }

    AppConfig config() const
    {
        AppConfig config;
        config.apiOrigin = server.baseUrl();
        config.webOrigin = server.baseUrl();
        config.environment = QStringLiteral("prod");
        config.channel = QStringLiteral("prod");
        config.version = QStringLiteral("1.0.0");
        config.platform = QStringLiteral("windows");
        config.networkTimeout = 2000;
        return config;
    }

    // Runs one application start: the returned tokens are those the app would continue with, and
    // nullopt means it starts signed out.
    std::optional<AuthTokenSnapshot> sync(std::optional<AuthTokenSnapshot> tokens)
    {
        LegalAccountSyncSetup setup;
        setup.legal = runtime;
        setup.persistence = persistence;
        setup.config = config();
        setup.clock = &clock;
        return runTask(syncLegalAccount(QStringLiteral("device-1"), std::move(tokens), std::move(setup)));
    }

    // A mark is looked up by the proof, the account and the kind "base" together, so a mark for
    // account 42 does not count for account 7.
    [[nodiscard]] bool baseMarked(const QString &account) const
    {
        return LegalUploadMarks::isUploaded(*preferences, runtime->proof(), account, QStringLiteral("base"));
    }

    FakeApiServer server;
    std::shared_ptr<RecordingPersistence> persistence = std::make_shared<RecordingPersistence>();
};

TEST_F(LegalConsentUploadTest, StartupUploadSendsTheBaseProofOncePerAccount)
{
    // Without a session there is no account to upload for, so the server is not contacted at all.
    EXPECT_FALSE(sync(std::nullopt));
    EXPECT_TRUE(server.requests().isEmpty());

    server.on(QStringLiteral("POST"), kConsentPath, FakeResponse::envelope({{"accepted", true}}));
    EXPECT_EQ(sync(tokensOf(QStringLiteral("42"))), tokensOf(QStringLiteral("42")));
    ASSERT_EQ(server.requests().size(), 1);
    const RecordedRequest &request = server.requests().front();
    EXPECT_EQ(request.header("Authorization"), QByteArrayLiteral("Bearer access-1"));
    EXPECT_EQ(*request.json, runtime->proof());
    EXPECT_TRUE(baseMarked(QStringLiteral("42")));

    // Marked: the next start sends nothing. Without a user id nothing can be marked, so every start uploads.
    EXPECT_EQ(sync(tokensOf(QStringLiteral("42"))), tokensOf(QStringLiteral("42")));
    EXPECT_EQ(server.requests().size(), 1);
    (void)sync(tokensOf(std::nullopt));
    (void)sync(tokensOf(std::nullopt));
    // One request from the marked account plus two from the starts without a user id makes three.
    EXPECT_EQ(server.requests().size(), 3);
}

TEST_F(LegalConsentUploadTest, StartupUploadOutcomes)
{
    struct Case {
        const char *name;
        FakeResponse answer;
        // "tokens", "refused" (a format error of the session for the gate) or "other".
        const char *outcome;
    };
    // The first two cases are passing trouble, so the app starts with its tokens unchanged. In the
    // other three the server did answer, but not with an acceptance, and the sync throws a session
    // format error instead.
    const Case cases[] = {
        {"server error", envelopeCode(500, 50000), "tokens"},
        {"time-out", FakeResponse::envelope({{"accepted", true}}).withDelay(4000), "tokens"},
        {"business refusal", envelopeCode(200, 40001), "refused"},
        {"not accepted", FakeResponse::envelope({{"accepted", false}}), "refused"},
        {"invalid answer", FakeResponse::envelope(Json::array()), "refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearHandlers();
        server.on(QStringLiteral("POST"), kConsentPath, c.answer);
        AppConfig shortTimeout = config();
        // Far below the 4000 ms delay of the time-out case, so that case gives up after about 100
        // ms rather than waiting for the answer.
        shortTimeout.networkTimeout = 100;
        LegalAccountSyncSetup setup;
        setup.legal = runtime;
        setup.persistence = persistence;
        setup.config = shortTimeout;
        setup.clock = &clock;
        std::string outcome;
        try {
            const auto tokens = runTask(syncLegalAccount(QStringLiteral("device-1"), tokensOf(QStringLiteral("42")), setup));
            outcome = tokens == tokensOf(QStringLiteral("42")) ? "tokens" : "other";
        } catch (const ClientError &error) {
            // Both the domain and the kind must match; another client error counts as "other" and
            // fails the case.
            outcome = error.is(ClientError::Domain::Session, ClientError::Kind::Format) ? "refused" : "other";
        } catch (...) {
            outcome = "other";
        }
        EXPECT_EQ(outcome, c.outcome);
        // No case may leave a mark, or the next start would skip an upload the server has not
        // accepted. The loop relies on this too: a mark on account 42 would keep the later cases
        // from sending a request.
        EXPECT_FALSE(baseMarked(QStringLiteral("42")));
        EXPECT_EQ(persistence->clears, 0);
    }
}

TEST_F(LegalConsentUploadTest, StartupUploadRefreshesOrEndsTheSession)
{
    // A rejected token is refreshed once; the refreshed tokens are committed and the app starts with them.
    server.on(QStringLiteral("POST"), kConsentPath, [](const RecordedRequest &request) {
        // The first attempt carries access-1 and gets 401; after the refresh the repeated request
        // carries access-2 and is accepted.
        return request.header("Authorization") == "Bearer access-2" ? FakeResponse::envelope({{"accepted", true}})
                                                                    : envelopeCode(401, 40101);
    });
    server.on(QStringLiteral("POST"), kRefreshPath,
        FakeResponse::envelope({{"access_token", "access-2"}, {"refresh_token", "refresh-2"}}));
    const auto refreshed = sync(tokensOf(QStringLiteral("42")));
    ASSERT_TRUE(refreshed);
    EXPECT_EQ(refreshed->accessToken, QStringLiteral("access-2"));
    EXPECT_EQ(persistence->saved->refreshToken, QStringLiteral("refresh-2"));

    // A refused refresh ends the session: the stored one is cleared and the app starts signed out.
    server.on(QStringLiteral("POST"), kConsentPath, envelopeCode(401, 40101));
    // The refusal sits in the body code while the HTTP status is 200, so the refresh has to be
    // judged by the envelope.
    server.on(QStringLiteral("POST"), kRefreshPath, envelopeCode(200, 40302));
    // Account 7 is used because an accepted upload marks its account, and a marked account would
    // send nothing and so not meet the 401.
    EXPECT_FALSE(sync(tokensOf(QStringLiteral("7"))));
    EXPECT_EQ(persistence->clears, 1);
}

// Without an account the event has no account_id key at all, which is how an event accepted while
// signed out is represented.
Json historicalEvent(const QString &eventId, std::optional<QString> account)
{
    Json event = {{"legal_proof", update({}).proof(eventId)}, {"scope", "contact_match"}, {"accepted_at", "t"}};
    if (account)
        event["account_id"] = account->toStdString();
    return event;
}

TEST_F(LegalConsentUploadTest, HistoricalClaimTakesValidEventsOfOtherCaches)
{
    const QString unowned = QStringLiteral("11111111-2222-4333-8444-555555555555");
    const QString mine = QStringLiteral("21111111-2222-4333-8444-555555555555");
    Json oneDocument = historicalEvent(QStringLiteral("31111111-2222-4333-8444-555555555555"), std::nullopt);
    // Removes the second document, leaving a proof that covers just one and is therefore not
    // claimed.
    oneDocument["legal_proof"]["documents"].erase(1);
    // Of these five events, account 42 gets the first two: the unowned one and its own. The others
    // drop out for belonging to account 7, for the missing document and for the capital A in the
    // event id. The event of account 7 also gives the last call in this test something it could
    // have returned.
    Json events = Json::array({historicalEvent(unowned, std::nullopt), historicalEvent(mine, QStringLiteral("42")),
        historicalEvent(QStringLiteral("41111111-2222-4333-8444-555555555555"), QStringLiteral("7")), oneDocument,
        historicalEvent(QStringLiteral("5111111A-2222-4333-8444-555555555555"), std::nullopt)});
    const QString older = QStringLiteral("remote_legal_prod_desktop-0_windows");
    ASSERT_TRUE(preferences->setString(older, JsonRead::dumpCompact(Json{{"_events", events}})));
    // Repeats the unowned event id under another platform, and the write to cacheKey() below
    // repeats it in the runtime's own cache. The count of two further down shows that neither adds
    // a second copy.
    ASSERT_TRUE(preferences->setString(QStringLiteral("remote_legal_prod_desktop-9_macos"),
        JsonRead::dumpCompact(Json{{"_events", Json::array({historicalEvent(unowned, std::nullopt)})}})));
    // Text that is not valid JSON must not stop the claim from reading the remaining caches.
    ASSERT_TRUE(preferences->setString(QStringLiteral("remote_legal_prod_desktop-8_windows"), QStringLiteral("{broken")));
    ASSERT_TRUE(preferences->setString(cacheKey(),
        JsonRead::dumpCompact(Json{{"_events", Json::array({historicalEvent(unowned, std::nullopt)})}})));

    const QList<Json> claimed = runTask(claimHistoricalLegalConsentEvents(
        QStringLiteral("42"), *runtime->activeRelease(), [] { return true; }, *preferences));
    ASSERT_EQ(claimed.size(), 2);
    EXPECT_EQ(claimed[0]["legal_proof"]["event_id"], unowned.toStdString());
    EXPECT_EQ(claimed[0]["account_id"], "42");
    // The claim is written back to the cache it came from, so the formerly unowned event now
    // belongs to account 42 there as well.
    EXPECT_EQ(JsonRead::parse(preferences->getString(older)->toUtf8())["_events"][0]["account_id"], "42");

    // A caller that no longer wants the result gets nothing and nothing is rewritten.
    EXPECT_TRUE(runTask(claimHistoricalLegalConsentEvents(
        QStringLiteral("7"), *runtime->activeRelease(), [] { return false; }, *preferences)).isEmpty());
}

// The retry over a provider container whose network client speaks to the loopback server as account 42.
class LegalConsentRetryTest : public LegalConsentUploadTest {
protected:
    void SetUp() override
    {
        // The parent's steps run first, because the retry needs an accepted release before the
        // container creates it.
        LegalConsentUploadTest::SetUp();
        server.on(QStringLiteral("POST"), kConsentPath, FakeResponse::envelope({{"accepted", true}}));
        server.on(QStringLiteral("POST"), kUpdateConsentPath, FakeResponse::envelope({{"accepted", true}}));
        HttpClientOptions options;
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
        NetworkClientSettings settings;
        settings.httpClient = std::make_shared<HttpClient>(options);
        client = std::make_shared<NetworkClient>(settings);
        // The overrides tie the container to this fixture: the session is account 42, requests go
        // to the loopback server, and the runtime is the same object whose proof and marks the
        // tests inspect.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            initialAuthTokensProvider.overrideWithValue(tokensOf(QStringLiteral("42"))),
            networkClientProvider.overrideWithValue(client), legalRuntimeProvider.overrideWithValue(runtime)});
    }

    // Reading the provider creates the retry and so starts its first upload. With nobody signed in
    // the result is null.
    std::shared_ptr<LegalConsentRetry> retry() { return container->read(legalConsentRetryProvider); }

    // Returns once no run is active, which is also true before a run has begun. A test that
    // expects a new request therefore waits for the server to see it first.
    void waitForRun(const std::shared_ptr<LegalConsentRetry> &running)
    {
        runUntil([&] { return !running->isRunning(); }, 5s);
    }

    std::shared_ptr<NetworkClient> client;
    // Declared after client, and in a class derived from the one that owns the server, so the
    // container is destroyed before both.
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(LegalConsentRetryTest, UploadsOnStartThenOnlyWhatIsNewOnEveryTrigger)
{
    const auto running = retry();
    ASSERT_TRUE(running);
    EXPECT_EQ(runtime->remoteLegalState()->accountId(), QStringLiteral("42"));
    waitForRun(running);
    EXPECT_EQ(server.requestCount(QStringLiteral("POST"), kConsentPath), 1);
    EXPECT_TRUE(baseMarked(QStringLiteral("42")));

    // The 300 s timer finds nothing new to send.
    clock.advance(LegalConsentRetry::kInterval);
    waitForRun(running);
    drainEvents();
    // Counts requests on both consent paths, so a stray update upload would be noticed as well.
    EXPECT_EQ(server.requests().size(), 1);

    // An event of an earlier build, accepted while nobody was signed in, goes out on the next tick.
    ASSERT_TRUE(preferences->setString(QStringLiteral("remote_legal_prod_desktop-0_windows"),
        JsonRead::dumpCompact(
            Json{{"_events", Json::array({historicalEvent(QStringLiteral("11111111-2222-4333-8444-555555555555"), std::nullopt)})}})));
    clock.advance(LegalConsentRetry::kInterval);
    // Arrival at the server is awaited first, then the end of the run, so that the answer has been
    // handled before the clock moves on again.
    runUntil([this] { return server.requestCount(QStringLiteral("POST"), kUpdateConsentPath) == 1; }, 5s);
    waitForRun(running);
    const Json body = *server.requests().back().json;
    EXPECT_EQ(body["scope"], "contact_match");
    EXPECT_EQ(body["legal_proof"]["event_id"], "11111111-2222-4333-8444-555555555555");
    // A third tick with the claimed event still in the cache shows that an event already delivered
    // is not sent twice.
    clock.advance(LegalConsentRetry::kInterval);
    waitForRun(running);
    drainEvents();
    EXPECT_EQ(server.requestCount(QStringLiteral("POST"), kUpdateConsentPath), 1);
}

TEST_F(LegalConsentRetryTest, SigningOutCancelsTheUploadInFlightWithoutAMark)
{
    // Takes the place of the accepting handler from SetUp and leaves the request unanswered, which
    // keeps the upload in flight while the session is cleared.
    server.on(QStringLiteral("POST"), kConsentPath, FakeResponse::never());
    const auto running = retry();
    // Without this wait the sign-out could come before the request was sent, and no cancellation
    // would be tested.
    runUntil([this] { return server.requestCount(QStringLiteral("POST"), kConsentPath) == 1; }, 5s);

    container->read(sessionStoreProvider.notifier())->clear();
    EXPECT_FALSE(container->read(legalConsentRetryProvider));
    // The local shared pointer keeps the old retry alive after the provider has dropped it, so its
    // run can still be watched to its end.
    waitForRun(running);
    EXPECT_FALSE(baseMarked(QStringLiteral("42")));
    EXPECT_FALSE(runtime->remoteLegalState()->accountId());
    // Disposed: its timer no longer fires.
    clock.advance(LegalConsentRetry::kInterval);
    drainEvents();
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LegalConsentRetryTest, RefusedUploadOnlyEndsTheRun)
{
    server.on(QStringLiteral("POST"), kConsentPath, FakeResponse::envelope({{"accepted", false}}));
    const auto running = retry();
    waitForRun(running);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_FALSE(baseMarked(QStringLiteral("42")));
    clock.advance(LegalConsentRetry::kInterval);
    // The second request shows that a refusal leaves both the timer and the proof in place: one
    // from the start, one from the tick.
    runUntil([this] { return server.requests().size() == 2; }, 5s);
}

TEST_F(LegalConsentRetryTest, WhileRefusedOnlyAReturnFromTheBackgroundRetriesNotAFocusChange)
{
    server.on(QStringLiteral("POST"), kConsentPath, FakeResponse::envelope({{"accepted", false}}));
    // A real window is needed because the later part minimises and restores it to make the
    // application leave and re-enter the foreground.
    QWidget window;
    window.resize(200, 100);
    window.show();
    // Lets the events from showing the window pass before the retry exists, so they are not
    // mistaken for a return to the foreground.
    drainEvents();
    const auto running = retry();
    waitForRun(running);
    ASSERT_EQ(server.requests().size(), 1);

    // Every click into another program and back: the desktop reports inactive, then active.
    for (int click = 0; click < 3; ++click) {
        // The signals are emitted by hand, so the window itself stays visible and just the
        // reported focus changes.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    }
    // A count taken while the foreground state is still settling could miss a late retry, so the
    // check waits for that and for the pending work after it.
    runUntil([] { return !AppForeground::instance().isSettling(); }, 5s);
    testsupport::runUntilSettled();
    EXPECT_EQ(server.requests().size(), 1);

    // Minimised and restored: back in the foreground, the refused proof is sent again.
    window.showMinimized();
    // The background state must be reached before the window is restored; otherwise there might be
    // no return for the retry to react to.
    runUntil([] { return !AppForeground::instance().isInForeground(); }, 5s);
    window.showNormal();
    // The start sent one request and the three focus changes none, so the second one comes from
    // restoring the window.
    runUntil([this] { return server.requests().size() == 2; }, 5s);
    waitForRun(running);
    EXPECT_FALSE(baseMarked(QStringLiteral("42")));
}

} // namespace

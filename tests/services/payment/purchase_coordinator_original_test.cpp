/*
 * Runs a purchase coordinator against a scripted server, a real journal over an in-memory store
 * and a fake channel, to check how an already begun purchase is recovered, retried, launched,
 * cancelled or adopted. A typical test seeds a journal record, builds the coordinator, calls
 * recover() and then continueOriginal(), and compares phase, message, requests and stored stage.
 * The fixture's handlers read its JSON members when a request arrives, so a channel callback can
 * alter the order between two reads. Each request also notes the journal stage it met, which shows
 * whether a step was stored before it was taken.
 */
#include "services/payment/purchase_coordinator.h"

#include "api/client/network_client_fixture.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_coordinator_fixture.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_launch_section.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_original_section.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using paymenttest::LaunchingPurchaseChannel;

// Gives gtest readable text on a mismatch and lets an absent message be compared like any other:
// nullopt becomes "(none)", so it differs from an empty string.
std::string shown(const std::optional<QString> &text)
{
    return text ? text->toStdString() : std::string("(none)");
}

// The baseline order: unpaid, undelivered and open to continue. Its ids o-1 and in-1 are the ones
// seed() writes to the journal, and rev-1 matches the authorization below; tests change single
// fields from here, so altering a default shifts many expectations at once.
Json originalOrderReply()
{
    return Json { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "paid_purchase" }, { "verification", "unverified" }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-01-01T00:00:00Z" }, { "server_time", "2024-01-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", "ready_to_launch" }, { "can_continue", true }, { "intent_id", "in-1" },
        { "confirmation_revision", "rev-1" } };
}

// Fits the baseline order in order, intent and revision. The operation id is op-2 because that is
// the first id the fixture's generator hands out, and the expiry lies ten minutes after the
// order's server_time.
Json originalAuthorizationReply()
{
    return Json { { "operation_id", "op-2" }, { "intent_id", "in-1" }, { "order_id", "o-1" }, { "attempt_id", "at-1" },
        { "authorization", "token" }, { "expires_at", "2024-01-01T00:10:00Z" }, { "confirmation_revision", "rev-1" } };
}

// The same channel with the optional capabilities: it reports unstarted attempts, re-checks pending ones and
// knows which deliveries the server confirmed.
class ReportingPurchaseChannel final : public LaunchingPurchaseChannel,
                                       public PurchaseAttemptCancellationAdapter,
                                       public WindowedPurchaseAttemptCancellationAdapter,
                                       public PendingPurchaseStatusAdapter,
                                       public ConfirmedPurchaseDeliveryAdapter {
public:
    // Logs "cancel at-1 in-1" for an order without a window policy. The prefix tells this report
    // apart from the windowed one, as both go into the same list.
    [[nodiscard]] QCoro::Task<void> cancelUnstartedAttempt(QString attemptId, QString intentId) const override
    {
        reports.append(QStringLiteral("cancel ") + attemptId + u' ' + intentId);
        co_return;
    }
    // Puts the outcome first, as in "user_cancelled at-1 in-1", so a test can see both which of
    // the two reporting paths ran and what was reported.
    [[nodiscard]] QCoro::Task<void> recordWindowedAttemptOutcome(QString attemptId, QString intentId, QString outcome) const override
    {
        reports.append(outcome + u' ' + attemptId + u' ' + intentId);
        co_return;
    }
    // Only counts the call and finds no transaction, so whatever state follows must come from the
    // order the coordinator reads from the server.
    [[nodiscard]] QCoro::Task<void> refreshPendingPurchase() const override
    {
        ++pendingRefreshes;
        co_return;
    }
    // Compares the attempt id alone. With confirmedAttempt left empty no real attempt matches, so
    // a test has to set it to at-1 before a delivery counts as confirmed.
    [[nodiscard]] bool deliveryConfirmedFor(const QString &attemptId, const QString &) const override
    {
        return confirmedAttempt == attemptId;
    }

    // Mutable because the adapter methods are const and the coordinator holds its channel as a
    // pointer to const.
    mutable QStringList reports;
    mutable int pendingRefreshes = 0;
    QString confirmedAttempt;
};

// A channel that asks the coordinator's guard before it commits, as the App Store channel does.
class GuardedPurchaseChannel final : public LaunchingPurchaseChannel, public ConfirmationBoundPurchaseChannelAdapter {
public:
    // Records the attempt before the guard is handed to the test and then returns normally
    // whatever the guard answered. An entry in launched therefore means that the channel was
    // reached, not that the guard still held.
    [[nodiscard]] QCoro::Task<void> launchWithConfirmation(
        PurchaseLaunchAuthorization authorization, std::function<bool()> confirmationStillCurrent) const override
    {
        launched.append(authorization.attemptId);
        if (onGuard)
            onGuard(confirmationStillCurrent);
        co_return;
    }

    // Receives the coordinator's guard during the launch, so a test can ask it, change the clock
    // or the confirmation, and ask again within the same launch. When unset, the guard is never
    // asked.
    std::function<void(const std::function<bool()> &)> onGuard;
};

// Joins server, journal and coordinator for one purchase with the ids op-1, o-1 and in-1. The
// reply lambdas capture this, so a copied fixture would still answer from the members of the first
// one; each test builds its own in place.
struct OriginalOperationFixture : paymenttest::PurchaseJournalFixture {
    using Reply = std::function<FakeResponse(const RecordedRequest &)>;

    testsupport::FakeClock clock;
    Json creation { { "state", "accepted" }, { "operation_id", "op-1" }, { "kind", "create_purchase_intent" },
        { "order_id", "o-1" }, { "intent_id", "in-1" } };
    Json order = originalOrderReply();
    Json authorization = originalAuthorizationReply();
    // Both read-backs answer "not_found" by default, meaning the server has no trace of the
    // operation. That is the answer which opens a retry, so tests of other answers must replace
    // it.
    Json intentDecision { { "state", "not_found" }, { "operation_id", "op-1" } };
    Json launchOperation { { "state", "not_found" }, { "operation_id", "op-2" } };
    // The route handler calls this member anew for each request. A test can therefore make the
    // first creation fail and assign a working reply before the retry, without registering the
    // route again.
    Reply create = [this](const RecordedRequest &) { return FakeResponse::envelope(creation); };
    Reply prepare = [this](const RecordedRequest &) { return FakeResponse::envelope(authorization); };
    // What each request found in the journal when it arrived: "<what> <stage>".
    QStringList seen;
    // Incremented before use, so the first generated id is op-2 and the next op-3. op-1 stays
    // reserved for the creation, and a retry that took a fresh id would show up as op-3.
    int newIds = 1;

    OriginalOperationFixture()
    {
        // Every POST other than a launch authorization is answered as a creation. The stage is
        // noted before the reply is built, so it is the journal as it stood when the request
        // arrived.
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/"), [this](const RecordedRequest &request) {
            if (request.path.endsWith(QLatin1String("/launch-authorizations"))) {
                note("prepare");
                return prepare(request);
            }
            note("create");
            return create(request);
        });
        // The order of the checks matters: a creation read back as /me/membership-operations/op-1
        // also contains the path tested further down. If that test came first, the creation would
        // be answered with the launch operation op-2.
        server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), [this](const RecordedRequest &request) {
            // Without the App Store routes the creation is read back as an operation too.
            if (request.path.contains(QLatin1String("/purchase-intent-decisions/")) || request.path.endsWith(QLatin1String("/op-1"))) {
                note("decision");
                return FakeResponse::envelope(intentDecision);
            }
            if (request.path.contains(QLatin1String("/membership-operations/"))) {
                note("operation");
                return FakeResponse::envelope(launchOperation);
            }
            // Whatever GET is left counts as an order read, and it returns the order as it is now,
            // including changes made by a channel callback a moment earlier.
            note("order");
            return FakeResponse::envelope(order);
        });
    }
    // Ends the requests in the destructor body, while the members that the handlers refer to still
    // exist; they are destroyed only after this body has run.
    ~OriginalOperationFixture() { endRequests(); }

    // Reads the journal afresh on each call and writes "-" for the stage when no record is stored.
    // Tests also call it from a channel callback, which places the launch in the same sequence as
    // the requests.
    void note(const char *what)
    {
        const std::optional<PurchaseJournalRecord> record = stored();
        seen.append(QString::fromLatin1(what) + u' ' + (record ? record->stage : QStringLiteral("-")));
    }
    [[nodiscard]] std::string seenText() const { return seen.join(QStringLiteral(", ")).toStdString(); }
    // The session is fixed here, while the callback returns liveSession each time it is asked. A
    // test that changes liveSession thus makes the account appear to change under a running
    // operation. The callbacks capture this, so the coordinator must be destroyed before the
    // fixture, which declaring it later in the test ensures.
    std::unique_ptr<PurchaseCoordinator> coordinator(std::shared_ptr<const PurchaseChannelAdapter> channel)
    {
        PurchaseCoordinator::Dependencies dependencies { std::move(channel), journal,
            std::make_shared<NetworkMembershipPurchaseRepository>(client()), scope, session, [this] { return liveSession; },
            [this]() -> QString { return QStringLiteral("op-") + QString::number(++newIds); }, [] { return true; } };
        return std::make_unique<PurchaseCoordinator>(std::move(dependencies), clock);
    }
    // Uses op-1, the same id as the scripted creation and its read-back route; another id would no
    // longer reach the decision branch by its path ending.
    static PurchaseCommand command() { return PurchaseCommand(QStringLiteral("op-1"), Json { { "quote_id", "q-1" } }); }
    // Stores a record as an earlier session left it.
    void seed(const char *stage, std::function<void(PurchaseJournalRecord &)> change = {})
    {
        // Starts with order and intent already known and the launch fields empty. For the stage
        // intent_creating a test has to reset both ids in the callback, which runs before the
        // record is written.
        PurchaseJournalRecord record { scope, command(), QString::fromLatin1(stage), QStringLiteral("o-1"), QStringLiteral("in-1"), {}, {}, {}, {}, {} };
        if (change)
            change(record);
        testsupport::runTask(journal->writePreservingCancellation(record));
        // Drops the calls made by seeding, so that a later look at the store's calls shows only
        // what the coordinator did.
        store->clearCalls();
    }
    // Keeps the order of arrival, so index 0 is the first attempt and index 1 its retry.
    [[nodiscard]] QList<RecordedRequest> posts() const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : server.requests()) {
            if (request.method == QLatin1String("POST"))
                found.append(request);
        }
        return found;
    }
};

// Walks through a creation whose reply is lost: the POST fails, the state becomes unknown, a query
// reads op-1 back, and only then may the same command be sent again.
TEST(PurchaseOriginalTest, ALostCreationReplyIsReadBackAndRetriedUnderTheSameOperationId)
{
    OriginalOperationFixture f;
    f.create = [](const RecordedRequest &) { return FakeResponse::raw(503, QByteArrayLiteral("unavailable")); };
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    testsupport::runTask(coordinator->original().purchase(OriginalOperationFixture::command()));
    ASSERT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    // After a 503 the server may or may not have created the order, so a retry stays closed until
    // the read-back has given an answer.
    EXPECT_FALSE(coordinator->store().canRetryOriginal());

    // The query reads the creation operation back, never an order; "not_found" allows one retry.
    testsupport::runTask(coordinator->original().queryOriginal());
    // The first entry shows intent_creating already stored when the POST arrived. Without that
    // order of steps, a crash during the request would leave no record of the operation to query.
    EXPECT_EQ(f.seenText(), "create intent_creating, decision intent_creating");
    EXPECT_TRUE(f.server.requests().last().path.endsWith(QLatin1String("/me/membership-operations/op-1")));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("原操作仍待核验，不会重复创建购买")));
    ASSERT_TRUE(coordinator->store().canRetryOriginal());

    f.create = [&f](const RecordedRequest &) { return FakeResponse::envelope(f.creation); };
    testsupport::runTask(coordinator->original().retryOriginal());
    const QList<RecordedRequest> posts = f.posts();
    ASSERT_EQ(posts.size(), 2);
    // Key and body must both equal those of the first POST. With a new key the server could not
    // recognise the second request as the same operation and might open a second purchase.
    EXPECT_EQ(posts[1].header("Idempotency-Key"), QByteArray("op-1"));
    EXPECT_EQ(posts[1].json, posts[0].json);
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::readyToLaunch);
    EXPECT_FALSE(coordinator->state().running);
    EXPECT_EQ(f.stored()->orderId, QStringLiteral("o-1"));
    EXPECT_EQ(f.stored()->stage.toStdString(), "ready_to_launch");
    EXPECT_FALSE(coordinator->store().canRetryOriginal());

    // The flag is spent: a second retry sends nothing.
    testsupport::runTask(coordinator->original().retryOriginal());
    EXPECT_EQ(f.posts().size(), 2);
}

// Recovers a creation whose order is not yet known under three unhelpful answers. None of them may
// open a retry, send a POST or alter the stored stage, since none says that the operation is
// absent.
TEST(PurchaseOriginalTest, AnUndecidedCreationAllowsNoRetryAndAFailedQueryKeepsTheOriginal)
{
    struct Case {
        const char *name;
        std::function<void(OriginalOperationFixture &)> arrange;
        const char *message;
        bool pending; // the operation id stays pending; a denial hides the journal's facts until it is read again
    };
    // The two cases that register the GET route again replace the fixture's handler, so these
    // reads leave no entry in seen. The first case only changes the decision the normal handler
    // returns.
    const std::vector<Case> cases = {
        { "the server cannot tell yet",
            [](OriginalOperationFixture &f) { f.intentDecision["state"] = "unknown"; }, "原操作仍待核验，不会重复创建购买", true },
        { "the read fails",
            [](OriginalOperationFixture &f) {
                f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
                    testsupport::always(FakeResponse::raw(503, QByteArrayLiteral("down"))));
            },
            "原单状态暂时未知，请稍后再查", true },
        { "the account is refused",
            [](OriginalOperationFixture &f) {
                f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
                    testsupport::always(FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权访问" } })));
            },
            "当前账号无法读取原购买记录，请重新核对账号与访问权限", false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OriginalOperationFixture f;
        // A creation still in progress has neither an order nor an intent id, so recovery must
        // query the operation op-1 instead of reading an order.
        f.seed("intent_creating", [](PurchaseJournalRecord &record) {
            record.orderId.reset();
            record.intentId.reset();
        });
        c.arrange(f);
        auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
        testsupport::runTask(coordinator->original().recover());

        // Readiness follows the same flag as the pending id: an undecided answer or a failed read
        // still leaves a recovered original to work with, while the 403 leaves recovery
        // unfinished.
        EXPECT_EQ(coordinator->store().recoveryReady(), c.pending);
        EXPECT_EQ(shown(coordinator->state().message), shown(QString::fromUtf8(c.message)));
        EXPECT_EQ(coordinator->state().pendingOperationId.has_value(), c.pending);
        EXPECT_FALSE(coordinator->store().canRetryOriginal());
        EXPECT_FALSE(coordinator->state().querying);
        EXPECT_TRUE(f.posts().isEmpty());
        // Even after the refusal the record is still in the journal; what disappears is its view
        // in the state, so a later recovery can find the original again.
        EXPECT_EQ(f.stored()->stage.toStdString(), "intent_creating");
    }
}

// Follows an undisturbed launch from recovery to the channel and checks at each point which stage
// was already stored.
TEST(PurchaseOriginalTest, ContinuingJournalsEachLaunchStepBeforeItIsTaken)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto channel = std::make_shared<LaunchingPurchaseChannel>();
    // Notes the journal from inside the launch, so the expected sequence can show the channel
    // being reached only after launch_requested was written.
    channel->onLaunch = [&f] { f.note("launch"); };
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

    ASSERT_FALSE(f.posts().isEmpty()) << shown(coordinator->state().message);
    // Traced in order: recover() reads the order, continueOriginal() reads it again before acting,
    // the preparation is posted under launch_preparing, the channel runs under launch_requested,
    // and a last order read follows the launch.
    EXPECT_EQ(f.seenText(),
        "order ready_to_launch, order ready_to_launch, prepare launch_preparing, launch launch_requested, order launch_requested");
    const RecordedRequest prepare = f.posts().first();
    EXPECT_TRUE(prepare.path.endsWith(QLatin1String("/payments/purchase-intents/in-1/launch-authorizations")));
    EXPECT_EQ(prepare.header("Idempotency-Key"), QByteArray("op-2"));
    EXPECT_EQ(prepare.json, Json({ { "confirmation_revision", "rev-1" }, { "operation_id", "op-2" } }));
    EXPECT_EQ(channel->launched, QStringList { QStringLiteral("at-1") });
    const std::optional<PurchaseJournalRecord> stored = f.stored();
    EXPECT_EQ(stored->stage.toStdString(), "launch_requested");
    // The operation, attempt and revision are kept with the stage so that a later session can
    // still query or cancel exactly this attempt.
    EXPECT_EQ(stored->launchOperationId, QStringLiteral("op-2"));
    EXPECT_EQ(stored->attemptId, QStringLiteral("at-1"));
    EXPECT_EQ(stored->launchConfirmationRevision, QStringLiteral("rev-1"));
    // The authorization is gone from the state once it was used, so continuing again cannot launch
    // with the same one.
    EXPECT_FALSE(coordinator->state().launchAuthorization);
    EXPECT_FALSE(coordinator->state().running);
}

// Covers a lost reply to the preparation instead of the creation. The journal stays at
// launch_preparing with op-2, and that operation must be read back before it is sent again.
TEST(PurchaseOriginalTest, ALostLaunchPreparationIsReadBackAndPreparedAgainUnderItsOperationId)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    f.prepare = [](const RecordedRequest &) { return FakeResponse::raw(503, QByteArrayLiteral("lost")); };
    auto channel = std::make_shared<LaunchingPurchaseChannel>();
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("渠道调起结果待核验，请查询原单")));
    EXPECT_EQ(f.stored()->stage.toStdString(), "launch_preparing");

    // Continuing without an authorization in hand queries instead: the preparation is unknown to the server.
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    // The query reads the launch operation and ends with the order. The operation's "not_found"
    // opens the retry, while the order read confirms what is being continued.
    EXPECT_TRUE(f.server.requests().last().path.endsWith(QLatin1String("/payment-orders/o-1")));
    EXPECT_TRUE(f.seen.contains(QStringLiteral("operation launch_preparing")));
    ASSERT_TRUE(coordinator->store().canRetryOriginal());

    f.prepare = [&f](const RecordedRequest &) { return FakeResponse::envelope(f.authorization); };
    testsupport::runTask(coordinator->original().retryOriginal());
    ASSERT_EQ(f.posts().size(), 2);
    // The retry takes op-2 from the journal. A newly generated id would have been op-3 and would
    // have made this a second preparation in place of a repeated one.
    EXPECT_EQ(f.posts()[1].header("Idempotency-Key"), QByteArray("op-2"));
    EXPECT_EQ(f.posts()[1].json, f.posts()[0].json);
    // The retry fetches the authorization but does not launch. The channel is reached only by the
    // next continueOriginal(), which brings a fresh confirmation.
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::readyToLaunch);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("原授权已核验，请再次确认后继续")));
    EXPECT_TRUE(coordinator->store().hasLaunchAuthorization());

    // The authorization in hand is used without a new preparation.
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    EXPECT_EQ(f.posts().size(), 2);
    EXPECT_EQ(channel->launched, QStringList { QStringLiteral("at-1") });
    EXPECT_EQ(f.stored()->stage.toStdString(), "launch_requested");
}

// Here the preparation did succeed and only its reply was missed. The query takes the
// authorization out of the operation's result and stores at-1, without posting anything that would
// need a retry.
TEST(PurchaseOriginalTest, ASucceededPreparationReadBackKeepsItsAuthorizationUntilItExpires)
{
    OriginalOperationFixture f;
    // Operation id and revision are what an interrupted preparation leaves behind; the attempt id
    // is left out because it is learned only from the reply.
    f.seed("launch_preparing", [](PurchaseJournalRecord &record) {
        record.launchOperationId = QStringLiteral("op-2");
        record.launchConfirmationRevision = QStringLiteral("rev-1");
    });
    f.launchOperation = Json { { "state", "succeeded" }, { "operation_id", "op-2" }, { "kind", "prepare_purchase_launch" },
        { "result", f.authorization } };
    f.order["stage"] = "launch_preparing";
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    testsupport::runTask(coordinator->original().recover());

    EXPECT_EQ(f.stored()->stage.toStdString(), "launch_preparing");
    EXPECT_EQ(f.stored()->attemptId, QStringLiteral("at-1"));
    EXPECT_TRUE(coordinator->store().hasLaunchAuthorization());
    EXPECT_FALSE(coordinator->store().canRetryOriginal());

    // The expiry is read on the coordinator's clock.
    f.clock.setNow(Instant::parseIso(QStringLiteral("2024-01-01T00:10:00Z")).value());
    EXPECT_FALSE(coordinator->store().hasLaunchAuthorization());
}

// Each case breaks one condition between authorization and order: o-2 against o-1, rev-0 against
// rev-1, or an expiry already past. In all of them the channel must stay untouched and the
// original must remain pending.
TEST(PurchaseOriginalTest, AnAuthorizationThatDoesNotFitTheOrderIsNeverLaunched)
{
    struct Case {
        const char *name;
        std::function<void(OriginalOperationFixture &)> arrange;
    };
    const std::vector<Case> cases = {
        { "another order", [](OriginalOperationFixture &f) { f.authorization["order_id"] = "o-2"; } },
        { "another revision", [](OriginalOperationFixture &f) { f.authorization["confirmation_revision"] = "rev-0"; } },
        { "expired before the launch",
            [](OriginalOperationFixture &f) {
                // Moves the clock inside the reply, one second past the expiry of 00:10:00. The
                // order was read before the jump, so the authorization alone is out of date when
                // the coordinator judges it.
                f.prepare = [&f](const RecordedRequest &) {
                    f.clock.setNow(Instant::parseIso(QStringLiteral("2024-01-01T00:10:01Z")).value());
                    return FakeResponse::envelope(f.authorization);
                };
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OriginalOperationFixture f;
        f.seed("ready_to_launch");
        c.arrange(f);
        auto channel = std::make_shared<LaunchingPurchaseChannel>();
        auto coordinator = f.coordinator(channel);
        testsupport::runTask(coordinator->original().recover());
        testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

        EXPECT_TRUE(channel->launched.isEmpty());
        EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
        EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("渠道调起结果待核验，请查询原单")));
        EXPECT_EQ(coordinator->state().pendingOperationId, QStringLiteral("op-1"));
        // The preparation did reach the server, so the stage may not fall back to ready_to_launch;
        // the original has to be queried first.
        EXPECT_EQ(f.stored()->stage.toStdString(), "launch_preparing");
    }
}

// Withdraws the confirmation at the last point before the preparation is sent, to show that
// storing the step does not commit the purchase to it.
TEST(PurchaseOriginalTest, AConfirmationThatLapsesSendsNoPreparation)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto channel = std::make_shared<LaunchingPurchaseChannel>();
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    int asked = 0;
    // Holds for the two checks around the order read, lapses once the preparation is stored.
    testsupport::runTask(coordinator->launch().continueOriginal([&asked] { return ++asked <= 2; }));

    EXPECT_TRUE(f.posts().isEmpty());
    EXPECT_TRUE(channel->launched.isEmpty());
    // As no request left the client, there is no operation to read back and the journal can return
    // to ready_to_launch, unlike after a lost reply.
    EXPECT_EQ(f.stored()->stage.toStdString(), "ready_to_launch");
    EXPECT_EQ(shown(coordinator->state().message), shown(applePurchaseBlockText(QStringLiteral("apple_purchase_not_started"))));
    EXPECT_FALSE(coordinator->state().running);
}

// An order that may be paid only for a limited time: it was created at 00:00 and can be continued
// until 00:15. Authorization and stored command must name the same policy, so tests using this set
// all three.
Json windowedOrder()
{
    Json order = originalOrderReply();
    order["intent_policy"] = "fixed_window_15m_v1";
    order["continuation_expires_at"] = "2024-01-01T00:15:00Z";
    return order;
}

// A cancelled payment normally ends the original. With a window still open, the attempt alone is
// closed and the order returns to ready_to_launch for another try.
TEST(PurchaseOriginalTest, ACancelledPaymentReopensAWindowedOrderWithTimeLeft)
{
    OriginalOperationFixture f;
    f.order = windowedOrder();
    f.authorization["intent_policy"] = "fixed_window_15m_v1";
    f.seed("ready_to_launch", [](PurchaseJournalRecord &record) {
        record.command = PurchaseCommand(QStringLiteral("op-1"), Json { { "intent_policy", "fixed_window_15m_v1" } });
    });
    auto channel = std::make_shared<ReportingPurchaseChannel>();
    channel->onLaunch = [&f] {
        // Marks at-1 as resolved before the error is thrown, so the order read after the
        // cancellation already shows that the server has closed this attempt.
        f.order["resolved_attempt_id"] = "at-1";
        throw applePurchaseBlockedError(QStringLiteral("apple_purchase_cancelled"));
    };
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

    // A windowed original repeats its policy in the preparation body; the plain order's body
    // consists of the revision and the operation id only.
    EXPECT_EQ(f.posts().first().json,
        Json({ { "confirmation_revision", "rev-1" }, { "intent_policy", "fixed_window_15m_v1" }, { "operation_id", "op-2" } }));
    // The channel offers both ways to report, and the windowed order uses the one that carries an
    // outcome; no "cancel" entry appears next to it.
    EXPECT_EQ(channel->reports, QStringList { QStringLiteral("user_cancelled at-1 in-1") });
    const std::optional<PurchaseJournalRecord> stored = f.stored();
    EXPECT_EQ(stored->stage.toStdString(), "ready_to_launch");
    // Operation and attempt are cleared together with the cancellation. If they stayed, the next
    // launch would be tied to the attempt that was just closed.
    EXPECT_FALSE(stored->launchOperationId);
    EXPECT_FALSE(stored->attemptId);
    EXPECT_FALSE(stored->cancellationReason);
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::readyToLaunch);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("本次付款已取消，原订单仍可在有效时间内继续付款。")));
    // The outcome is remembered for display, while no known cancellation remains: such a flag
    // would block the order that has just been reopened.
    EXPECT_EQ(coordinator->store().lastAttemptOutcome(), PurchaseAttemptOutcome::cancelled);
    EXPECT_FALSE(coordinator->store().hasKnownCancellation());
}

// Follows a cancellation that the channel reported but the order does not yet reflect. It must
// outlive queries and further attempts to continue, until the server shows the order as closed.
TEST(PurchaseOriginalTest, AnUnreportedCancellationStaysInTheJournalUntilTheServerKnows)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto channel = std::make_shared<ReportingPurchaseChannel>();
    channel->onLaunch = [&f] {
        // The order read after the error still shows an attempt in progress, which is why the
        // report alone does not settle the cancellation.
        f.order["stage"] = "launch_requested";
        throw applePurchaseBlockedError(QStringLiteral("apple_purchase_not_started"));
    };
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

    // The server still shows the order awaiting payment: the cancellation is kept and can be retried.
    const QString blocked = applePurchaseBlockText(QStringLiteral("apple_purchase_not_started"));
    EXPECT_EQ(channel->reports, QStringList { QStringLiteral("cancel at-1 in-1") });
    EXPECT_EQ(f.stored()->stage.toStdString(), "cancellation_pending");
    EXPECT_EQ(f.stored()->cancellationReason, QStringLiteral("apple_purchase_not_started"));
    EXPECT_EQ(f.stored()->attemptId, QStringLiteral("at-1"));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(shown(coordinator->state().message), shown(blocked + QString::fromUtf8("原单取消尚待同步，可重试取消原单。")));
    EXPECT_TRUE(coordinator->store().hasKnownCancellation());
    EXPECT_TRUE(coordinator->store().canRetryOriginal());
    EXPECT_EQ(coordinator->store().lastAttemptOutcome(), PurchaseAttemptOutcome::notStarted);

    // A later read that still awaits payment keeps the cancellation; nothing launches again.
    f.order["stage"] = "ready_to_launch";
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    EXPECT_EQ(f.stored()->stage.toStdString(), "cancellation_pending");
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    // A stored cancellation takes precedence over an order that looks ready: the server's stage
    // says ready_to_launch, yet the channel is not called a second time.
    EXPECT_EQ(channel->launched.size(), 1);

    // Once the server closed the order, the retry completes the cancellation.
    f.order["verification"] = "closed";
    f.order["stage"] = "terminal";
    f.order["can_continue"] = false;
    testsupport::runTask(coordinator->original().retryOriginal());
    // By now the attempt was reported twice but launched once; repeating the report is how a
    // cancellation is pushed through.
    EXPECT_EQ(channel->reports.size(), 2);
    EXPECT_EQ(f.stored()->stage.toStdString(), "terminal");
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::stopped);
    EXPECT_EQ(shown(coordinator->state().message), shown(blocked));
    EXPECT_FALSE(coordinator->store().canRetryOriginal());
}

// Makes the journal refuse the cancellation itself. Until the retry, the knowledge that nothing
// was bought exists only in the coordinator's memory.
TEST(PurchaseOriginalTest, ACancellationTheStoreRefusedIsStoredByTheRetry)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto channel = std::make_shared<LaunchingPurchaseChannel>(); // cannot report attempts
    channel->onLaunch = [&f] {
        // Set inside the launch because launch_requested has to be written first. An earlier
        // failure would stop the flow before the channel was reached.
        f.store->setFailure(InMemorySecureStore::Operation::Write, ClientError::Kind::Storage);
        throw applePurchaseBlockedError(QStringLiteral("apple_purchase_cancelled"));
    };
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

    const QString blocked = applePurchaseBlockText(QStringLiteral("apple_purchase_cancelled"));
    // The journal still claims a requested launch while the store object knows better, so
    // canRetryOriginal() must be offered on the strength of the remembered cancellation.
    EXPECT_EQ(f.stored()->stage.toStdString(), "launch_requested");
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(shown(coordinator->state().message), shown(blocked + QString::fromUtf8("原订单状态仍待同步，请查询原单。")));
    EXPECT_TRUE(coordinator->store().hasKnownCancellation());
    ASSERT_TRUE(coordinator->store().canRetryOriginal());
    EXPECT_FALSE(coordinator->store().canRefreshPendingPurchase());

    f.store->setFailure(InMemorySecureStore::Operation::Write, std::nullopt);
    testsupport::runTask(coordinator->original().retryOriginal());
    // The retry now stores the cancellation but gets no further: this channel cannot report the
    // attempt, so the original stays pending with its own message.
    EXPECT_EQ(f.stored()->stage.toStdString(), "cancellation_pending");
    EXPECT_EQ(f.stored()->cancellationReason, QStringLiteral("apple_purchase_cancelled"));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("本次未发起购买，原单取消尚未完成，请保留原单并稍后重试。")));
    EXPECT_TRUE(coordinator->store().hasKnownCancellation());
}

// Separates what must survive a session change from what must not. The cancellation is still
// written to the journal of the account that started the purchase, but nothing is reported and the
// visible state stops changing.
TEST(PurchaseOriginalTest, ABlockAfterTheSessionChangedStillBecomesAKnownCancellation)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto channel = std::make_shared<ReportingPurchaseChannel>();
    channel->onLaunch = [&f] {
        // A new generation with the same user is enough to make the running operation stale.
        f.liveSession.identity.generation = 2;
        throw applePurchaseBlockedError(QStringLiteral("apple_purchase_cancelled"));
    };
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    int notifications = 0;
    // Connected after recover(), so that the state changes made by the recovery are not part of
    // the count.
    QObject::connect(&coordinator->store(), &StateHolderBase::stateChanged, [&] { ++notifications; });
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

    const std::optional<PurchaseJournalRecord> stored = f.stored();
    EXPECT_EQ(stored->stage.toStdString(), "cancellation_pending");
    EXPECT_EQ(stored->cancellationReason, QStringLiteral("apple_purchase_cancelled"));
    EXPECT_TRUE(channel->reports.isEmpty());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::launchRequested);
    EXPECT_EQ(notifications, 2); // running, then the launch request; nothing after the change
}

// A purchase awaiting approval is neither failed nor cancelled. The attempt id is stored as
// pending, and later checks ask the channel and the server again without a second launch.
TEST(PurchaseOriginalTest, APurchaseHeldForApprovalIsRecheckedWithoutLaunchingAgain)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto channel = std::make_shared<ReportingPurchaseChannel>();
    channel->onLaunch = [&f] {
        f.order["stage"] = "launch_requested";
        throw applePurchasePendingError();
    };
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

    EXPECT_EQ(f.stored()->applePendingAttemptId, QStringLiteral("at-1"));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::awaitingVerification);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("Apple 购买请求等待确认，请核对原单或查看购买帮助；请勿重复付款。")));
    EXPECT_TRUE(coordinator->store().hasApplePendingRequest());
    ASSERT_TRUE(coordinator->store().canRefreshPendingPurchase());

    testsupport::runTask(coordinator->original().refreshPendingPurchase());
    EXPECT_EQ(channel->pendingRefreshes, 1);
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::awaitingVerification);
    // The channel's check found nothing and the order is unchanged, so the phase must stay at
    // awaitingVerification: a missing transaction is not evidence of a cancelled request.
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("Apple 购买请求仍待确认，请保留原单；未查到交易不代表请求已取消。")));

    // Takes the server away for the second check. The phase then drops to unknown, while the
    // launch count below shows that even a failed check starts no purchase.
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), testsupport::always(FakeResponse::raw(503, QByteArrayLiteral("down"))));
    testsupport::runTask(coordinator->original().refreshPendingPurchase());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("原 Apple 购买暂时无法核实，请稍后重试；原单仍保留，本次未发起购买。")));
    EXPECT_EQ(channel->launched.size(), 1);
}

// The channel's confirmation decides the phase even if the order lags behind or the launch itself
// throws. The message tells the cases apart: a notice that the order is still being checked, or
// none once the order has settled too.
TEST(PurchaseOriginalTest, ADeliveryTheChannelConfirmedShowsDeliveredBeforeTheOrderDoes)
{
    struct Case {
        const char *name;
        bool launchFails;
        bool orderSettled;
        const char *message;
    };
    const char *pendingText = "本次购买权益已入账，原订单记录仍待核对。请勿重复付款，可在会员中心查看权益。";
    const std::vector<Case> cases = {
        { "the order still verifies", false, false, pendingText },
        { "the launch reports an error", true, false, pendingText },
        { "the order delivered too", false, true, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OriginalOperationFixture f;
        f.seed("ready_to_launch");
        auto channel = std::make_shared<ReportingPurchaseChannel>();
        channel->confirmedAttempt = QStringLiteral("at-1");
        channel->onLaunch = [&f, &c] {
            f.order["stage"] = "launch_requested";
            // Only this case makes the order itself verified, delivered and terminal, with an
            // amount of 1800 minor units, that is 18.00 yuan. In the others it stays at
            // launch_requested.
            if (c.orderSettled) {
                f.order["verification"] = "verified";
                f.order["delivery"] = "delivered";
                f.order["stage"] = "terminal";
                f.order["amount"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
            }
            // An ordinary client error, neither a block nor a pending request, must not hide a
            // delivery that is already confirmed.
            if (c.launchFails)
                throw ClientError(ClientError::Domain::Membership, ClientError::Kind::State, QStringLiteral("lost"), false);
        };
        auto coordinator = f.coordinator(channel);
        testsupport::runTask(coordinator->original().recover());
        testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));

        EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::delivered);
        EXPECT_EQ(shown(coordinator->state().message), c.message ? std::string(c.message) : shown(std::nullopt));
        // With the delivery confirmed no operation stays pending, even while the order record is
        // still being checked; otherwise the user would be held to a purchase that is already
        // done.
        EXPECT_FALSE(coordinator->state().pendingOperationId);
    }
}

// Asks the coordinator's guard twice within one launch, with one condition changed in between. The
// first half lets time run out, the second withdraws the confirmation.
TEST(PurchaseOriginalTest, TheLaunchGuardOfAWindowedOrderLapsesWithItsPaymentTime)
{
    OriginalOperationFixture f;
    f.order = windowedOrder();
    f.authorization["intent_policy"] = "fixed_window_15m_v1";
    f.seed("ready_to_launch", [](PurchaseJournalRecord &record) {
        record.command = PurchaseCommand(QStringLiteral("op-1"), Json { { "intent_policy", "fixed_window_15m_v1" } });
    });
    auto channel = std::make_shared<GuardedPurchaseChannel>();
    QList<bool> answers;
    channel->onGuard = [&](const std::function<bool()> &guard) {
        answers.append(guard());
        // The confirmation stays true throughout this half, so the second answer turns false
        // through the passing of time alone.
        f.clock.advance(15min);
        answers.append(guard());
    };
    // Shared by both halves through references. It must still be true when the second launch
    // starts, and it becomes false only between the two guard calls there.
    bool confirmed = true;
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([&confirmed] { return confirmed; }));

    EXPECT_EQ(answers, QList<bool>({ true, false }));
    EXPECT_EQ(channel->launched, QStringList { QStringLiteral("at-1") });

    // A confirmation the user withdrew closes the guard too.
    OriginalOperationFixture g;
    // A plain order without a payment window, and the clock is not moved, so the withdrawn
    // confirmation is the only thing that can close the guard.
    g.seed("ready_to_launch");
    auto plain = std::make_shared<GuardedPurchaseChannel>();
    answers.clear();
    plain->onGuard = [&](const std::function<bool()> &guard) {
        answers.append(guard());
        confirmed = false;
        answers.append(guard());
    };
    auto second = g.coordinator(plain);
    testsupport::runTask(second->original().recover());
    testsupport::runTask(second->launch().continueOriginal([&confirmed] { return confirmed; }));
    EXPECT_EQ(answers, QList<bool>({ true, false }));
}

// A new purchase, op-9, meets a journal that already holds op-1. The coordinator reads the stored
// original first and, as it is still open, drops the new command without sending it or overwriting
// the record.
TEST(PurchaseOriginalTest, APurchaseReadsAStoredOriginalFirstAndSendsNothingWhileItIsOpen)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    testsupport::runTask(coordinator->original().purchase(PurchaseCommand(QStringLiteral("op-9"), Json { { "quote_id", "q-9" } })));

    EXPECT_EQ(f.seenText(), "order ready_to_launch");
    EXPECT_TRUE(f.posts().isEmpty());
    EXPECT_TRUE(coordinator->store().recoveryReady());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::readyToLaunch);
    EXPECT_EQ(f.stored()->command.operationId(), u"op-1");
}

// An order the server opened but the journal does not know. Its ids belong together: the order id
// is "intent_" followed by the operation id op-7, which also serves as intent id and revision. The
// confirmation fields carry what is needed to rebuild the command.
Json adoptableOrderReply()
{
    Json order = originalOrderReply();
    order["order_id"] = "intent_op-7";
    order["operation_id"] = "op-7";
    order["intent_id"] = "op-7";
    order["confirmation_revision"] = "op-7";
    order["confirmation_catalog_revision"] = "cat-3";
    order["confirmation_legal_versions"] = Json { { "membership_terms", "v2" } };
    order["confirmation_price"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
    return order;
}

// With an empty journal, adoption reads the order, rebuilds the purchase command from it and
// stores the result as if this client had kept it all along.
TEST(PurchaseOriginalTest, AnAdoptableServerOrderBecomesTheOriginal)
{
    OriginalOperationFixture f;
    f.order = adoptableOrderReply();
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    EXPECT_TRUE(testsupport::runTask(coordinator->original().adoptOriginalOrder(QStringLiteral("intent_op-7"))));

    const std::optional<PurchaseJournalRecord> stored = f.stored();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->stage.toStdString(), "ready_to_launch");
    EXPECT_EQ(stored->orderId, QStringLiteral("intent_op-7"));
    EXPECT_EQ(stored->intentId, QStringLiteral("op-7"));
    EXPECT_EQ(stored->command.operationId(), u"op-7");
    // The payload is put together from the order: product, channel, catalogue revision, legal
    // versions and operation id. The price is not part of it, although an order without a valid
    // price is not adoptable.
    EXPECT_EQ(stored->command.payload(),
        Json({ { "product_id", "membership_month" }, { "channel", "apple_iap" }, { "catalog_revision", "cat-3" },
            { "legal_versions", { { "membership_terms", "v2" } } }, { "operation_id", "op-7" } }));
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::readyToLaunch);
    EXPECT_TRUE(f.posts().isEmpty());
    // The same order passes the check on its own fields, but it can no longer be adopted now that
    // an original is stored.
    EXPECT_FALSE(coordinator->store().canAdoptOriginalOrder(MembershipPurchaseOrder::decode(f.order)));
}

// Starts each case from an adoptable order and spoils a single field, so a failure names the
// condition that was lost. The static check judges the order alone; the part after the loop sends
// a refused order through the whole adoption.
TEST(PurchaseOriginalTest, OnlyTheClientsOwnUntouchedYuanOrderIsAdoptable)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> change;
        bool adoptable;
    };
    const std::vector<Case> cases = {
        { "as the server opened it", [](Json &) {}, true },
        { "another order id", [](Json &order) { order["order_id"] = "intent_op-8"; }, false },
        { "another currency", [](Json &order) { order["confirmation_price"]["currency"] = "USD"; }, false },
        { "a zero price", [](Json &order) { order["confirmation_price"]["minor_units"] = 0; }, false },
        { "no legal versions", [](Json &order) { order.erase("confirmation_legal_versions"); }, false },
        { "another product", [](Json &order) { order["product_id"] = "membership_week"; }, false },
        { "a trial", [](Json &order) { order["kind"] = "free_trial"; }, false },
        { "already paying", [](Json &order) { order["verification"] = "pending"; }, false },
        { "cannot continue", [](Json &order) { order["can_continue"] = false; }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json order = adoptableOrderReply();
        c.change(order);
        EXPECT_EQ(PurchaseStore::adoptableOrder(MembershipPurchaseOrder::decode(order)), c.adoptable);
    }

    OriginalOperationFixture f;
    f.order = adoptableOrderReply();
    // The requested id and the returned one agree, but intent_op-8 does not belong to operation
    // op-7, so the order is refused and the journal stays empty.
    f.order["order_id"] = "intent_op-8";
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    EXPECT_FALSE(testsupport::runTask(coordinator->original().adoptOriginalOrder(QStringLiteral("intent_op-8"))));
    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("原单尚不能继续，请核对原购买状态")));
    EXPECT_FALSE(f.stored());
}

// Adoption waits for the server between looking at the journal and writing to it. A record that
// appears in that gap must win, or the other window's purchase would be lost.
TEST(PurchaseOriginalTest, AdoptionYieldsToAnOriginalStoredMeanwhile)
{
    OriginalOperationFixture f;
    f.order = adoptableOrderReply();
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    // Recovering on an empty journal first makes the coordinator believe that there is no
    // original, which is the outdated knowledge this test needs.
    testsupport::runTask(coordinator->original().recover());
    ASSERT_TRUE(coordinator->store().recoveryReady());
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), [&f](const RecordedRequest &) {
        // Another window of the same account stores its purchase while this one reads the order.
        PurchaseJournalRecord other { f.scope, PurchaseCommand(QStringLiteral("op-5"), Json::object()),
            QStringLiteral("intent_creating"), {}, {}, {}, {}, {}, {}, {} };
        // Written straight to the store under the key of the same account scope, so this
        // coordinator is not told of it and can notice it only by reading the journal again.
        f.store->setValue(purchaseJournalStorageKey(f.scope), QString::fromStdString(other.toJson().dump()));
        return FakeResponse::envelope(f.order);
    });
    EXPECT_FALSE(testsupport::runTask(coordinator->original().adoptOriginalOrder(QStringLiteral("intent_op-7"))));

    EXPECT_EQ(shown(coordinator->state().message), shown(QStringLiteral("已有原购买记录待核对，请先重新获取原单")));
    // Readiness is withdrawn because the recovered view no longer matches the journal; a new
    // recovery has to load op-5 before anything else may go on.
    EXPECT_FALSE(coordinator->store().recoveryReady());
    EXPECT_EQ(f.stored()->command.operationId(), u"op-5");
}

// Tries the disabled channel both before and after recovery. Before it, not even the journal is
// read; after it, neither continuing nor refreshing adds a request or a store call.
TEST(PurchaseOriginalTest, TheDisabledChannelContinuesNothingAndWritesNothing)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    auto coordinator = f.coordinator(std::make_shared<DisabledPurchaseChannelAdapter>());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.store->calls().isEmpty());
    EXPECT_FALSE(coordinator->state().running);

    testsupport::runTask(coordinator->original().recover());
    // Recovery may itself use the store and the server, so the calls are cleared and the requests
    // counted here, to measure only the two actions that follow.
    f.store->clearCalls();
    const int requests = int(f.server.requests().size());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    testsupport::runTask(coordinator->original().refreshPendingPurchase());
    EXPECT_EQ(f.server.requests().size(), requests);
    EXPECT_TRUE(f.store->calls().isEmpty());
    EXPECT_FALSE(coordinator->store().canRefreshPendingPurchase());
    EXPECT_FALSE(coordinator->store().hasConfirmedPurchaseDelivery());
    EXPECT_FALSE(coordinator->store().hasUnconfirmedPurchaseDelivery());
    EXPECT_FALSE(coordinator->store().hasUnmatchedPurchaseDelivery());
    EXPECT_FALSE(coordinator->store().hasLaunchAuthorization());
}

// The session changes while the preparation is under way, so a valid authorization comes back for
// a session that is no longer live. It must not be stored, shown or launched.
TEST(PurchaseOriginalTest, AnAuthorizationAnsweredAfterTheSessionChangedLaunchesNothing)
{
    OriginalOperationFixture f;
    f.seed("ready_to_launch");
    f.prepare = [&f](const RecordedRequest &) {
        f.liveSession.identity.generation = 2;
        return FakeResponse::envelope(f.authorization);
    };
    auto channel = std::make_shared<LaunchingPurchaseChannel>();
    auto coordinator = f.coordinator(channel);
    testsupport::runTask(coordinator->original().recover());
    testsupport::runTask(coordinator->launch().continueOriginal([] { return true; }));
    // Lets any remaining work finish first; otherwise the checks below, which expect nothing to
    // happen, could pass merely because it had not happened yet.
    testsupport::runUntilSettled();

    EXPECT_TRUE(channel->launched.isEmpty());
    // The record stays at launch_preparing without an attempt, so the original account can still
    // read the operation back later.
    EXPECT_EQ(f.stored()->stage.toStdString(), "launch_preparing");
    EXPECT_FALSE(f.stored()->attemptId);
    EXPECT_FALSE(coordinator->state().launchAuthorization);
    EXPECT_EQ(f.seenText(), "order ready_to_launch, order ready_to_launch, prepare launch_preparing");
}

// The user changes while the read-back is being answered. The reply is a full creation with o-1
// and in-1, so applying it would be plainly visible in the journal and the state.
TEST(PurchaseOriginalTest, AQueryAnsweredAfterTheSessionChangedIsDropped)
{
    OriginalOperationFixture f;
    f.seed("intent_creating", [](PurchaseJournalRecord &record) {
        record.orderId.reset();
        record.intentId.reset();
    });
    f.intentDecision = f.creation;
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), [&f](const RecordedRequest &) {
        f.liveSession.identity.userId = QStringLiteral("u2");
        return FakeResponse::envelope(f.intentDecision);
    });
    auto coordinator = f.coordinator(std::make_shared<LaunchingPurchaseChannel>());
    testsupport::runTask(coordinator->original().recover());
    testsupport::runUntilSettled();

    // One request means that the dropped answer did not lead to the order read that would
    // otherwise follow it. The record checked next is still the one under the first account's
    // scope.
    EXPECT_EQ(f.server.requests().size(), 1);
    EXPECT_FALSE(f.stored()->orderId);
    EXPECT_FALSE(coordinator->state().order);
    EXPECT_FALSE(coordinator->store().canRetryOriginal());
}

} // namespace

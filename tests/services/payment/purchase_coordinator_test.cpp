/*
 * Runs PurchaseCoordinator against a fake server, an in-memory secure store and a hand-advanced
 * clock, and checks the free functions behind its phases, journal stages and access denials. The
 * coordinator tests shape the canned replies, build the coordinator, run a section's task to its
 * end, then compare the snapshot in state(), the journal record in the store and the requests the
 * server recorded. The fixture's handlers read its reply fields when a request arrives, so a test
 * can change the next answer halfway through. The free functions are checked by tables of cases.
 */
#include "services/payment/purchase_coordinator.h"

#include "api/client/network_client_fixture.h"
#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/payment/purchase_coordinator_fixture.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_original_section.h"
#include "support/fake_clock.h"
#include "support/qtimer_range_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// The defaults describe an order that awaits payment and can be launched. Both ids match
// creationReply in the fixture, so a creation reply and the order read after it agree. The time
// tests count their distances from this server_time.
Json coordinatorOrder(const char *verification = "unverified", const char *stage = "ready_to_launch")
{
    return Json { { "order_id", "o-1" }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "paid_purchase" }, { "verification", verification }, { "delivery", "not_started" }, { "refund", "none" },
        { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" }, { "source_state", "none" },
        { "stage", stage }, { "can_continue", true }, { "intent_id", "in-1" } };
}

// The stage stays "delivering" whatever the arguments say, so when two such orders differ in
// phase, the cause is delivery, refund or kind.
Json coordinatorVerifiedOrder(const char *delivery, const char *refund = "none", const char *kind = "paid_purchase")
{
    Json order = coordinatorOrder("verified", "delivering");
    order["delivery"] = delivery;
    order["refund"] = refund;
    order["kind"] = kind;
    // kind is a plain char pointer; std::string makes this compare the text and not the address.
    order["amount"] = Json { { "minor_units", std::string(kind) == "free_trial" ? 0 : 1800 }, { "currency", "CNY" } };
    return order;
}

// Adds a coordinator and the replies of one successful purchase to the journal fixture. Tests
// declare the fixture before the coordinator because the coordinator is built on lambdas that
// capture the fixture, so it has to be destroyed first.
struct PurchaseCoordinatorFixture : paymenttest::PurchaseJournalFixture {
    testsupport::FakeClock coordinatorClock;
    // Built from coordinatorClock and so declared after it: members are initialized in declaration
    // order.
    testsupport::QTimerRangeClock qtimerClock { coordinatorClock };
    Json creationReply { { "state", "accepted" }, { "operation_id", "op-1" }, { "kind", "create_purchase_intent" },
        { "order_id", "o-1" }, { "intent_id", "in-1" } };
    Json orderReply = coordinatorOrder();
    // The journal text as it stood when the POST arrived, which is the proof that the write came
    // first. It stays empty if no POST reaches the default handler.
    std::optional<QString> storedWhenPosted;

    PurchaseCoordinatorFixture()
    {
        // The prefix "/" covers each path, so tests need not know the routes. A test that wants
        // another answer registers the same method and prefix again and relies on its own handler
        // taking over.
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/"), [this](const RecordedRequest &) {
            storedWhenPosted = store->value(purchaseJournalStorageKey(scope));
            return FakeResponse::envelope(creationReply);
        });
        server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), [this](const RecordedRequest &) {
            return FakeResponse::envelope(orderReply);
        });
    }
    // A destructor body runs before the members are destroyed, so requests end while the reply
    // fields that the handlers use still exist. Left to the base destructor, the same call would
    // come after they are gone.
    ~PurchaseCoordinatorFixture() { endRequests(); }

    std::unique_ptr<PurchaseCoordinator> coordinator(
        std::shared_ptr<const PurchaseChannelAdapter> channel = std::make_shared<paymenttest::LaunchingPurchaseChannel>())
    {
        // The live session is fetched through a callback, so a test can change liveSession while a
        // purchase is running. The next callback returns op-2, which cannot be mistaken for the
        // op-1 of command().
        PurchaseCoordinator::Dependencies dependencies { std::move(channel), journal,
            std::make_shared<NetworkMembershipPurchaseRepository>(client()), scope, session,
            [this] { return liveSession; }, [] { return QStringLiteral("op-2"); }, [] { return true; } };
        return std::make_unique<PurchaseCoordinator>(std::move(dependencies), qtimerClock);
    }
    static PurchaseCommand command() { return PurchaseCommand(QStringLiteral("op-1"), Json { { "quote_id", "q-1" } }); }
    [[nodiscard]] int requestCount(const char *method) const
    {
        return int(std::count_if(server.requests().begin(), server.requests().end(),
            [method](const RecordedRequest &request) { return request.method == QLatin1String(method); }));
    }
};

// Delivery, refund, verification and stage can point to different phases, and the table fixes
// which one decides. A delivered order that was revoked is stopped, so the refund outranks the
// delivery; a quarantined delivery is unknown even though its payment is verified.
TEST(PurchaseFlowPhaseTest, OrderProgressDecidesThePhase)
{
    struct Case {
        const char *name;
        Json order;
        PurchaseFlowPhase phase;
    };
    Json trialPending = coordinatorVerifiedOrder("pending", "none", "free_trial");
    const std::vector<Case> cases = {
        { "delivered", coordinatorVerifiedOrder("delivered"), PurchaseFlowPhase::delivered },
        { "stopped", coordinatorOrder("closed", "closed"), PurchaseFlowPhase::stopped },
        { "failed verification", coordinatorOrder("failed", "closed"), PurchaseFlowPhase::stopped },
        { "revoked", coordinatorVerifiedOrder("delivered", "revoked"), PurchaseFlowPhase::stopped },
        { "payment unknown", coordinatorOrder("unknown", "verifying"), PurchaseFlowPhase::unknown },
        { "quarantined", coordinatorVerifiedOrder("quarantined"), PurchaseFlowPhase::unknown },
        { "paid pending delivery", coordinatorVerifiedOrder("pending"), PurchaseFlowPhase::awaitingVerification },
        { "trial pending delivery", trialPending, PurchaseFlowPhase::awaitingVerification },
        { "awaiting payment, ready to launch", coordinatorOrder(), PurchaseFlowPhase::readyToLaunch },
        { "awaiting payment, launching", coordinatorOrder("pending", "launch_requested"), PurchaseFlowPhase::awaitingVerification },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(purchaseFlowPhaseFor(MembershipPurchaseOrder::decode(c.order)), c.phase);
    }
}

// mirrorOrderStage merges the journalled stage with an order that was read. An ordinary stage
// takes the order's, but a launch under way keeps its own until the order is terminal or names the
// record's attempt as resolved.
TEST(PurchaseFlowPhaseTest, ReadsOfTheJournalsOrderMirrorItsStage)
{
    struct Case {
        const char *name;
        const char *recordStage;
        const char *attempt;
        Json order;
        bool windowed;
        const char *stage;
        bool outcomeOpen;
    };
    // Names a-1, the attempt in the launch rows, as resolved. The launch_preparing row therefore
    // falls back to the order's ready_to_launch, while the cancellation_pending row keeps its
    // stage against the same order.
    Json resolved = coordinatorOrder();
    resolved["resolved_attempt_id"] = "a-1";
    // Closed through a-2 while the record holds a-1. With windowed set, the fate of a-1 stays
    // open: the stage remains launch_requested and outcomeOpen is true. Without it the closure
    // counts and the stage becomes closed.
    Json closedOnOther = coordinatorOrder("closed", "closed");
    closedOnOther["resolved_attempt_id"] = "a-2";
    const std::vector<Case> cases = {
        { "a plain stage follows the order", "intent_creating", nullptr, coordinatorOrder(), false, "ready_to_launch", false },
        { "a launch keeps its stage", "launch_requested", "a-1", coordinatorOrder("pending", "verifying"), false,
            "launch_requested", false },
        { "a terminal order ends the launch", "launch_requested", "a-1", coordinatorVerifiedOrder("delivered"), false,
            "delivering", false },
        { "the server reopened the attempt", "launch_preparing", "a-1", resolved, false, "ready_to_launch", false },
        { "a known cancellation is kept", "cancellation_pending", "a-1", resolved, false, "cancellation_pending", false },
        { "a windowed launch closed on another attempt", "launch_requested", "a-1", closedOnOther, true,
            "launch_requested", true },
        { "the same closure unwindowed", "launch_requested", "a-1", closedOnOther, false, "closed", false },
    };
    const PurchaseJournalScope scope = PurchaseJournalScope::forSession(QStringLiteral("u1"), QStringLiteral("b"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseJournalRecord record {
            .scope = scope, .command = PurchaseCoordinatorFixture::command(), .stage = QString::fromLatin1(c.recordStage) };
        if (c.attempt)
            record.attemptId = QString::fromLatin1(c.attempt);
        const PurchaseOrderMirror mirror = mirrorOrderStage(record, MembershipPurchaseOrder::decode(c.order), c.windowed);
        EXPECT_EQ(mirror.stage, QString::fromLatin1(c.stage));
        EXPECT_EQ(mirror.outcomeOpen, c.outcomeOpen);
    }
}

// The record is journalled before the POST so that a lost reply still leaves the operation id in
// the store to ask about.
TEST(PurchaseCoordinatorTest, JournalsThePurchaseBeforeCreatingItThenMirrorsTheOrder)
{
    PurchaseCoordinatorFixture f;
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->original().purchase(PurchaseCoordinatorFixture::command()));

    ASSERT_TRUE(f.storedWhenPosted);
    const PurchaseJournalRecord posted = PurchaseJournalRecord::decode(Json::parse(f.storedWhenPosted->toStdString()), f.scope);
    EXPECT_EQ(posted.stage, u"intent_creating");
    EXPECT_EQ(posted.command.operationId(), u"op-1");
    ASSERT_EQ(f.requestCount("POST"), 1);
    EXPECT_EQ(f.server.requests().first().header("Idempotency-Key"), QByteArray("op-1"));

    const PurchaseSnapshot &state = coordinator->state();
    EXPECT_EQ(state.phase, PurchaseFlowPhase::readyToLaunch);
    EXPECT_FALSE(state.message);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(state.orderFresh);
    const std::optional<PurchaseJournalRecord> stored = f.stored();
    ASSERT_TRUE(stored);
    // creationReply carries no stage; this one matches orderReply.
    EXPECT_EQ(stored->stage, u"ready_to_launch");
    EXPECT_EQ(stored->orderId, QStringLiteral("o-1"));
    EXPECT_EQ(stored->intentId, QStringLiteral("in-1"));
    EXPECT_TRUE(coordinator->store().hasUnresolved());

    // The original is unresolved: a second purchase does nothing.
    testsupport::runTask(coordinator->original().purchase(PurchaseCommand(QStringLiteral("op-9"), Json::object())));
    // Still the total from the first purchase. op-9 is a new id, so the refusal does not depend on
    // the two ids being equal.
    EXPECT_EQ(f.requestCount("POST"), 1);
}

// A purchase that could not be journalled could not be followed up after a lost reply, so the
// failed write ends it before the network is touched.
TEST(PurchaseCoordinatorTest, AFailedJournalWriteSendsNothing)
{
    PurchaseCoordinatorFixture f;
    f.store->setFailure(InMemorySecureStore::Operation::Write, ClientError::Kind::Storage);
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->original().purchase(PurchaseCoordinatorFixture::command()));

    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::error);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("无法安全保存原购买记录，本次未发起购买"));
    EXPECT_FALSE(coordinator->state().running);
    EXPECT_FALSE(f.stored());
}

// A creation that may have reached the server is neither a success nor a failure. Each row ends in
// the unknown phase with one POST, since sending another could create a second purchase.
TEST(PurchaseCoordinatorTest, AnUnprovenCreationLeavesThePhaseUnknown)
{
    struct Case {
        const char *name;
        std::function<void(PurchaseCoordinatorFixture &)> arrange;
        const char *message;
    };
    const std::vector<Case> cases = {
        { "the reply is lost",
            [](PurchaseCoordinatorFixture &f) {
                // A 503 does not prove that the purchase was not created, so it is treated as a
                // lost reply.
                f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/"),
                    testsupport::always(FakeResponse::raw(503, QByteArrayLiteral("unavailable"))));
            },
            "创建结果待核验，请查询原操作" },
        { "the reply names another operation",
            [](PurchaseCoordinatorFixture &f) { f.creationReply["operation_id"] = "op-other"; }, "创建结果待核验，请查询原操作" },
        { "the reply names no order",
            [](PurchaseCoordinatorFixture &f) {
                f.creationReply = Json { { "state", "unknown" }, { "operation_id", "op-1" } };
            },
            "原操作仍待核验，不会重复创建购买" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseCoordinatorFixture f;
        c.arrange(f);
        auto coordinator = f.coordinator();
        testsupport::runTask(coordinator->original().purchase(PurchaseCoordinatorFixture::command()));

        EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::unknown);
        EXPECT_EQ(coordinator->state().message, QString::fromUtf8(c.message));
        EXPECT_EQ(coordinator->state().pendingOperationId, QStringLiteral("op-1"));
        EXPECT_EQ(f.requestCount("POST"), 1);
        // No order is read, not even where the mismatched reply names o-1: an order id that came
        // with another operation's reply is not used.
        EXPECT_EQ(f.requestCount("GET"), 0);
        ASSERT_TRUE(f.stored());
        EXPECT_EQ(f.stored()->stage, u"intent_creating");
    }
}

// The store records reads as well as writes, so an empty call list means the purchase ended before
// the journal was even looked up.
TEST(PurchaseCoordinatorTest, TheDisabledChannelWritesAndSendsNothing)
{
    PurchaseCoordinatorFixture f;
    auto coordinator = f.coordinator(std::make_shared<DisabledPurchaseChannelAdapter>());
    testsupport::runTask(coordinator->original().purchase(PurchaseCoordinatorFixture::command()));

    EXPECT_TRUE(f.store->calls().isEmpty());
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::idle);
}

// The result of a purchase begun under one session must not reach the store or the screen once
// that session has been replaced.
TEST(PurchaseCoordinatorTest, ASessionChangeMidPurchaseStopsQuietly)
{
    PurchaseCoordinatorFixture f;
    auto coordinator = f.coordinator();
    bool changed = false;
    int notificationsSince = 0;
    f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/"), [&](const RecordedRequest &) {
        // Changing the session inside the handler places the change after the journal write and
        // before the reply is processed.
        f.liveSession.identity.generation = 2;
        changed = true;
        return FakeResponse::envelope(f.creationReply);
    });
    // Notifications before the change are expected and add 0; later ones add 1.
    QObject::connect(&coordinator->store(), &StateHolderBase::stateChanged, [&] { notificationsSince += changed ? 1 : 0; });
    testsupport::runTask(coordinator->original().purchase(PurchaseCoordinatorFixture::command()));
    testsupport::runUntilSettled();

    ASSERT_TRUE(changed);
    EXPECT_EQ(f.requestCount("GET"), 0);
    EXPECT_EQ(f.stored()->stage, u"intent_creating");
    // The reply did name o-1, yet it is not written.
    EXPECT_FALSE(f.stored()->orderId);
    EXPECT_EQ(coordinator->state().phase, PurchaseFlowPhase::creating);
    EXPECT_EQ(notificationsSince, 0);
}

// The time left is the span between two server times less the monotonic time since the read: 15
// minutes at first, 10 after 5 have passed, and 0 rather than -10 after another 20.
TEST(PurchaseCoordinatorTest, PaymentTimeLeftCountsServerDeltasOnTheMonotonicClock)
{
    PurchaseCoordinatorFixture f;
    f.orderReply["intent_policy"] = "fixed_window_15m_v1";
    f.orderReply["continuation_expires_at"] = "2024-05-01T00:15:00Z";
    // The device clock is a year off the server's: it never enters the count.
    f.coordinatorClock.setNow(Instant::parseIso(QStringLiteral("2025-06-01T00:00:00Z")).value());
    auto coordinator = f.coordinator();
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    ASSERT_TRUE(coordinator->state().order);
    EXPECT_EQ(coordinator->store().originalPaymentRemaining(), std::chrono::milliseconds(15min));

    f.coordinatorClock.advance(5min);
    EXPECT_EQ(coordinator->store().originalPaymentRemaining(), std::chrono::milliseconds(10min));
    // setNow shifts the wall clock without letting monotonic time pass, so the 24 hours leave the
    // count at 10 minutes.
    f.coordinatorClock.setNow(f.coordinatorClock.now() + 24h);
    EXPECT_EQ(coordinator->store().originalPaymentRemaining(), std::chrono::milliseconds(10min));
    f.coordinatorClock.advance(20min);
    EXPECT_EQ(coordinator->store().originalPaymentRemaining(), std::chrono::milliseconds(0));
}

// A transition farther off than a QTimer holds is waited for in turns: nothing happens early, and it is
// reached once, when due.
TEST(PurchaseCoordinatorTest, AFarTransitionIsReachedWhenDueNotAtOnce)
{
    PurchaseCoordinatorFixture f;
    // QTimer's int interval in milliseconds holds about 24.8 days, so one timer cannot cover this
    // wait.
    f.orderReply["next_transition_at"] = "2024-06-10T00:00:00Z"; // 40 days after the server time
    auto coordinator = f.coordinator();
    coordinator->observation().startObserving(QStringLiteral("o-1"));
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    ASSERT_EQ(f.requestCount("GET"), 1);

    // The steps add up to 1 + 600 + 358 = 959 hours, one short of the 960 in 40 days. The 25-day
    // step passes the longest QTimer interval, where a truncated wait would fire early.
    for (const std::chrono::hours step : { 1h, 24h * 25, 24h * 14 + 22h }) {
        f.coordinatorClock.advance(step);
        testsupport::runUntilSettled();
        EXPECT_FALSE(coordinator->state().message) << "after " << step.count() << " more hours";
        EXPECT_EQ(f.requestCount("GET"), 1);
    }
    // The next read must carry no reached transition, or the order would stay stale.
    f.orderReply["server_time"] = "2024-06-10T00:00:00Z";
    f.orderReply.erase("next_transition_at");
    // Hour 960. The message is already there when advance returns, before the refresh it starts
    // has been answered.
    f.coordinatorClock.advance(1h);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("原单已到状态变化时间，待同步"));
    testsupport::runUntil([&] { return !coordinator->state().querying && f.requestCount("GET") == 2; });
    EXPECT_TRUE(coordinator->state().orderFresh);
    EXPECT_FALSE(coordinator->state().message);
}

TEST(PurchaseCoordinatorTest, APastTransitionFiresAtOnceAndAHiddenScreenIsNotRefreshed)
{
    PurchaseCoordinatorFixture f;
    // One day before server_time, so the transition is already due when the order is read.
    f.orderReply["next_transition_at"] = "2024-04-30T00:00:00Z";
    auto coordinator = f.coordinator();
    // With a callback that returns false, the transition marks the order stale but starts no read
    // of its own.
    coordinator->observation().startObserving(QStringLiteral("o-1"), [] { return false; });
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    // No time passes; this lets a timer that is already due fire.
    f.coordinatorClock.advance(0ms);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("原单已到状态变化时间，待同步"));
    EXPECT_FALSE(coordinator->state().orderFresh);
    testsupport::runUntilSettled();
    EXPECT_EQ(f.requestCount("GET"), 1);

    // A read that still carries the reached transition stays stale and arms nothing.
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    EXPECT_FALSE(coordinator->state().orderFresh);
    EXPECT_EQ(coordinator->state().message, QStringLiteral("原单已到状态变化时间，最后已知事实待同步"));
    // Arming a timer for the same past transition would make it fire again at once after each
    // read.
    EXPECT_EQ(f.coordinatorClock.pendingTimerCount(), 0);
}

// A denial shows either in the HTTP status or in the reply's code. Both are checked because a
// business error can arrive with status 200, where the status alone would look like success.
TEST(PurchaseFlowPhaseTest, AccessDenialsAreTheRefusalsOfThisAccount)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool denial;
    };
    const auto api = [](ApiExceptionType type, std::optional<qint64> code, std::optional<int> status) {
        return std::make_exception_ptr(ApiException(type, QStringLiteral("x"), code, std::nullopt, status));
    };
    const std::vector<Case> cases = {
        { "unauthorized", api(ApiExceptionType::unauthorized, std::nullopt, std::nullopt), true },
        { "HTTP 403", api(ApiExceptionType::server, std::nullopt, 403), true },
        { "HTTP 404", api(ApiExceptionType::server, std::nullopt, 404), true },
        { "code 40301", api(ApiExceptionType::business, 40301, 200), true },
        { "code 40401", api(ApiExceptionType::business, 40401, 200), true },
        { "HTTP 500", api(ApiExceptionType::server, std::nullopt, 500), false },
        { "another code", api(ApiExceptionType::business, 40001, 200), false },
        { "not an ApiException", purchaseStateError("order mismatch"), false },
        { "no error", nullptr, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isMembershipAccessDenial(c.error), c.denial);
    }
}

TEST(PurchaseCoordinatorTest, ADeniedOrderReadForgetsTheOrderAndItsObservation)
{
    PurchaseCoordinatorFixture f;
    auto coordinator = f.coordinator();
    coordinator->observation().startObserving(QStringLiteral("o-1"));
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    ASSERT_TRUE(coordinator->state().order);

    // Takes over after one good read, so that there is an order and an observation to drop.
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"),
        testsupport::always(FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权访问" } })));
    testsupport::runTask(coordinator->orders().refreshOrder(QStringLiteral("o-1")));
    const PurchaseSnapshot &state = coordinator->state();
    EXPECT_FALSE(state.order);
    EXPECT_TRUE(state.orderReadDenied);
    EXPECT_TRUE(state.orderReadError);
    EXPECT_FALSE(state.observedOrderId);
    EXPECT_EQ(state.phase, PurchaseFlowPhase::error);
    EXPECT_EQ(state.message, QStringLiteral("订单暂时无法读取，请重试"));
}

} // namespace

/*
 * Runs the purchase sections inside a shared fixture and compares the published snapshot, the
 * journal record and the list of link calls with what is expected. A test first seeds the
 * PurchaseStore, then builds a section over it, hands over the links, and only then runs a
 * coroutine through runTask or advances the fake clock. Section and assertions work on the same
 * store, so working() and facts() serve for setup as well as inspection. Server replies come from
 * fixture fields at request time, which lets a test change them between two calls.
 */
#include "services/payment/purchase_launch_section.h"
#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_original_section.h"
#include "services/payment/purchase_restore_section.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/purchase_coordinator_fixture.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

// Each section of the purchase engine on its own, over a store of one session: what it writes into the store,
// what it stores in the journal, and what it asks of the other sections through its links.

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// The id is the one part that varies, so a test can answer a request for o-1 with an order that
// calls itself o-2.
Json sectionOrder(const char *id = "o-1")
{
    return Json { { "order_id", id }, { "product_id", "membership_month" }, { "channel", "apple_iap" },
        { "kind", "paid_purchase" }, { "verification", "unverified" }, { "delivery", "not_started" },
        { "refund", "none" }, { "created_at", "2024-05-01T00:00:00Z" }, { "server_time", "2024-05-01T00:00:00Z" },
        { "source_state", "none" }, { "stage", "ready_to_launch" }, { "can_continue", true }, { "intent_id", "in-1" } };
}

// A store of the session over the loopback server and the in-memory journal; the links record what they were
// asked, and ask nothing further.
struct PurchaseStoreFixture : paymenttest::PurchaseJournalFixture {
    testsupport::FakeClock fakeClock;
    std::shared_ptr<paymenttest::LaunchingPurchaseChannel> channel = std::make_shared<paymenttest::LaunchingPurchaseChannel>();
    Json orderReply = sectionOrder();
    // Takes precedence over both GET replies, because the handler checks it before it looks at the
    // path.
    std::optional<FakeResponse> orderFailure;
    Json operationReply { { "state", "accepted" }, { "operation_id", "op-1" }, { "kind", "create_purchase_intent" },
        { "order_id", "o-1" }, { "intent_id", "in-1" } };
    std::optional<FakeResponse> postFailure;
    // Stays empty if no POST arrives, which is how a test can tell that nothing was sent.
    std::optional<QString> storedWhenPosted;
    std::unique_ptr<PurchaseStore> purchases;
    // Shared by the links of a test and compared as a whole list, so an extra, absent or reordered
    // call fails the check.
    QStringList asked;

    PurchaseStoreFixture()
    {
        // The handler captures this and reads the fields on each request, so orderReply or
        // orderFailure may be set after construction.
        server.onPrefix(QStringLiteral("GET"), QStringLiteral("/"), [this](const RecordedRequest &request) {
            if (orderFailure)
                return *orderFailure;
            // A path containing "operation" gets operationReply; other GETs are taken as order
            // reads and get orderReply.
            return FakeResponse::envelope(request.path.contains(QStringLiteral("operation")) ? operationReply : orderReply);
        });
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/"), [this](const RecordedRequest &) {
            // Captured before the response is built, so it shows what the journal held while the
            // request was still unanswered, not what was written once the reply came back.
            storedWhenPosted = store->value(purchaseJournalStorageKey(scope));
            return postFailure ? *postFailure : FakeResponse::envelope(operationReply);
        });
        // The fixed op-2 differs from the op-1 used by held records and by operationReply, so the
        // two cannot be mistaken for each other. The session callback reads liveSession when
        // called, not when the store is built.
        PurchaseStore::Dependencies dependencies { channel, journal,
            std::make_shared<NetworkMembershipPurchaseRepository>(client()), scope, session, [this] { return liveSession; },
            [] { return QStringLiteral("op-2"); }, [] { return true; } };
        purchases = std::make_unique<PurchaseStore>(std::move(dependencies), fakeClock);
    }
    // Called here because a base destructor runs only after this struct's own members are gone,
    // and the server handlers read those members.
    ~PurchaseStoreFixture() { endRequests(); }

    // The journal and the store hold the record, as after the session's journal read.
    void hold(const char *stage, std::optional<QString> orderId = QStringLiteral("o-1"), Json payload = Json::object())
    {
        // One record feeds both the journal and the working state, so the two start out identical.
        // Its operation id is always op-1 and its intent in-1; stage, order and payload are up to
        // the test.
        const PurchaseJournalRecord record { scope, PurchaseCommand(QStringLiteral("op-1"), std::move(payload)),
            QString::fromLatin1(stage), std::move(orderId), QStringLiteral("in-1"), {}, {}, {}, {}, {} };
        store->setValue(purchaseJournalStorageKey(scope), QString::fromStdString(record.toJson().dump()));
        purchases->working().record = record;
        // Without this flag the store would look as if the journal had not been read yet, which is
        // the starting point the restore test wants and the other tests do not.
        purchases->facts().journalRead = true;
    }

    // A link that records its name and the argument it was given, then does nothing.
    std::function<QCoro::Task<void>()> recording(const char *name)
    {
        // A coroutine lambda keeps its captures in the closure, not in the coroutine frame, so the
        // returned function has to outlive the task it starts. The name is kept as a bare pointer,
        // which is fine for string literals.
        return [this, name]() -> QCoro::Task<void> {
            asked << QString::fromLatin1(name);
            co_return;
        };
    }
    std::function<QCoro::Task<void>(QString)> recordingWith(const char *name)
    {
        // The argument is taken by value so that it lives in the coroutine frame. An entry reads
        // like "refreshOrder o-1".
        return [this, name](QString argument) -> QCoro::Task<void> {
            asked << QString::fromLatin1(name) + QLatin1Char(' ') + argument;
            co_return;
        };
    }
};

TEST(PurchaseOrdersSectionTest, AReadWritesTheOrderAndMirrorsOnlyTheJournalsOwnOrder)
{
    struct Case {
        const char *name;
        const char *heldOrder;
        std::optional<FakeResponse> failure;
        Json reply;
        // Expected outcome: whether an order is published and fresh afterwards. It also decides
        // between the readyToLaunch and error phases.
        bool held;
        QStringList asked;
        const char *journalStage;
    };
    // Each case asks for o-1 with the journal at intent_creating. With o-9 in the journal, the o-1
    // reply is still published but the journal stage stays put. When the reply names o-2, nothing
    // is published and neither link is called.
    const Case cases[] = {
        { "the journal's own order", "o-1", std::nullopt, sectionOrder(), true, { QStringLiteral("orderRead") },
            "ready_to_launch" },
        { "another order", "o-9", std::nullopt, sectionOrder(), true, { QStringLiteral("orderRead") }, "intent_creating" },
        { "a denial", "o-1", FakeResponse::json(403, Json { { "code", 40301 }, { "message", "拒绝" } }), sectionOrder(),
            false, { QStringLiteral("readDenied") }, "intent_creating" },
        { "a reply for another order", "o-1", std::nullopt, sectionOrder("o-2"), false, {}, "intent_creating" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseStoreFixture f;
        f.hold("intent_creating", QString::fromLatin1(c.heldOrder));
        f.orderFailure = c.failure;
        f.orderReply = c.reply;
        PurchaseOrdersSection orders(*f.purchases);
        orders.setLinks({ [&f] { f.asked << QStringLiteral("orderRead"); }, [&f] { f.asked << QStringLiteral("readDenied"); } });

        testsupport::runTask(orders.refreshOrder(QStringLiteral("o-1")));

        const PurchaseSnapshot &published = f.purchases->state();
        EXPECT_EQ(published.order.has_value(), c.held);
        EXPECT_EQ(published.orderFresh, c.held);
        // Only the 403 case sets a failure, so a reply for the wrong order must end in the error
        // phase without being reported as a denial.
        EXPECT_EQ(published.orderReadDenied, c.failure.has_value());
        EXPECT_EQ(published.phase, c.held ? PurchaseFlowPhase::readyToLaunch : PurchaseFlowPhase::error);
        EXPECT_FALSE(published.querying);
        EXPECT_EQ(f.asked, c.asked);
        EXPECT_EQ(f.stored()->stage, QString::fromLatin1(c.journalStage));
    }
}

TEST(PurchaseObservationSectionTest, AnObservedOrderAtItsTransitionIsUnsyncedAndReadAgainOnlyWhileVisible)
{
    for (const bool visible : { true, false }) {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        PurchaseStoreFixture f;
        f.hold("launch_requested");
        Json order = sectionOrder();
        // One minute after the order's server_time of 00:00:00, so the transition falls due 60
        // seconds after the read: still fresh at 59, unsynced at 60.
        order["next_transition_at"] = "2024-05-01T00:01:00Z";
        f.purchases->working().order = MembershipPurchaseOrder::decode(order);
        f.purchases->working().orderFresh = true;
        // Anchors the wait to the fake monotonic clock, so the advances below are measured from
        // this instant.
        f.purchases->facts().orderReadStarted = f.fakeClock.monotonic();
        PurchaseObservationSection observation(*f.purchases);
        observation.setLinks({ f.recording("recover"), f.recordingWith("refreshOrder") });

        observation.startObserving(QStringLiteral("o-1"), [visible] { return visible; });
        EXPECT_EQ(f.purchases->working().observedOrderId, QStringLiteral("o-1"));
        f.fakeClock.advance(59s);
        EXPECT_TRUE(f.purchases->working().orderFresh) << "not yet";
        f.fakeClock.advance(1s);

        EXPECT_FALSE(f.purchases->state().orderFresh) << "published";
        EXPECT_EQ(f.purchases->state().message, QStringLiteral("原单已到状态变化时间，待同步"));
        // Visibility decides only whether the order is read again. Losing freshness, the message
        // and the reached transition key are expected in both runs.
        EXPECT_EQ(f.asked, visible ? QStringList { QStringLiteral("refreshOrder o-1") } : QStringList {});
        EXPECT_EQ(f.purchases->facts().reachedTransitionKey, purchaseOrderTransitionKey(*f.purchases->working().order));

        // Visibility must drop to false even in the run whose callback would still return true.
        observation.stopObserving();
        EXPECT_FALSE(f.purchases->working().observedOrderId);
        EXPECT_FALSE(observation.orderObservationVisible());
    }
}

TEST(PurchaseOriginalSectionTest, AQueryHandsEachHeldRecordToTheSectionThatOwnsIt)
{
    struct Case {
        const char *name;
        const char *stage;
        Json payload;
        QStringList asked;
    };
    // The cancellation and launch records share an empty payload, so their stage is what separates
    // them. The restore record also carries its kind in the payload.
    const Case cases[] = {
        { "a known cancellation", "cancellation_pending", Json::object(), { QStringLiteral("completeKnownCancellation") } },
        { "a restore", "restore_registered", Json { { "kind", "restore_apple" } }, { QStringLiteral("queryRestoreOriginal") } },
        { "a launch", "launch_requested", Json::object(), { QStringLiteral("readOrder o-1") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PurchaseStoreFixture f;
        f.hold(c.stage, QStringLiteral("o-1"), c.payload);
        PurchaseOriginalSection original(*f.purchases);
        PurchaseOriginalSection::Links links;
        links.readOrder = f.recordingWith("readOrder");
        links.completeKnownCancellation = f.recording("completeKnownCancellation");
        // Written out by hand because this link takes a number, which the recording helpers do not
        // accept; the value is ignored.
        links.queryRestoreOriginal = [&f](qint64) -> QCoro::Task<void> {
            f.asked << QStringLiteral("queryRestoreOriginal");
            co_return;
        };
        links.hidePrivateState = [&f] { f.asked << QStringLiteral("hidePrivateState"); };
        original.setLinks(std::move(links));

        testsupport::runTask(original.queryOriginal());

        EXPECT_EQ(f.asked, c.asked);
        EXPECT_FALSE(f.purchases->state().querying);
        EXPECT_FALSE(f.purchases->state().queryError);
    }
}

TEST(PurchaseOriginalSectionTest, APurchaseIsJournaledBeforeItIsSentAndADenialHidesPrivateState)
{
    PurchaseStoreFixture f;
    // No record is held, but the journal counts as read, so the purchase starts from an empty
    // journal.
    f.purchases->facts().journalRead = true;
    PurchaseOriginalSection original(*f.purchases);
    PurchaseOriginalSection::Links links;
    links.readOrder = f.recordingWith("readOrder");
    links.hidePrivateState = [&f] { f.asked << QStringLiteral("hidePrivateState"); };
    original.setLinks(std::move(links));

    testsupport::runTask(original.purchase(PurchaseCommand(QStringLiteral("op-1"), Json { { "quote_id", "q-1" } })));
    // An assertion that stops the test, since the next line dereferences the optional.
    ASSERT_TRUE(f.storedWhenPosted);
    EXPECT_TRUE(f.storedWhenPosted->contains(QStringLiteral("intent_creating")));
    EXPECT_EQ(f.stored()->orderId, QStringLiteral("o-1")) << "the created order is named in the journal";
    EXPECT_EQ(f.asked, QStringList { QStringLiteral("readOrder o-1") });
    EXPECT_FALSE(f.purchases->state().running);

    f.asked.clear();
    f.orderFailure = FakeResponse::json(403, Json { { "code", 40301 }, { "message", "拒绝" } });
    // With an order id the query would go through the readOrder link, which only records. Clearing
    // it makes the section ask the server itself and meet the 403. Only the working record
    // changes; the journal still names o-1.
    f.purchases->working().record->orderId.reset();
    testsupport::runTask(original.queryHeldOriginal());
    EXPECT_EQ(f.asked, QStringList { QStringLiteral("hidePrivateState") });
    EXPECT_EQ(f.purchases->state().message, QStringLiteral("当前账号无法读取原购买记录，请重新核对账号与访问权限"));
}

TEST(PurchaseLaunchSectionTest, ALaunchAlreadyRequestedIsAQueryAndAWithdrawnConfirmationLaunchesNothing)
{
    {
        PurchaseStoreFixture f;
        f.hold("launch_requested");
        PurchaseLaunchSection launch(*f.purchases);
        launch.setLinks({ f.recording("queryOriginal"), f.recordingWith("readOrder") });
        // The confirmation says yes, yet nothing may launch: the launch_requested stage alone
        // turns the call into a query, so the same purchase is not started twice.
        testsupport::runTask(launch.continueOriginal([] { return true; }));
        EXPECT_EQ(f.asked, QStringList { QStringLiteral("queryOriginal") });
        EXPECT_TRUE(f.channel->launched.isEmpty());
    }
    PurchaseStoreFixture f;
    f.hold("ready_to_launch");
    PurchaseLaunchSection launch(*f.purchases);
    launch.setLinks({ f.recording("queryOriginal"), f.recordingWith("readOrder") });
    // The held record is ready to launch, so the refused confirmation is the only thing that stops
    // it.
    testsupport::runTask(launch.continueOriginal([] { return false; }));
    EXPECT_TRUE(f.asked.isEmpty()) << "refused before the order is read";
    EXPECT_TRUE(f.channel->launched.isEmpty());
    EXPECT_EQ(f.purchases->state().message, applePurchaseBlockText(QStringLiteral("apple_purchase_not_started")));
    EXPECT_EQ(f.purchases->lastAttemptOutcome(), std::nullopt) << "no launch record was stored for it";
    EXPECT_FALSE(f.purchases->state().running);
}

TEST(PurchaseRestoreSectionTest, ARestoreReadsTheJournalFirstAndADeniedRegistrationHidesPrivateState)
{
    PurchaseStoreFixture f;
    // Applies to POSTs only; GETs would still succeed.
    f.postFailure = FakeResponse::json(403, Json { { "code", 40301 }, { "message", "拒绝" } });
    PurchaseRestoreSection restore(*f.purchases);
    PurchaseRestoreSection::Links links;
    links.recover = [&f]() -> QCoro::Task<void> {
        f.asked << QStringLiteral("recover");
        // Does the part of a recovery that restore depends on, since this test never calls hold
        // and the flag starts out unset.
        f.purchases->facts().journalRead = true;
        co_return;
    };
    links.queryHeldOriginal = f.recording("queryHeldOriginal");
    links.hidePrivateState = [&f] { f.asked << QStringLiteral("hidePrivateState"); };
    restore.setLinks(std::move(links));

    testsupport::runTask(restore.restore());

    // queryHeldOriginal is linked as well but must not appear: a denied registration hides private
    // state instead of querying.
    EXPECT_EQ(f.asked, (QStringList { QStringLiteral("recover"), QStringLiteral("hidePrivateState") }));
    // The record survives the denial at the stage it had when sent, so the attempt is still on
    // file afterwards.
    EXPECT_EQ(f.stored()->stage, QStringLiteral("restore_registering")) << "journaled before it was sent";
    EXPECT_EQ(f.purchases->state().restoreRecoveryReason, RestoreRecoveryReason::permissionDenied);
    EXPECT_FALSE(f.purchases->state().running);
}

} // namespace

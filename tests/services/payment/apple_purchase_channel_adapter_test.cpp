/*
 * Drives the Apple channel adapter with a scripted native side and a fake server, to pin how store
 * transactions get in and what follows. They come in as native events, accepted under the
 * transport's lease, or through the unfinishedBatch call of a recovery. Both routes lead to a
 * delivery request to the server, then to a status-read callback and, where the fixture allows it,
 * a native finish call. Counts add up over a whole test. runTask sees one task to its end; work
 * the adapter carries on by itself needs reached or runUntilSettled before a count means anything.
 */
#include "services/payment/apple_purchase_channel_adapter.h"

#include "services/payment/apple_channel_fixture.h"
#include "services/payment/apple_transaction_delivery.h"
#include "platform/channels/platform_channel_error.h"
#include "support/failure_of.h"

#include <gtest/gtest.h>

namespace {

using testsupport::AppleChannelFixture;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::StoreKitAnswer;
using testsupport::failureOf;
using testsupport::runTask;
using testsupport::runUntilSettled;

TEST(ApplePurchaseChannelIntakeTest, StartObservesUnderItsLeaseAndThenRecovers)
{
    AppleChannelFixture f;
    runTask(f.adapter->start());
    ASSERT_EQ(f.host.callsOf(QStringLiteral("observe")), 1);
    const Json observeArguments = f.host.calls().first().arguments;
    // Comparing the dumped text pins the whole argument object, so an extra or missing key fails
    // as surely as a wrong value.
    EXPECT_EQ(observeArguments.dump(),
        (Json { { "lease", f.transport->lease().toStdString() }, { "include_transactions", true }, { "include_storefront", true } }).dump());
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 1);
    EXPECT_EQ(f.transactionCallbacks, 0) << "an empty batch with nothing unverified asks for no read";

    // The batch stays empty and only its unverified count is 1, so the callback below can come
    // from nothing but that count.
    f.scriptUnfinished({}, 1);
    runTask(f.adapter->start());
    EXPECT_EQ(f.host.callsOf(QStringLiteral("observe")), 1) << "observation lasts";
    EXPECT_EQ(f.transactionCallbacks, 1) << "an unverified transaction asks for one read";
}

TEST(ApplePurchaseChannelIntakeTest, AFailedObservationStartIsTriedAgainByTheNextStart)
{
    AppleChannelFixture f;
    f.host.script(QStringLiteral("observe"), StoreKitAnswer::error(QStringLiteral("observer_unavailable")));
    (void)failureOf<PlatformChannelError>(f.adapter->start());
    // A failed observe ends the start before its recovery, so no unfinished transaction is read
    // while nothing observes.
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 0);
    f.host.script(QStringLiteral("observe"), StoreKitAnswer::success(nullptr));
    runTask(f.adapter->start());
    // The failure is not remembered as a running observation: the second start calls observe
    // again, whereas a start after a successful one does not.
    EXPECT_EQ(f.host.callsOf(QStringLiteral("observe")), 2);
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 1);
}

TEST(ApplePurchaseChannelIntakeTest, OnlyEventsUnderItsOwnLeaseAreDelivered)
{
    AppleChannelFixture f;
    runTask(f.adapter->start());
    f.reportTransaction(AppleChannelFixture::storeTransaction(), QStringLiteral("another-lease"));
    // Settling first matters for a check that nothing happened; a count read straight away would
    // be zero even if a delivery were on its way.
    runUntilSettled();
    EXPECT_EQ(f.deliveries(), 0);

    f.reportTransaction(AppleChannelFixture::storeTransaction());
    ASSERT_TRUE(testsupport::reached([&] { return f.transactionCallbacks == 1; }));
    runUntilSettled();
    ASSERT_EQ(f.deliveries(), 1);
    // The signed transaction is the whole body. An event knows of no intent, so no intent_id goes
    // with it.
    EXPECT_EQ(f.server.requests().last().json->dump(), R"({"signed_transaction":"t-1|com.pelvorix.cobo.membership.monthly|1"})");
    EXPECT_FALSE(f.server.requests().last().hasHeader("Idempotency-Key"));
    EXPECT_FALSE(f.server.requests().last().hasHeader("X-Apple-App-Transaction")) << "the delivery path carries no statement";
    EXPECT_EQ(f.transactionCallbacks, 1) << "one status read for the durable acknowledgement";

    // A newer transport takes the observation: events carrying the old lease reach nobody.
    AppleStoreKitTransport newer(f.channel);
    runTask(newer.observe({}, {}, {}));
    // t-2 is an id not seen before, so the unchanged count below is due to the lease and not to
    // any check for duplicates.
    f.reportTransaction(AppleChannelFixture::storeTransaction("t-2"));
    runUntilSettled();
    EXPECT_EQ(f.deliveries(), 1);
}

TEST(ApplePurchaseChannelIntakeTest, TheEventBeingDeliveredIsNotQueuedAgain)
{
    AppleChannelFixture f;
    // Without a durable acknowledgement there is none to hold back the second event; the delivery
    // still in flight is what absorbs it.
    f.durable = false;
    runTask(f.adapter->start());
    // Both events reach the adapter before the first delivery can be answered.
    f.reportTransaction(AppleChannelFixture::storeTransaction());
    f.reportTransaction(AppleChannelFixture::storeTransaction());
    ASSERT_TRUE(testsupport::reached([&] { return f.transactionCallbacks == 1; }));
    runUntilSettled();
    EXPECT_EQ(f.deliveries(), 1);
    EXPECT_EQ(f.transactionCallbacks, 1) << "a delivery without a durable acknowledgement asks for one read";
}

TEST(ApplePurchaseChannelIntakeTest, AFullQueueDropsANewIdAndRecoversAfterTheDrain)
{
    AppleChannelFixture f;
    f.durable = false;
    runTask(f.adapter->start());
    // Everything below reaches the adapter before the first delivery can be answered.
    for (int i = 0; i <= 129; ++i)
        f.reportTransaction(AppleChannelFixture::storeTransaction(QStringLiteral("t-%1").arg(i).toLatin1().constData()));
    // Scripted before the event loop runs, so the recovery that follows the drain finds t-129 in
    // its batch.
    f.scriptUnfinished({ AppleChannelFixture::storeTransaction("t-129") });
    // The first call belongs to the start, the second to the recovery that the dropped id caused.
    ASSERT_TRUE(testsupport::reached([&] { return f.host.callsOf(QStringLiteral("unfinishedBatch")) == 2; }));
    runUntilSettled();
    // The loop reports 130 ids, t-0 to t-129. With t-0 in delivery, t-1 to t-128 fill the 128
    // waiting places and t-129 is dropped. That makes 129 deliveries from events and one from the
    // recovery.
    ASSERT_TRUE(testsupport::reached([&] { return f.deliveries() == 130; }));
    runUntilSettled();
    const QList<RecordedRequest> sent = f.requestsTo(QString::fromLatin1(AppleChannelFixture::kDelivery));
    EXPECT_EQ(sent.last().json->at("signed_transaction"), "t-129|com.pelvorix.cobo.membership.monthly|1")
        << "the dropped event is found again among the unfinished transactions";
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 2) << "one recovery pass after the drain";
}

TEST(ApplePurchaseChannelIntakeTest, ATransactionsChangedEventDuringARecoveryAddsOnePass)
{
    AppleChannelFixture f;
    runTask(f.adapter->start());
    // Holding the native answer keeps the recovery open, so the calls and events below meet it
    // halfway.
    f.host.hold(QStringLiteral("unfinishedBatch"));
    auto first = f.adapter->recover();
    auto joined = f.adapter->recover();
    // Two recover calls but one native call: the second caller joins the pass already running.
    ASSERT_EQ(f.host.heldCount(QStringLiteral("unfinishedBatch")), 1);
    // The native side's call is answered when the recovery it asked for has ended.
    auto changed = f.host.deliver(QStringLiteral("transactions_changed"), Json(f.transport->lease().toStdString()));
    (void)runTask(f.host.deliver(QStringLiteral("transactions_changed"), Json("another-lease")));
    // The event with the other lease has already completed above, without waiting for the held
    // batch, and it must not add a pass. The one with the right lease stays open.
    const StoreKitAnswer empty = StoreKitAnswer::success(Json { { "transactions", Json::array() }, { "unverified_count", 0 } });
    f.host.settle(QStringLiteral("unfinishedBatch"), empty);
    // Answering the first pass does not end the recovery, because the event came after that batch
    // had been requested. A second call takes its place.
    ASSERT_TRUE(testsupport::reached([&] { return f.host.heldCount(QStringLiteral("unfinishedBatch")) == 1; }));
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 3) << "the start's pass, then two passes of one recovery";
    f.host.settle(QStringLiteral("unfinishedBatch"), empty);
    runTask(std::move(first));
    runTask(std::move(joined));
    EXPECT_TRUE(runTask(std::move(changed)).value().success);
    // Gives a surplus third pass of the recovery the chance to show up before the final count.
    runUntilSettled();
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 3);
}

TEST(ApplePurchaseChannelIntakeTest, RecoveryDeliversEachUnfinishedTransactionAndAsksForOneRead)
{
    AppleChannelFixture f;
    f.finishAllowed = true;
    f.scriptUnfinished({ AppleChannelFixture::storeTransaction("t-1"), AppleChannelFixture::storeTransaction("t-2") });
    runTask(f.adapter->start());
    EXPECT_EQ(f.deliveries(), 2);
    // Two deliveries within one recovery are gathered into a single status read.
    EXPECT_EQ(f.transactionCallbacks, 1);
    // The start does not wait for the finish calls, so the test has to.
    ASSERT_TRUE(testsupport::reached([&] { return f.host.callsOf(QStringLiteral("finish")) == 2; }));
    EXPECT_EQ(f.host.calls().last().arguments.at("transaction_id"), "t-2");
}

TEST(ApplePurchaseChannelIntakeTest, TheStoreFinishesAtMostFourTransactionsAtATime)
{
    AppleChannelFixture f;
    f.finishAllowed = true;
    f.host.hold(QStringLiteral("finish"));
    QList<AppleSignedTransaction> unfinished;
    for (int i = 1; i <= 5; ++i)
        unfinished.append(AppleChannelFixture::storeTransaction(QStringLiteral("t-%1").arg(i).toLatin1().constData()));
    f.scriptUnfinished(unfinished);
    runTask(f.adapter->start());
    EXPECT_EQ(f.deliveries(), 5);
    // Five transactions are acknowledged but four finish calls are in flight; t-5 has to wait for
    // a free place.
    EXPECT_EQ(f.host.heldCount(QStringLiteral("finish")), 4);
    EXPECT_TRUE(f.adapter->delivery().hasDurableAcknowledgement(unfinished.last())) << "its finish waits";

    runTask(f.adapter->recover());
    EXPECT_EQ(f.deliveries(), 5) << "transactions waiting for their finish are not sent again";
    // A failed finish frees its place just as a successful one does, which lets t-5 go out as the
    // fifth call.
    f.host.settle(QStringLiteral("finish"), StoreKitAnswer::error(QStringLiteral("finish_failed")));
    ASSERT_TRUE(testsupport::reached([&] { return f.host.callsOf(QStringLiteral("finish")) == 5; }));
    EXPECT_EQ(f.host.calls().last().arguments.dump(),
        (Json { { "transaction_id", "t-5" }, { "signed_transaction", unfinished.last().signedTransaction.toStdString() } }).dump());
    // Five calls were made and one was answered with the error, so four are still held.
    for (int i = 0; i < 4; ++i)
        f.host.settle(QStringLiteral("finish"), StoreKitAnswer::success(nullptr));
    runUntilSettled();
    // The acknowledgement is kept just as long as its finish is owed; once t-5 is finished the
    // record is gone.
    EXPECT_FALSE(f.adapter->delivery().hasDurableAcknowledgement(unfinished.last()));
}

TEST(ApplePurchaseChannelIntakeTest, AStorefrontChangeUnderItsLeaseReachesTheController)
{
    AppleChannelFixture f;
    int storefrontChanges = 0;
    f.adapter->setStorefrontCallback([&storefrontChanges] { ++storefrontChanges; });
    runTask(f.adapter->start());
    (void)runTask(f.host.deliver(QStringLiteral("storefront_changed"), Json("another-lease")));
    EXPECT_EQ(storefrontChanges, 0);
    (void)runTask(f.host.deliver(QStringLiteral("storefront_changed"), Json(f.transport->lease().toStdString())));
    EXPECT_EQ(storefrontChanges, 1);
    // The lease in the next event is still the right one, so the session check alone has to stop
    // it.
    f.live = false;
    (void)runTask(f.host.deliver(QStringLiteral("storefront_changed"), Json(f.transport->lease().toStdString())));
    EXPECT_EQ(storefrontChanges, 1) << "not after the session changed";
}

TEST(ApplePurchaseChannelIntakeTest, AStoppedChannelRefusesWithoutCallingTheServer)
{
    AppleChannelFixture f;
    f.adapter->stop();
    EXPECT_TRUE(isPaymentFailure(failureOf<ClientError>(f.adapter->refreshPendingPurchase()), PaymentFailure::unavailable));
    EXPECT_TRUE(isPaymentFailure(failureOf<ClientError>(f.adapter->synchronizeSubscription()), PaymentFailure::unavailable));
    // Unlike the two calls above, start on a stopped channel ends without an error and simply does
    // nothing.
    runTask(f.adapter->start());
    runUntilSettled();
    EXPECT_TRUE(f.server.requests().isEmpty());
    EXPECT_TRUE(f.host.calls().isEmpty());
}

TEST(ApplePurchaseChannelIntakeTest, APendingRefreshRecoversThenSynchronisesTheSubscription)
{
    AppleChannelFixture f;
    runTask(f.adapter->refreshPendingPurchase());
    EXPECT_EQ(f.host.callsOf(QStringLiteral("unfinishedBatch")), 1);
    // The empty batch gives nothing to deliver, so the one request must be the subscription sync.
    ASSERT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(f.server.requests().first().path, QStringLiteral("/api/v1/payments/apple/v3/subscription-sync"));
    EXPECT_TRUE(f.server.requests().first().body.isEmpty());
    // The sync has no body and carries the statement as a header, which a delivery request does
    // not.
    EXPECT_EQ(f.server.requests().first().header("X-Apple-App-Transaction"), "statement.e30.sig");
}

} // namespace

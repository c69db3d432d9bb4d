/*
 * Tests how signed transactions are sent to the server and then finished in the store, with both
 * ends answered by hand. A delivery sends its transaction, checks the acknowledgement, reports a
 * durable one and, if allowed, hands a finish to a scheduler that several deliveries can share.
 * The delivery's task ends without waiting for that finish, so the tests follow the two
 * separately. A send must have been recorded before it can be acknowledged, and a finish must have
 * started before it can be completed.
 */
#include "services/payment/apple_transaction_delivery.h"

#include "async/completer.h"
#include "support/failure_of.h"
#include "support/reached.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QList>

#include <vector>

namespace {

using testsupport::failureOf;
using testsupport::runTask;
using testsupport::runUntilIdle;

// The id names the transaction and the signed text tells its versions apart: "t-1" with "s.1" and
// "t-1" with "s.2" are two versions of one transaction.
AppleSignedTransaction deliveredAppleTransaction(const char *id = "t-1", const char *signedText = "s.1", const char *product = "p-month")
{
    return { QString::fromLatin1(id), QString::fromLatin1(product), QString::fromLatin1(signedText) };
}

// The server and the store as the delivery sees them: every send and every finish waits until the test answers it.
struct AppleDeliveryFixture {
    // The list keeps a copy of the completer whose future the delivery awaits. Copies share one
    // completion, so answering through the list resumes the delivery.
    struct Send {
        AppleSignedTransaction transaction;
        Completer<AppleDeliveryAcknowledgement> answer;
    };
    struct FinishCall {
        AppleSignedTransaction transaction;
        Completer<void> done;
    };
    QList<Send> sends;
    QList<FinishCall> finishes;
    QList<AppleSignedTransaction> durableSeen;
    QList<bool> heldWhenTold; // whether the delivery reported the acknowledgement held when it told of it
    bool live = true;
    std::shared_ptr<AppleTransactionFinishScheduler> scheduler = std::make_shared<AppleTransactionFinishScheduler>();
    // Stands last because build reads the scheduler, and so that it is destroyed before the lists
    // its callbacks write to. Those callbacks hold the fixture's address, so a fixture must stay
    // where it was made.
    std::unique_ptr<AppleTransactionDelivery> delivery = build();

    std::unique_ptr<AppleTransactionDelivery> build()
    {
        return std::make_unique<AppleTransactionDelivery>(
            [this] { return live; },
            [this](AppleSignedTransaction transaction) {
                Completer<AppleDeliveryAcknowledgement> answer;
                sends.append({ transaction, answer });
                return answer.future();
            },
            [this](AppleSignedTransaction transaction) {
                Completer<void> done;
                finishes.append({ transaction, done });
                return done.future();
            },
            [this](const AppleSignedTransaction &transaction) {
                durableSeen.append(transaction);
                // Asks the delivery from inside its own callback, which shows that the
                // acknowledgement is already recorded when it is told of.
                heldWhenTold.append(delivery->hasDurableAcknowledgement(transaction));
            },
            scheduler);
    }

    // Echoes the ids of the recorded send unless a product is given, which makes a mismatching
    // answer. The index counts sends in the order they were made.
    void acknowledge(int send, bool durable, bool finishAllowed, const char *product = nullptr)
    {
        const AppleSignedTransaction &sent = sends[send].transaction;
        sends[send].answer.complete({ sent.transactionId, product ? QString::fromLatin1(product) : sent.productId, durable, finishAllowed });
    }
};

TEST(AppleTransactionDeliveryTest, VersionsOfOneTransactionShareOneDelivery)
{
    AppleDeliveryFixture f;
    auto first = f.delivery->deliver(deliveredAppleTransaction());
    auto again = f.delivery->deliver(deliveredAppleTransaction());
    ASSERT_EQ(f.sends.size(), 1) << "the same version while it is being sent is not sent twice";

    // While s.1 is still out, s.2 waits and s.3 then takes its place. Four calls thus come to two
    // sends, s.1 and s.3, and s.2 is never sent.
    auto newer = f.delivery->deliver(deliveredAppleTransaction("t-1", "s.2"));
    auto newest = f.delivery->deliver(deliveredAppleTransaction("t-1", "s.3"));
    f.acknowledge(0, false, false);
    ASSERT_TRUE(testsupport::reached([&] { return f.sends.size() == 2; }));
    EXPECT_EQ(f.sends[1].transaction.signedTransaction, QStringLiteral("s.3")) << "the newest replaced the waiting one";
    runUntilIdle();
    EXPECT_FALSE(f.sends[1].answer.isCompleted());

    bool ended = false;
    // The coroutine keeps its arguments in its frame; a capturing closure would die with the full expression.
    auto watch = [](QCoro::Task<void> delivery, bool &done) -> QCoro::Task<void> {
        co_await std::move(delivery);
        done = true;
    }(std::move(first), ended);
    // Lets everything that can run do so, so that a delivery ending too early would have set the
    // flag by now.
    runUntilIdle();
    EXPECT_FALSE(ended) << "the delivery ends only after the newer version was sent";
    // This one answer releases all four tasks, including the one for s.2, whose version was
    // replaced.
    f.acknowledge(1, false, false);
    runTask(std::move(watch));
    runTask(std::move(again));
    runTask(std::move(newer));
    runTask(std::move(newest));
    EXPECT_EQ(f.sends.size(), 2);
    EXPECT_TRUE(f.finishes.isEmpty()) << "nothing durable, nothing finished";
    EXPECT_TRUE(f.durableSeen.isEmpty());
}

TEST(AppleTransactionDeliveryTest, ADurableAcknowledgementIsHeldWhileItsDeliveryRuns)
{
    AppleDeliveryFixture f;
    auto delivering = f.delivery->deliver(deliveredAppleTransaction());
    auto newer = f.delivery->deliver(deliveredAppleTransaction("t-1", "s.2"));
    // Durable but not to be finished, so no finish job can keep the acknowledgement; only the
    // running delivery holds it.
    f.acknowledge(0, true, false);
    ASSERT_TRUE(testsupport::reached([&] { return f.sends.size() == 2; }));
    EXPECT_EQ(f.durableSeen.size(), 1);
    EXPECT_FALSE(f.delivery->hasDurableAcknowledgement(deliveredAppleTransaction()))
        << "the next version's send forgets the earlier acknowledgement";
    f.acknowledge(1, true, false);
    ASSERT_TRUE(testsupport::reached([&] { return f.durableSeen.size() == 2; }));
    // Each acknowledgement was held at the moment it was reported, though the first was forgotten
    // as soon as s.2 went out.
    EXPECT_EQ(f.heldWhenTold, QList<bool>({ true, true }));
    runTask(std::move(delivering));
    runTask(std::move(newer));
    EXPECT_FALSE(f.delivery->hasDurableAcknowledgement(deliveredAppleTransaction("t-1", "s.2"))) << "only until the delivery ends";
    EXPECT_TRUE(f.finishes.isEmpty()) << "finish not allowed";
}

TEST(AppleTransactionDeliveryTest, AnAcknowledgementOfAnotherProductFailsAndRecordsNothing)
{
    AppleDeliveryFixture f;
    auto delivering = f.delivery->deliver(deliveredAppleTransaction());
    // The sent product is p-month. Durable and finish allowed are both set, so the differing
    // product alone keeps the callback and the finish from happening.
    f.acknowledge(0, true, true, "p-year");
    EXPECT_EQ(failureOf<ClientError>(std::move(delivering)).message(), QStringLiteral("Apple acknowledgement mismatch"));
    EXPECT_TRUE(f.durableSeen.isEmpty());
    EXPECT_TRUE(f.finishes.isEmpty());

    // The same id and version as the failed one. A second send shows that it starts afresh instead
    // of joining the old delivery or being taken as done.
    auto failing = f.delivery->deliver(deliveredAppleTransaction());
    ASSERT_EQ(f.sends.size(), 2) << "a failed delivery leaves nothing behind";
    f.sends[1].answer.fail(std::runtime_error("offline"));
    EXPECT_THROW(runTask(std::move(failing)), std::runtime_error);
}

TEST(AppleTransactionDeliveryTest, FinishesRunFourAtATimeAndNeverTwiceForOneTransaction)
{
    AppleDeliveryFixture f;
    std::vector<QCoro::Task<void>> deliveries;
    for (int i = 1; i <= 5; ++i)
        deliveries.push_back(f.delivery->deliver(deliveredAppleTransaction(QStringLiteral("t-%1").arg(i).toLatin1().constData())));
    ASSERT_EQ(f.sends.size(), 5) << "different transactions are sent at once";
    for (int i = 0; i < 5; ++i)
        f.acknowledge(i, true, true);
    // All five tasks end here although no finish has been completed yet.
    for (QCoro::Task<void> &delivering : deliveries)
        runTask(std::move(delivering));
    // Four finishes run and t-5 waits in the queue.
    ASSERT_EQ(f.finishes.size(), 4);
    EXPECT_EQ(f.scheduler->queuedCount(), 1);
    EXPECT_TRUE(f.delivery->hasDurableAcknowledgement(deliveredAppleTransaction("t-5"))) << "a waiting finish stands for it";

    runTask(f.delivery->deliver(deliveredAppleTransaction("t-1")));
    EXPECT_EQ(f.sends.size(), 5) << "a transaction whose finish runs is not sent again";

    // A failed finish gives up its place just as a completed one does: t-5 starts as the fifth
    // recorded finish, and four are running again.
    f.finishes[1].done.fail(std::runtime_error("store refused"));
    ASSERT_TRUE(testsupport::reached([&] { return f.finishes.size() == 5; }));
    EXPECT_EQ(f.finishes[4].transaction.transactionId, QStringLiteral("t-5"));
    EXPECT_EQ(f.scheduler->runningCount(), 4);
    // Index 1 is left out because that finish has already failed.
    for (int i : { 0, 2, 3, 4 })
        f.finishes[i].done.complete();
    ASSERT_TRUE(testsupport::reached([&] { return f.scheduler->runningCount() == 0; }));
    EXPECT_FALSE(f.delivery->hasDurableAcknowledgement(deliveredAppleTransaction("t-5")));
}

TEST(AppleTransactionDeliveryTest, ANewerVersionWaitsForTheRunningFinishOfItsId)
{
    AppleDeliveryFixture f;
    auto first = f.delivery->deliver(deliveredAppleTransaction());
    f.acknowledge(0, true, true);
    runTask(std::move(first));
    ASSERT_EQ(f.finishes.size(), 1);
    // The finish of s.1 is still running, yet s.2 is sent, unlike a repeat of the same version.
    auto second = f.delivery->deliver(deliveredAppleTransaction("t-1", "s.2"));
    f.acknowledge(1, true, true);
    runTask(std::move(second));
    EXPECT_EQ(f.finishes.size(), 1);
    // Only one of the four places is taken, so it is the shared id that holds this finish back.
    // Two finishes of one transaction never overlap.
    EXPECT_EQ(f.scheduler->queuedCount(), 1);
    f.finishes[0].done.complete();
    ASSERT_TRUE(testsupport::reached([&] { return f.finishes.size() == 2; }));
    EXPECT_EQ(f.finishes[1].transaction.signedTransaction, QStringLiteral("s.2"));
    f.finishes[1].done.complete();
}

TEST(AppleTransactionDeliveryTest, AStoppedDeliveryDoesNothingAndItsWaitingFinishesAreDropped)
{
    AppleDeliveryFixture f;
    AppleDeliveryFixture other;
    // The fixture has already built a delivery with a scheduler of its own. Swapping the pointer
    // doesn't reach that delivery, so it has to be built again.
    other.scheduler = f.scheduler;
    other.delivery = other.build();
    std::vector<QCoro::Task<void>> deliveries;
    // These four finishes fill every place of the shared scheduler, which forces the finish of f
    // to wait.
    for (int i = 1; i <= 4; ++i)
        deliveries.push_back(other.delivery->deliver(deliveredAppleTransaction(QStringLiteral("o-%1").arg(i).toLatin1().constData())));
    deliveries.push_back(f.delivery->deliver(deliveredAppleTransaction()));
    for (int i = 0; i < 4; ++i)
        other.acknowledge(i, true, true);
    f.acknowledge(0, true, true);
    for (QCoro::Task<void> &delivering : deliveries)
        runTask(std::move(delivering));
    ASSERT_EQ(other.finishes.size(), 4);
    ASSERT_EQ(f.scheduler->queuedCount(), 1) << "one scheduler serves both deliveries";

    f.delivery->stop();
    // Stopping gives up the held acknowledgement at once, though no finish has completed yet.
    EXPECT_FALSE(f.delivery->hasDurableAcknowledgement(deliveredAppleTransaction()));
    // After a stop, a new delivery ends normally and sends nothing; the caller gets no error.
    runTask(f.delivery->deliver(deliveredAppleTransaction("t-9")));
    EXPECT_EQ(f.sends.size(), 1);
    // Frees a place, so the waiting job would get its turn now. The idle run below gives a finish
    // started by mistake the time to show up.
    other.finishes[0].done.complete();
    ASSERT_TRUE(testsupport::reached([&] { return f.scheduler->queuedCount() == 0; }));
    runUntilIdle();
    EXPECT_TRUE(f.finishes.isEmpty()) << "the stopped delivery's job is dropped, not run";
    for (int i = 1; i < 4; ++i)
        other.finishes[i].done.complete();
    ASSERT_TRUE(testsupport::reached([&] { return f.scheduler->runningCount() == 0; }));
}

TEST(AppleTransactionDeliveryTest, ASessionChangeDuringASendRecordsNothing)
{
    AppleDeliveryFixture f;
    auto delivering = f.delivery->deliver(deliveredAppleTransaction());
    // The session ends between the send and its answer. The answer is durable and allows the
    // finish, so only asking again after the reply can keep it from being recorded, and the task
    // still ends without an error.
    f.live = false;
    f.acknowledge(0, true, true);
    runTask(std::move(delivering));
    EXPECT_TRUE(f.durableSeen.isEmpty());
    EXPECT_TRUE(f.finishes.isEmpty());
}

} // namespace

/*
 * Checks how the controller reads catalog and membership: when calls are merged, when a further
 * pass is added, and when an answer is refused. A refresh feeds the shared store and the
 * controller's context, and the tests compare both with the requests the server saw. Denied reads
 * must hide the membership and stop later steps such as journal recovery and the sync. A changed
 * session or a signed-out one must leave no trace at all.
 */
#include "membership_purchase_controller_fixture.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace purchasecontrollertest;

// Two refreshes started back to back share one run, so each route is asked once and both tasks
// finish.
TEST_F(PurchaseControllerFixture, RefreshTwiceInARowIsOneRunOfOnePass)
{
    build();
    // A QCoro task starts running when it is called, so both refreshes are under way before either
    // is awaited.
    auto first = controller->reads().refresh();
    auto second = controller->reads().refresh();
    EXPECT_TRUE(controller->context().refreshing);
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    runUntilSettled();
    EXPECT_FALSE(controller->context().refreshing);
    EXPECT_EQ(requests(kControllerCatalogPath), 1);
    EXPECT_EQ(requests(kControllerMembershipPath), 1);
    ASSERT_TRUE(controller->context().catalog);
    EXPECT_TRUE(controller->context().catalogCurrent);
    ASSERT_TRUE(controller->availability().membership());
    EXPECT_EQ(controller->availability().membership()->entitlementRevision, QStringLiteral("rev-1"));
    EXPECT_TRUE(controller->availability().membershipVerified());
}

// A transaction may have changed the membership after the running read was answered, so that read
// alone is not enough. The catalog is not affected and is asked once.
TEST_F(PurchaseControllerFixture, ATransactionDuringARefreshAddsAPassThatReusesTheStoresRunningRead)
{
    build();
    membershipDelayMs = 150;
    auto running = controller->reads().refresh();
    // The event must arrive while the membership request is open. Sent earlier, it could simply
    // join the first pass.
    testsupport::runUntil([this] { return requests(kControllerMembershipPath) == 1; });
    auto event = controller->original().refreshAfterTransaction();
    testsupport::runTask(std::move(running));
    testsupport::runTask(std::move(event));
    runUntilSettled();
    // The running read answers once more for the event; the event's own pass asks nothing again.
    EXPECT_EQ(requests(kControllerMembershipPath), 2);
    EXPECT_EQ(requests(kControllerCatalogPath), 1);
    EXPECT_FALSE(controller->context().refreshing);
    EXPECT_TRUE(controller->availability().membershipVerified());
}

// The change callback follows the content of the membership, not the number of reads. Three
// refreshes with revisions rev-1, rev-1 and rev-2 give the counts 1, 1 and 2.
TEST_F(PurchaseControllerFixture, OnlyAChangedMembershipInvalidatesTheMemberViews)
{
    build();
    run(controller->reads().refresh());
    EXPECT_EQ(membershipChanges, 1) << "the first read";
    run(controller->reads().refresh());
    EXPECT_EQ(membershipChanges, 1) << "an equal membership";
    statusReply = controllerStatus("rev-2");
    run(controller->reads().refresh());
    EXPECT_EQ(membershipChanges, 2) << "a changed membership";
}

// The purchase refresh normally goes on to recover the journalled purchase. A denial has to end it
// before that, and an earlier verified membership must not stay visible.
TEST_F(PurchaseControllerFixture, AMembershipReadDenialHidesPrivateStateAndSkipsTheRecovery)
{
    journalAwaitingVerification();
    build();
    run(controller->reads().refresh());
    ASSERT_TRUE(controller->availability().membershipVerified());
    // A plain refresh leaves the journal alone, and seeding it was a write. The zero makes the
    // later check meaningful.
    ASSERT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);

    membershipFailure = controllerFailure(404);
    run(controller->reads().refreshForPurchase());
    EXPECT_FALSE(controller->availability().membership());
    EXPECT_FALSE(controller->availability().membershipVerified());
    EXPECT_FALSE(controller->availability().purchaseMembershipVerified());
    EXPECT_TRUE(store->readDenied());
    ASSERT_TRUE(controller->availability().membershipReadError());
    // The pass that was denied does not go on to the original purchase.
    EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);
    // Recovery was skipped and not completed, so the coordinator's store must not report itself
    // ready.
    EXPECT_FALSE(controller->coordinator().store().recoveryReady());
    ASSERT_TRUE(controller->availability().message());
    EXPECT_EQ(*controller->availability().message(), QStringLiteral("拒绝"));
}

// A denial found by an ordinary refresh also reaches the sync, which would otherwise go on asking
// for the order.
TEST_F(PurchaseControllerFixture, AMembershipReadDenialStopsTheTransactionSync)
{
    journalAwaitingVerification();
    build();
    run(controller->original().queryOriginal());
    // Confirms that the sync was really running, so that its later stop can be put down to the
    // denial.
    ASSERT_TRUE(controller->transactionSync()->running());
    const int reads = requests(kControllerOrderPath);

    membershipFailure = controllerFailure(404);
    run(controller->reads().refresh());
    EXPECT_FALSE(controller->transactionSync()->running());
    advance(30s);
    EXPECT_EQ(requests(kControllerOrderPath), reads);
}

// The store's own route keeps answering normally here. Only the eligibility read gets the 403, and
// the result must still be recorded in the store so that its other readers lose the membership
// too.
TEST_F(PurchaseControllerFixture, AnEligibilityDenialMarksTheSharedStoreDenied)
{
    // Has to be set before build(), which picks the store's load function.
    storeReadsItsOwnPath = true;
    build();
    run(controller->reads().refresh());
    ASSERT_TRUE(controller->availability().membershipVerified());
    membershipFailure = controllerFailure(403);
    run(controller->reads().refreshForPurchase());
    EXPECT_TRUE(store->readDenied());
    EXPECT_FALSE(controller->availability().membership());
    EXPECT_FALSE(controller->availability().membershipVerified());
    EXPECT_FALSE(controller->availability().purchaseMembershipVerified());
    // The denial now stands in the shared store, which the center shows.
    ASSERT_TRUE(controller->availability().message());
    EXPECT_EQ(*controller->availability().message(), QStringLiteral("拒绝"));
}

// Both answers arrive after the session has moved on to another identity. They must change no
// state, send no notification and call no change callback.
TEST_F(PurchaseControllerFixture, ResultsArrivingAfterAnAccountSwitchAreDropped)
{
    build();
    catalogDelayMs = 150;
    membershipDelayMs = 150;
    auto running = controller->reads().refresh();
    testsupport::runUntil([this] { return requests(kControllerCatalogPath) == 1; });
    // Only the live scope changes. The controller keeps the scope it was built with, and the
    // difference between the two marks its answers as outdated.
    liveScope.identity = SessionIdentity { 2, QStringLiteral("u2") };
    const int before = notifications;
    testsupport::runTask(std::move(running));
    runUntilSettled();
    EXPECT_FALSE(controller->context().catalog);
    // The flag is true here with no catalog beside it, so it must not be read as proof that a
    // catalog was loaded.
    EXPECT_TRUE(controller->context().catalogCurrent);
    EXPECT_FALSE(controller->availability().membership());
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(membershipChanges, 0);
    // A controller of an old scope starts nothing new.
    run(controller->reads().refresh());
    EXPECT_EQ(requests(kControllerCatalogPath), 1);
}

// Signed out, both initialization and an explicit refresh end without a journal read or a request
// on any route, the catalog included.
TEST_F(PurchaseControllerFixture, ASignedOutControllerReadsNoJournal)
{
    build(true, MembershipPlatform::windows, false);
    run(controller->initializeOriginal());
    run(controller->reads().refresh());
    EXPECT_EQ(secureStore->callCount(InMemorySecureStore::Operation::Read), 0);
    EXPECT_TRUE(net.server.requests().isEmpty());
}

} // namespace

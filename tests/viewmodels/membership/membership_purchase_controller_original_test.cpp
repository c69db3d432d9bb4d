/*
 * Follows a purchase that was already started, from the journal record to the end of its
 * transaction sync. Most tests seed the journal, let queryOriginal() read the order, and then
 * check whether the sync keeps reading, waits or stops. The last one covers the legal revisions
 * shipped with the app, where a change makes a catalog answer already on its way useless.
 */
#include "membership_purchase_controller_fixture.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace purchasecontrollertest;

// A 503 keeps the sync running and is tried again, while a 429 ends it after the first query.
TEST_F(PurchaseControllerFixture, TheSyncReadRetriesATransientOrderFailureAndStopsOnAFinalOne)
{
    struct Case {
        const char *name;
        int status;
        bool retried;
    };
    const std::vector<Case> cases = { { "service unavailable", 503, true }, { "too many requests", 429, false } };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        journalAwaitingVerification();
        orderReply = controllerFailure(c.status);
        build();
        run(controller->original().queryOriginal());
        // The count so far is the baseline, so the check below concerns only reads made by the
        // sync itself.
        const int reads = requests(kControllerOrderPath);
        ASSERT_GE(reads, 1);
        // Two seconds are enough for one retry and too short for a second one.
        advance(2s);
        EXPECT_EQ(requests(kControllerOrderPath), c.retried ? reads + 1 : reads);
        EXPECT_EQ(controller->transactionSync()->running(), c.retried);
        // The next round overwrites the controller pointer, and the fixture's destructor disposes
        // only the last one. Ending it here keeps its timers out of the next case.
        controller->dispose();
        net.server.clear();
    }
}

// Background time is not made up for: after twenty seconds away, a resume causes one read, not one
// for each missed turn.
TEST_F(PurchaseControllerFixture, TheSyncWaitsInTheBackgroundAndReadsAtOnceWhenResumed)
{
    journalAwaitingVerification();
    build();
    run(controller->original().queryOriginal());
    ASSERT_EQ(requests(kControllerOrderPath), 1);
    controller->didChangeAppLifecycleState(false);
    advance(20s);
    EXPECT_EQ(requests(kControllerOrderPath), 1);
    // The clock does not move here, so the second read comes from the resume and not from a timer.
    controller->didChangeAppLifecycleState(true);
    runUntilSettled();
    EXPECT_EQ(requests(kControllerOrderPath), 2);
}

TEST_F(PurchaseControllerFixture, ADeliveredVerifiedOrderWithACurrentSourceEndsTheSync)
{
    journalAwaitingVerification();
    Json delivered = controllerOrder();
    delivered["verification"] = "verified";
    delivered["delivery"] = "delivered";
    // The stage still says delivering although delivery is complete. The sync must end all the
    // same, so stage alone cannot keep it alive.
    delivered["stage"] = "delivering";
    delivered["source_state"] = "current";
    delivered["amount"] = Json { { "minor_units", 1800 }, { "currency", "CNY" } };
    orderReply = FakeResponse::envelope(delivered);
    build();
    run(controller->original().queryOriginal());
    EXPECT_EQ(requests(kControllerOrderPath), 1);
    // The sync ends once the delivered order is handled.
    testsupport::runUntil([this] { return !controller->transactionSync()->running(); });
    // The test never asks for a refresh, so this membership was read while the delivered order was
    // being handled.
    EXPECT_TRUE(controller->availability().membershipVerified());
}

TEST_F(PurchaseControllerFixture, NewShippedLegalRevisionsOnIosReadTheCatalogAgainAndDropTheOldAnswer)
{
    build(true, MembershipPlatform::ios);
    run(controller->reads().refresh());
    ASSERT_TRUE(controller->context().catalogCurrent);
    ASSERT_EQ(requests(kControllerCatalogPath), 1);

    // Holds the second catalog answer back long enough for the revisions to change while it is on
    // its way.
    catalogDelayMs = 150;
    auto stale = controller->reads().refresh();
    // Waits until the request has reached the server, so its answer surely belongs to the old
    // revisions.
    testsupport::runUntil([this] { return requests(kControllerCatalogPath) == 2; });
    const MembershipTextMap shipped = { { QStringLiteral("terms"), QStringLiteral("t-4") },
        { QStringLiteral("privacy"), QStringLiteral("p-2") } };
    controller->original().updateReadablePurchaseLegalVersions(shipped);
    // Checked before any event runs: the flag falls within the update call itself, so no view can
    // use the old catalog in between.
    EXPECT_FALSE(controller->context().catalogCurrent);
    testsupport::runTask(std::move(stale));
    runUntilSettled();
    // The answer read for the old revisions is dropped, and one more read follows for the new ones.
    EXPECT_EQ(requests(kControllerCatalogPath), 3);
    EXPECT_FALSE(controller->availability().hasReadablePurchaseTerms()) << "the server still names t-3";
    EXPECT_EQ(controller->availability().purchaseTermsUnavailableReason(), QStringLiteral("会员协议与续订说明暂不可用，暂不能购买"));

    // The same revisions in another order are no change.
    controller->original().updateReadablePurchaseLegalVersions({ shipped[1], shipped[0] });
    runUntilSettled();
    EXPECT_EQ(requests(kControllerCatalogPath), 3);
}

} // namespace

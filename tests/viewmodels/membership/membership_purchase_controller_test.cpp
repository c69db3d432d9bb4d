#include "membership_purchase_controller_fixture.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace purchasecontrollertest;

// A screen may let go of the controller while its collaborators still wait for the server: what a caller awaits
// ends all the same, without a failure of its own.
TEST_F(PurchaseControllerFixture, WorkAwaitedPastTheControllersEndStillEnds)
{
    struct Case {
        const char *name;
        std::function<QCoro::Task<void>(MembershipPurchaseController &)> start;
    };
    const std::vector<Case> cases = {
        { "a refresh", [](MembershipPurchaseController &held) { return held.reads().refresh(); } },
        { "a refresh for a purchase", [](MembershipPurchaseController &held) { return held.reads().refreshForPurchase(); } },
        { "a query of the original", [](MembershipPurchaseController &held) { return held.original().queryOriginal(); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        membershipDelayMs = 50;
        catalogDelayMs = 50;
        build();
        QCoro::Task<void> running = c.start(*controller);
        ASSERT_FALSE(running.isReady());
        controller.reset();
        EXPECT_NO_THROW(testsupport::runTask(std::move(running)));
        runUntilSettled();
        store->dispose();
    }
}

} // namespace

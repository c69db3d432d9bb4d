/*
 * Checks what the controller does as time passes while a view observes the membership. One part is
 * the wait for the next membership transition, the other the second-by-second countdown of an open
 * payment window. Observation begins with a visibility callback and returns a token that stops it.
 * Each test loads state through a read, moves the fake clock, and counts requests or
 * notifications.
 */
#include "membership_purchase_controller_fixture.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace purchasecontrollertest;

// A transition that is reached makes the membership unverified whether or not anyone looks.
// Visibility decides only whether a new read is sent.
TEST_F(PurchaseControllerFixture, AFarTransitionIsWaitedForInTurnsAndRefreshesOnlyWhileVisible)
{
    // Forty days: longer than one timer holds.
    statusReply = controllerStatus("rev-1", "2024-06-19T00:00:00Z");
    // Without the shared store, the controller's own refresh supplies the membership, so request
    // counts belong to the controller alone.
    build(false);
    bool visible = true;
    // The callback holds a reference to a local variable, so the observation is stopped before the
    // test returns.
    const quint64 token = controller->observation().startMembershipObservation([&visible] { return visible; });
    run(controller->reads().refresh());
    ASSERT_TRUE(controller->availability().membershipVerified());
    const int reads = requests(kControllerMembershipPath);

    advance(1s);
    EXPECT_TRUE(controller->availability().membershipVerified());
    EXPECT_FALSE(controller->availability().message());
    // Now 39 days and one second have passed of the forty days between 10 May and 19 June. A
    // QTimer interval is an int of milliseconds, about 24.8 days at most, so the wait must have
    // been renewed at least once.
    advance(std::chrono::hours(24 * 39));
    EXPECT_TRUE(controller->availability().membershipVerified());
    EXPECT_EQ(requests(kControllerMembershipPath), reads);

    visible = false;
    // Brings the total to 40 days and one second, just past the transition.
    advance(std::chrono::hours(24));
    EXPECT_FALSE(controller->availability().membershipVerified());
    ASSERT_TRUE(controller->availability().message());
    EXPECT_EQ(*controller->availability().message(), QStringLiteral("会员时段已到变化时间，状态待同步"));
    EXPECT_EQ(requests(kControllerMembershipPath), reads) << "nobody sees it";

    // The same transition read again stays unverified.
    run(controller->reads().refresh());
    EXPECT_FALSE(controller->availability().membershipVerified());
    controller->observation().stopMembershipObservation(token);
}

// The reply names the same transition again after it has been reached. Exactly one extra request
// shows that such an answer does not set off a loop of reads.
TEST_F(PurchaseControllerFixture, AVisibleTransitionReadsTheMembershipAgain)
{
    statusReply = controllerStatus("rev-1", "2024-05-10T00:10:00Z");
    build(false);
    controller->observation().startMembershipObservation([] { return true; });
    run(controller->reads().refresh());
    const int reads = requests(kControllerMembershipPath);
    // Lands exactly on the transition, ten minutes after server_time, so the boundary itself
    // already counts as reached.
    advance(10min);
    EXPECT_EQ(requests(kControllerMembershipPath), reads + 1);
}

TEST_F(PurchaseControllerFixture, ThePaymentCountdownTicksWhileObservedAndStopsAtZeroOrOnDispose)
{
    journalAwaitingVerification(true);
    Json windowed = controllerOrder();
    windowed["intent_policy"] = kFixedWindowIntentPolicy;
    // Five seconds after the order's server_time, which gives the five seconds remaining expected
    // below.
    windowed["continuation_expires_at"] = "2024-05-01T00:00:05Z";
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/windowed/me/payment-orders/o-1"),
        FakeResponse::envelope(windowed));
    build();
    run(controller->original().queryOriginal());
    ASSERT_EQ(controller->availability().originalPaymentRemaining(), 5s);
    EXPECT_FALSE(controller->availability().originalPaymentWindowExpired());

    // Nobody observes: no tick.
    int before = notifications;
    // In the background the transaction sync sends no reads, so its notifications cannot mix with
    // the countdown's ticks.
    controller->didChangeAppLifecycleState(false);
    advance(1s);
    EXPECT_EQ(notifications, before);

    const quint64 token = controller->observation().startMembershipObservation([] { return true; });
    // Sampled again after the observation starts, so a notification caused by starting it is not
    // taken for a tick.
    before = notifications;
    advance(1s);
    EXPECT_EQ(notifications, before + 1);
    // One second passed unobserved and one was ticked, so three remain: 5 - 1 - 1 = 3. Each brings
    // its own notification, four ticks in all.
    advance(3s);
    EXPECT_EQ(notifications, before + 4);
    EXPECT_TRUE(controller->availability().originalPaymentWindowExpired());
    advance(5s);
    EXPECT_EQ(notifications, before + 4) << "the countdown stops at zero";
    controller->observation().stopMembershipObservation(token);

    // A second purchase window, observed, then the controller ends mid-countdown.
    windowed["continuation_expires_at"] = "2024-05-01T00:10:00Z";
    // Replaces the earlier answer on this route. The window now has ten minutes, so the countdown
    // is far from zero when the controller is disposed.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/windowed/me/payment-orders/o-1"),
        FakeResponse::envelope(windowed));
    controller->didChangeAppLifecycleState(true);
    run(controller->original().queryOriginal());
    controller->observation().startMembershipObservation([] { return true; });
    advance(1s);
    controller->dispose();
    // Taken after dispose(), so only a timer that survived it could raise the count.
    before = notifications;
    advance(10s);
    EXPECT_EQ(notifications, before);
}

} // namespace

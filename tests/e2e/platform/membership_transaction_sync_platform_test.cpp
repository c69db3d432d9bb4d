// The membership center of an account whose App Store purchase another build of the client (an iOS device) sent
// moments ago: that build wrote the purchase to the journal in the app's secure store and handed the payment to the
// store, and the platform is still verifying it. This desktop never sends a purchase itself; it finds the record
// when it starts, reads the order, and keeps reading it in the foreground with growing pauses until the platform
// reads it verified and delivered. The membership clock is the journey's, so every pause passes only when the
// journey moves it: no read can come from the wall clock.

#include "e2e/platform/membership_journal_journey.h"

#include "api/membership/membership_status_providers.h"
#include "components/membership/membership_shared_views.h"
#include "pages/membership/membership_purchase_progress_page.h"
#include "platform/lifecycle/app_foreground.h"
#include "services/payment/purchase_coordinator.h"
#include "support/fake_clock.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"
#include "viewmodels/membership/membership_purchase_progress_state.h"
#include "viewmodels/membership/membership_transaction_sync.h"


namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kVerifyingOrderRead = QStringLiteral("GET /api/v1/me/payment-orders/mo-20261220-0027");
const QString kProgressRow = QStringLiteral("核对原购买进度");

class MembershipTransactionSyncJourneyTest : public MembershipJournalJourneyTest {
protected:
    void SetUp() override
    {
        appOverrides.push_back(membershipClockProvider.overrideWithValue(&clock));
        MembershipJournalJourneyTest::SetUp();
    }

    // The stored value of the purchase the other build handed to the App Store, member for member as the journal
    // writes it: the payment was requested for the order, which the platform now verifies.
    [[nodiscard]] static QString requestedPurchaseRecord(const QString &scopeKey)
    {
        return QStringLiteral(R"({"version":1,"scope":"%1","operation_id":"%2","payload":{"quote_id":"qt-20261220-0027",)"
                              R"("product_id":"membership_month","channel":"apple_iap","operation_id":"%2"},)"
                              R"("stage":"launch_requested","order_id":"mo-20261220-0027","intent_id":"in-20261220-0027",)"
                              R"("launch_operation_id":null,"attempt_id":"at-20261220-0027","launch_confirmation_revision":null})")
            .arg(scopeKey, QStringLiteral("0b6f3d2e-7c41-4a8e-9f15-3d2c6e8b1a47"));
    }

    // Signs in once, closes the app, and leaves the purchase where the other build left it.
    void leaveAPurchaseBeingVerified()
    {
        const QString userId = signInOnce();
        ASSERT_FALSE(userId.isEmpty());
        const QString key = journalKey(userId);
        testsupport::runTask(secure->write(key, requestedPurchaseRecord(scopeKeyOf(key))));
    }

    [[nodiscard]] std::shared_ptr<MembershipPurchaseController> controller() const
    {
        return container().read(membershipPurchaseControllerProvider.notifier());
    }

    [[nodiscard]] int orderReads() { return countInLog(kVerifyingOrderRead); }

    // The sync has read the order this many times and waits for its next read: nothing is in flight.
    [[nodiscard]] bool pausedAfter(int syncReads) const
    {
        const std::shared_ptr<MembershipPurchaseController> held = controller();
        const MembershipTransactionSync *sync = held ? held->transactionSync() : nullptr;
        return sync && sync->running() && sync->attempts() == syncReads && !held->coordinator().state().querying;
    }

    testsupport::FakeClock clock { Clock::system().now() };
};

TEST_F(MembershipTransactionSyncJourneyTest, APurchaseStillBeingVerifiedIsReadAgainInTheForegroundUntilItIsDelivered)
{
    leaveAPurchaseBeingVerified();
    start();
    waitFor([&] { return showsHome(); });
    ASSERT_TRUE(openCenterFromMine());

    // The app finds the record as it starts and reads the order (its recovery may read it too, when it comes
    // first); then the sync pauses, and without the clock moving nothing more is read.
    waitFor([&] { return pausedAfter(1); });
    testsupport::runUntilSettled();
    const int firstReads = orderReads();
    ASSERT_GE(firstReads, 1);
    ASSERT_LE(firstReads, 2);
    waitFor([&] { return shownCenter() && shownCenter()->row(kProgressRow) != nullptr; });
    shootCenter(QStringLiteral("membership-center-sync-verifying"));
    testsupport::runUntilSettled();
    EXPECT_EQ(orderReads(), firstReads) << "no read before the pause has passed";

    // After the first pause it reads the order again, still being verified.
    clock.advance(2s);
    waitFor([&] { return orderReads() == firstReads + 1 && pausedAfter(2); });
    testsupport::runUntilSettled();

    // Minimised, the app reads nothing however long the pause lasts; shown again, it reads at once.
    window->showMinimized();
    waitFor([] { return !AppForeground::instance().isInForeground(); });
    clock.advance(30s);
    testsupport::runUntilSettled();
    EXPECT_EQ(orderReads(), firstReads + 1) << "no read while minimised";
    window->showNormal();
    waitFor([] { return AppForeground::instance().isInForeground(); });
    waitFor([&] { return orderReads() == firstReads + 2; });
    ASSERT_FALSE(HasFailure()) << "shown again, the sync reads at once";

    // It goes on reading after each pause until the platform reads the payment verified and the membership
    // delivered: the fourth read of the order, the last one.
    const MembershipTransactionSync *sync = controller()->transactionSync();
    for (int syncReads = 3; sync->running(); ++syncReads) {
        SCOPED_TRACE(syncReads);
        ASSERT_FALSE(HasFailure());
        ASSERT_LE(orderReads(), 4);
        waitFor([&] { return !sync->running() || pausedAfter(syncReads); });
        testsupport::runUntilSettled();
        if (!sync->running())
            break;
        clock.advance(8s);
        waitFor([&] { return !sync->running() || sync->attempts() > syncReads; });
    }
    testsupport::runUntilSettled();
    clock.advance(90s);
    testsupport::runUntilSettled();
    EXPECT_EQ(orderReads(), 4) << "the read that found the order verified was the last";
    EXPECT_FALSE(sync->running());
    const PurchaseSnapshot &original = controller()->coordinator().state();
    ASSERT_TRUE(original.order);
    EXPECT_EQ(original.order->progress(), OrderProgress::delivered);
    EXPECT_TRUE(controller()->availability().membershipVerified());

    waitFor([&] { return shownCenter() && shownCenter()->row(kProgressRow) != nullptr; });
    EXPECT_FALSE(shownCenter()->statusSummary()->lines().join(u'\n').contains(QStringLiteral("以上为最后已知结果")));
    shootCenter(QStringLiteral("membership-center-sync-verified"));

    // The row opens the purchase's progress, which now says the membership can be used.
    openFromCenter(kProgressRow, QStringLiteral("/membership/purchase-progress/mo-20261220-0027"));
    MembershipPurchaseProgressPage *progress = nullptr;
    waitFor([&] {
        progress = dynamic_cast<MembershipPurchaseProgressPage *>(router()->currentPage());
        return progress && progress->isVisible() && !progress->notices().isEmpty() && !progress->holder()->state().loading;
    });
    EXPECT_EQ(progress->heading(), QStringLiteral("购买成功"));
    EXPECT_EQ(progress->notices().first(), QStringLiteral("可开始使用会员权益\n本次购买权益已入账，可在会员中心查看权益与有效期。"));
    screenshot(QStringLiteral("membership-purchase-progress-sync-verified"));
}

} // namespace
} // namespace e2e

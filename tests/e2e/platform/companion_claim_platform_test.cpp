// A staff member's claim in the real app against the local platform: 旅行者苏苏 opens an open request, is told when
// the platform fails the claim, claims it and follows its progress, gives the claim up (after once keeping it),
// and sees a claim its buyer accepted waiting for payment.
#include "e2e/platform/platform_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_scaffold.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_claim_progress_page.h"
#include "pages/companion/companion_request_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/companion/companion_claim_progress_state.h"
#include "viewmodels/companion/companion_request_state.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

const QString kStaffPhone = QStringLiteral("13800000006");
const QString kOpenRequest = QStringLiteral("cr-7001");

class CompanionClaimJourneyTest : public PlatformJourneyTest {
protected:
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    template<typename P> P *openPage(const QString &location)
    {
        const QPointer<QWidget> before = router()->currentPage();
        router()->go(location);
        return waitForPage<P>(before);
    }
    template<typename P> P *waitForPage(const QPointer<QWidget> &before)
    {
        waitFor([&] {
            QWidget *page = router()->currentPage();
            return page != before && dynamic_cast<P *>(page) != nullptr;
        });
        return dynamic_cast<P *>(router()->currentPage());
    }

    static QPushButton *named(QWidget *root, const QString &name)
    {
        for (QPushButton *candidate : root->findChildren<QPushButton *>(name))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }
    static QPushButton *labelled(QWidget *root, const QString &text)
    {
        for (QPushButton *candidate : root->findChildren<QPushButton *>())
            if (candidate->isVisible() && candidate->text() == text)
                return candidate;
        return nullptr;
    }
    static bool showsText(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>())
            if (label->isVisible() && label->text() == text)
                return true;
        return false;
    }
    static void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // The open dialog of that name (one closed before may linger until it is deleted).
    NuvoAlertDialog *openDialog(const QString &name) const
    {
        for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>(name))
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }
    NuvoAlertDialog *dialogNamed(const QString &name)
    {
        waitFor([&] { return openDialog(name) != nullptr; });
        return openDialog(name);
    }
    void waitForDialogGone(const QString &name)
    {
        waitFor([&] { return openDialog(name) == nullptr; });
    }
    // The booking as the platform now has it, read by its buyer 陈一舟.
    Json bookingOnPlatform()
    {
        const Json envelope = platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + kOpenRequest, nullptr,
            buyerToken());
        return envelope.value("data", Json::object());
    }
    QString buyerToken()
    {
        if (m_buyerToken.isEmpty())
            m_buyerToken = signedInToken(kSecondPhone);
        return m_buyerToken;
    }

private:
    QString m_buyerToken;
};

TEST_F(CompanionClaimJourneyTest, AStaffMemberClaimsFollowsAndWithdrawsAndIsToldWhenItFails)
{
    start();
    signInToHome(kStaffPhone, kSamplePassword);

    auto *request = openPage<CompanionRequestPage>(QStringLiteral("/companion/requests/") + kOpenRequest);
    ASSERT_TRUE(request);
    waitFor([&] { return request->claimButton()->isEnabled(); });
    EXPECT_EQ(request->claimButton()->text(), QStringLiteral("抢占预约"));
    EXPECT_TRUE(showsText(request, QStringLiteral("补充需求在预约生效后查看")));
    screenshot(QStringLiteral("companion-request"));

    // The platform fails the first claim: "无法接单" says so and the request is read again.
    {
        QFile faults(QDir(platform.dataDir()).filePath(QStringLiteral("faults")));
        ASSERT_TRUE(faults.open(QIODevice::WriteOnly));
        faults.write("http:POST /api/v1/companion/bookings/:booking_id/claim=503\n");
    }
    tap(request->claimButton());
    NuvoAlertDialog *refusal = dialogNamed(QStringLiteral("companion-claim-refusal"));
    EXPECT_TRUE(showsText(refusal, QStringLiteral("无法接单")));
    screenshot(QStringLiteral("companion-claim-refused"), { .sizes = { QSize(440, 844) } });
    tap(labelled(refusal, QStringLiteral("知道了")));
    waitForDialogGone(QStringLiteral("companion-claim-refusal"));
    EXPECT_EQ(router()->currentPage(), request);
    EXPECT_FALSE(request->scaffold()->bannerShown());

    // Claimed at the second tap: the page makes way for the claim's progress, held for 苏苏.
    waitFor([&] { return request->claimButton()->isEnabled(); });
    QPointer<QWidget> before = router()->currentPage();
    tap(request->claimButton());
    auto *progress = waitForPage<CompanionClaimProgressPage>(before);
    ASSERT_TRUE(progress);
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/companion/bookings/") + kOpenRequest + QStringLiteral("/claim-progress"));
    waitFor([&] { return named(progress, QStringLiteral("companion-claim-withdraw")) != nullptr; });
    EXPECT_TRUE(showsText(progress, QStringLiteral("已抢占，等待用户确认")));
    EXPECT_TRUE(progress->findChild<QLabel *>(QStringLiteral("companion-claim-deadline")));
    EXPECT_FALSE(named(progress, QStringLiteral("companion-claim-order")));
    EXPECT_EQ(bookingOnPlatform()["status"], "CANDIDATE_HELD");
    screenshot(QStringLiteral("companion-claim-progress"));

    // Kept once: "继续等待" sends nothing.
    tap(named(progress, QStringLiteral("companion-claim-withdraw")));
    tap(labelled(dialogNamed(QStringLiteral("companion-withdraw-claim-dialog")), QStringLiteral("继续等待")));
    waitForDialogGone(QStringLiteral("companion-withdraw-claim-dialog"));
    EXPECT_EQ(bookingOnPlatform()["status"], "CANDIDATE_HELD");

    // Given up: back on the workbench, and the request is open to 苏苏 again.
    tap(named(progress, QStringLiteral("companion-claim-withdraw")));
    NuvoAlertDialog *confirm = dialogNamed(QStringLiteral("companion-withdraw-claim-dialog"));
    screenshot(QStringLiteral("companion-withdraw-claim-dialog"), { .sizes = { QSize(440, 844) } });
    tap(labelled(confirm, QStringLiteral("确认放弃")));
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/provider"); });
    (void)bookingOnPlatform();
    EXPECT_EQ(lastStatus, 404);
    request = openPage<CompanionRequestPage>(QStringLiteral("/companion/requests/") + kOpenRequest);
    ASSERT_TRUE(request);
    waitFor([&] { return request->claimButton()->isEnabled(); });

    // A claim the buyer accepted waits for payment: no order yet, nothing to give up.
    auto *paying = openPage<CompanionClaimProgressPage>(QStringLiteral("/companion/bookings/cb-5102/claim-progress"));
    ASSERT_TRUE(paying);
    waitFor([&] { return showsText(paying, QStringLiteral("用户已确认，等待支付")); });
    EXPECT_FALSE(named(paying, QStringLiteral("companion-claim-withdraw")));
    EXPECT_FALSE(named(paying, QStringLiteral("companion-claim-order")));
    screenshot(QStringLiteral("companion-claim-progress-payment"), { .sizes = { QSize(440, 844) } });
}

} // namespace
} // namespace e2e

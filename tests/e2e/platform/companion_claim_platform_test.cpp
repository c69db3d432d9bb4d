// A staff member's claim in the real app against the local platform: 旅行者苏苏 opens an open request, claims it and
// follows its progress, gives the claim up (after once keeping it), and is told why when another staff member was
// faster.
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

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

const QString kStaffPhone = QStringLiteral("13800000006");
const QString kOpenRequest = QStringLiteral("cb-5002");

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
    NuvoAlertDialog *dialogNamed(const QString &name)
    {
        NuvoAlertDialog *dialog = nullptr;
        waitFor([&] {
            dialog = window->findChild<NuvoAlertDialog *>(name);
            return dialog && dialog->isVisible();
        });
        return dialog;
    }
    void waitForDialogGone(const QString &name)
    {
        waitFor([&] {
            NuvoAlertDialog *dialog = window->findChild<NuvoAlertDialog *>(name);
            return !dialog || !dialog->isVisible();
        });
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

TEST_F(CompanionClaimJourneyTest, AStaffMemberClaimsFollowsAndWithdrawsAndIsToldWhenTooLate)
{
    start();
    signInToHome(kStaffPhone, kSamplePassword);

    auto *request = openPage<CompanionRequestPage>(QStringLiteral("/companion/requests/") + kOpenRequest);
    ASSERT_TRUE(request);
    waitFor([&] { return request->claimButton()->isEnabled(); });
    EXPECT_EQ(request->claimButton()->text(), QStringLiteral("抢占预约"));
    EXPECT_TRUE(showsText(request, QStringLiteral("补充需求在预约生效后查看")));
    screenshot(QStringLiteral("companion-request"));

    // The claim: the page makes way for the claim's progress, held for 苏苏.
    QPointer<QWidget> before = router()->currentPage();
    tap(request->claimButton());
    auto *progress = waitForPage<CompanionClaimProgressPage>(before);
    ASSERT_TRUE(progress);
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/companion/bookings/cb-5002/claim-progress"));
    waitFor([&] { return named(progress, QStringLiteral("companion-claim-withdraw")) != nullptr; });
    EXPECT_TRUE(showsText(progress, QStringLiteral("已抢占，等待用户确认")));
    EXPECT_TRUE(progress->findChild<QLabel *>(QStringLiteral("companion-claim-deadline")));
    EXPECT_EQ(bookingOnPlatform()["status"], "CANDIDATE_HELD");
    screenshot(QStringLiteral("companion-claim-progress"));

    // Kept once: "继续等待" sends nothing.
    tap(named(progress, QStringLiteral("companion-claim-withdraw")));
    tap(labelled(dialogNamed(QStringLiteral("companion-withdraw-claim-dialog")), QStringLiteral("继续等待")));
    waitForDialogGone(QStringLiteral("companion-withdraw-claim-dialog"));
    EXPECT_EQ(bookingOnPlatform()["status"], "CANDIDATE_HELD");

    // Given up: back on the workbench, the request open again.
    tap(named(progress, QStringLiteral("companion-claim-withdraw")));
    NuvoAlertDialog *confirm = dialogNamed(QStringLiteral("companion-withdraw-claim-dialog"));
    screenshot(QStringLiteral("companion-withdraw-claim-dialog"), { .sizes = { QSize(440, 844) } });
    tap(labelled(confirm, QStringLiteral("确认放弃")));
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/provider"); });
    EXPECT_EQ(bookingOnPlatform()["status"], "MATCHING");

    // Too late: another staff member takes the request while 苏苏 still looks at it.
    request = openPage<CompanionRequestPage>(QStringLiteral("/companion/requests/") + kOpenRequest);
    ASSERT_TRUE(request);
    waitFor([&] { return request->claimButton()->isEnabled(); });
    const Json open = bookingOnPlatform();
    const Json taken = platformRequest("POST", QStringLiteral("/api/v1/companion/bookings/") + kOpenRequest + QStringLiteral("/claim"),
        Json { { "expected_version", open["version"] } }, signedInToken(QStringLiteral("13800000008")));
    ASSERT_EQ(taken.value("code", -1), 0) << taken.dump();
    tap(request->claimButton());
    NuvoAlertDialog *refusal = dialogNamed(QStringLiteral("companion-claim-refusal"));
    EXPECT_TRUE(showsText(refusal, QStringLiteral("无法接单")));
    EXPECT_TRUE(showsText(refusal, QStringLiteral("预约需求不存在或已被其他服务人员接取")));
    screenshot(QStringLiteral("companion-claim-refused"), { .sizes = { QSize(440, 844) } });
    tap(labelled(refusal, QStringLiteral("知道了")));
    waitForDialogGone(QStringLiteral("companion-claim-refusal"));
    EXPECT_EQ(router()->currentPage(), request);
    // The page read the request again: it is no longer open to 苏苏.
    waitFor([&] { return !request->state()->state().request.isLoading(); });
    EXPECT_FALSE(request->claimButton()->isEnabled());
}

} // namespace
} // namespace e2e

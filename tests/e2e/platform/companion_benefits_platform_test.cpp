// The companion benefits page in the real app against the local platform: every tab of 13800000001 through the
// router, the mall item whose name holds markup shown as text, a redemption with its notice, the withdrawal page
// and the payout accounts.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_scaffold.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_benefits_page.h"
#include "providers/provider_container.h"
#include "pages/companion/companion_withdrawal_page.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_benefits_state.h"
#include "viewmodels/companion/companion_withdrawal_state.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kBenefitsPhone = QStringLiteral("13800000001");

class CompanionBenefitsJourneyTest : public CompanionJourneyTest {
protected:
    CompanionBenefitsJourneyTest()
    {
        shotSizes = { QSize(440, 844), QSize(1440, 900) };
    }

    void waitForList(CompanionBenefitsPage *page, const QString &path)
    {
        waitFor([&] {
            NuvoPagedListBase *list = page->listOf(path);
            return list && list->store().count() > 0;
        });
    }
};

TEST_F(CompanionBenefitsJourneyTest, EveryTabRedemptionWithdrawalAndPayoutAccounts)
{
    start();
    signInToHome(kBenefitsPhone, kSamplePassword);

    auto *mall = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits"));
    ASSERT_TRUE(mall);
    EXPECT_EQ(mall->state()->state().title, QStringLiteral("积分商城"));
    waitForList(mall, QStringLiteral("/mall/items"));
    waitFor([&] { return showsText(mall, QStringLiteral("<b>限量</b>周边")); });
    for (QLabel *label : mall->findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("限量")))
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    screenshot(QStringLiteral("companion-benefits-mall"));

    // A redemption: the first item that can be redeemed, confirmed, and the notice.
    QPushButton *redeem = nullptr;
    for (QPushButton *candidate : mall->findChildren<QPushButton *>(QStringLiteral("companion-mall-redeem"))) {
        if (candidate->isVisible() && candidate->isEnabled() && candidate->text() == QStringLiteral("兑换")) {
            redeem = candidate;
            break;
        }
    }
    tap(redeem);
    NuvoAlertDialog *dialog = nullptr;
    waitFor([&] {
        dialog = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-redeem-dialog"));
        return dialog && dialog->isVisible();
    });
    tap(button(dialog, QStringLiteral("确认兑换")));
    waitFor([&] { return mall->state()->state().notice == CompanionBenefitsState::kSubmitted; });
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return toast && toast->isVisible();
    });
    EXPECT_FALSE(mall->scaffold()->bannerShown());
    // The notice goes after its four seconds; the pictures below are taken without it.
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return !toast || !toast->isVisible();
    });

    const struct {
        const char *tab;
        const char16_t *title;
        const char *path;
    } tabs[] = {
        { "points", u"我的积分", "/benefits/ledger?asset=points" },
        { "coupons", u"我的优惠券", "/coupons" },
        { "invite", u"邀请有礼", nullptr },
        { "records", u"邀请与奖励记录", "/invitations" },
        { "income", u"收入与提现", "/withdrawals" },
        { "unknown", u"积分商城", "/mall/items" },
    };
    for (const auto &row : tabs) {
        SCOPED_TRACE(row.tab);
        auto *page = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits?tab=") + QLatin1String(row.tab));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->state()->state().title, QString::fromUtf16(row.title));
        if (row.path)
            waitForList(page, QString::fromLatin1(row.path));
        else
            waitFor([&] { return page->state()->currentCampaign().has_value(); });
        waitFor([&] { return page->state()->state().account.hasValue() && !page->state()->state().account.isLoading(); });
        screenshot(QStringLiteral("companion-benefits-") + QLatin1String(row.tab));
        if (QLatin1String(row.tab) != QLatin1String("invite"))
            continue;
        // A code of the current campaign and its share dialog; this desktop offers no WeChat message.
        waitFor([&] { return button(page, QStringLiteral("分享邀请")) && button(page, QStringLiteral("分享邀请"))->isEnabled(); });
        tap(button(page, QStringLiteral("分享邀请")));
        NuvoAlertDialog *share = nullptr;
        waitFor([&] {
            share = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-invite-dialog"));
            return share && share->isVisible();
        });
        EXPECT_TRUE(button(share, QStringLiteral("复制邀请码")));
        EXPECT_TRUE(button(share, QStringLiteral("复制邀请链接")));
        EXPECT_FALSE(button(share, QStringLiteral("发送给微信好友")));
        screenshot(QStringLiteral("companion-invite-share"), { .sizes = { QSize(440, 844) } });
        tap(button(share, QStringLiteral("关闭")));
        waitFor([&] {
            NuvoAlertDialog *open = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-invite-dialog"));
            return !open || !open->isVisible();
        });
    }

    auto *withdrawal = openPage<CompanionWithdrawalPage>(QStringLiteral("/companion/benefits/withdrawal"));
    ASSERT_TRUE(withdrawal);
    waitFor([&] { return withdrawal->state()->state().account.hasValue() && !withdrawal->state()->state().account.isLoading(); });
    withdrawal->state()->fillMaximum();
    EXPECT_EQ(withdrawal->state()->state().amount, QStringLiteral("1200.00"));
    screenshot(QStringLiteral("companion-withdrawal"));

    auto *recipients = openPage<CompanionRecipientsPage>(QStringLiteral("/companion/benefits/recipients"));
    ASSERT_TRUE(recipients);
    waitFor([&] { return recipients->state()->state().page.hasValue(); });
    screenshot(QStringLiteral("companion-recipients"));
}

} // namespace
} // namespace e2e

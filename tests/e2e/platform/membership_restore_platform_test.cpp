// The restore purchases, subscription management and membership interval pages in the real app against the local
// platform: 13800000001 (a member through WeChat Pay in the sample world) opens each page by its address, reads the
// desktop's notices in place of the App Store actions, and the intervals of the sample membership with the row of
// its source.

#include "e2e/platform/membership_screens_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "pages/membership/membership_restore_page.h"
#include "pages/membership/membership_subscription_pages.h"

#include <QPushButton>
#include <QToolButton>

namespace {

using namespace e2e;

using MembershipRestoreJourneyTest = MembershipScreensJourneyTest;

TEST_F(MembershipRestoreJourneyTest, TheRestoreSubscriptionAndIntervalPagesShowTheDesktopNoticesAndTheSampleMembership)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    fireAndForget(router()->push(QStringLiteral("/membership/restore")));
    waitFor([&] { return dynamic_cast<RestorePurchasesPage *>(router()->currentPage()) != nullptr; });
    auto *restore = dynamic_cast<RestorePurchasesPage *>(router()->currentPage());
    EXPECT_EQ(restore->scaffold()->appBar()->title(), QStringLiteral("恢复购买"));
    waitFor([&] { return restore->shownTexts().filter(QStringLiteral("当前 MaroVane 账号：CoBo 号 ")).size() == 1; });
    EXPECT_TRUE(restore->shows(QStringLiteral("请在 iOS 设备恢复 Apple 购买\nWindows 尚未接入 Apple 购买或订阅管理。请在 iOS 设备登录原 "
                                              "MaroVane 账号，并使用购买时的 Apple 商店账号；历史记录与购买帮助仍可查看。")));
    EXPECT_EQ(restore->button(QStringLiteral("恢复已购权益")), nullptr) << "no App Store action on the desktop";
    screenshot(QStringLiteral("membership-restore"));

    fireAndForget(router()->push(QStringLiteral("/membership/subscription")));
    waitFor([&] { return dynamic_cast<SubscriptionManagementPage *>(router()->currentPage()) != nullptr; });
    auto *subscription = dynamic_cast<SubscriptionManagementPage *>(router()->currentPage());
    EXPECT_EQ(subscription->scaffold()->appBar()->title(), QStringLiteral("订阅与帮助"));
    EXPECT_TRUE(subscription->shows(QStringLiteral("本应用尚未接入本设备的 Apple 订阅管理\n可在 Windows 版 Apple Music 或 Apple TV 的账户设置中"
                                                   "管理订阅。本应用未接入该系统操作；完成后返回同步状态。")));
    EXPECT_EQ(subscription->row(QStringLiteral("Apple 标准使用条款（EULA）")), nullptr);
    waitFor([&] { return subscription->button(QStringLiteral("重新同步订阅状态"))->isEnabled(); });
    screenshot(QStringLiteral("membership-subscription"));

    fireAndForget(router()->push(QStringLiteral("/membership/intervals")));
    waitFor([&] { return dynamic_cast<MembershipIntervalsPage *>(router()->currentPage()) != nullptr; });
    auto *intervals = dynamic_cast<MembershipIntervalsPage *>(router()->currentPage());
    EXPECT_EQ(intervals->scaffold()->appBar()->title(), QStringLiteral("会员时段"));
    waitFor([&] { return intervals->shows(QStringLiteral("当前会员仍有效")); });
    EXPECT_EQ(intervals->shownTexts().filter(QStringLiteral("当前有效至 ")).size(), 1);
    ASSERT_NE(intervals->row(QStringLiteral("微信支付 · 会员购买")), nullptr);
    EXPECT_FALSE(intervals->shows(QStringLiteral("已购时段之间存在空档")));
    for (const MembershipControllerPage *page : { static_cast<MembershipControllerPage *>(restore),
             static_cast<MembershipControllerPage *>(subscription), static_cast<MembershipControllerPage *>(intervals) })
        EXPECT_FALSE(page->shows(QStringLiteral("接口不存在"))) << "every read the pages make is served";
    screenshot(QStringLiteral("membership-intervals"));

    // The source's row opens its order; back comes to the intervals again, then pops to the subscription page.
    intervals->row(QStringLiteral("微信支付 · 会员购买"))->activate();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/membership/orders/mo-20250301-10001"); });
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == intervals; });
    intervals->scaffold()->appBar()->leadingButton()->click();
    waitFor([&] { return router()->currentPage() == subscription; });
}

} // namespace

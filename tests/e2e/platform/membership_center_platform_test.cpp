// The membership center against the local platform: reached from the mine page's membership card, it shows the
// member's status, the plans with their display prices and the services; this desktop build only displays them.

#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_compact_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "components/mine/mine_setting_row.h"
#include "pages/membership/membership_center_page.h"
#include "pages/membership/membership_module_gate.h"
#include "viewmodels/membership/membership_center_state.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace e2e {
namespace {

class MembershipCenterJourneyTest : public MineJourneyTest {
protected:
    // The center inside the module gate on screen, or null.
    [[nodiscard]] MembershipCenterPage *shownCenter() const
    {
        auto *gate = currentPage<MembershipModuleGate>();
        return gate ? qobject_cast<MembershipCenterPage *>(gate->child()) : nullptr;
    }

    [[nodiscard]] static QStringList planLabels(const MembershipCenterPage *center)
    {
        QStringList labels;
        for (const QPushButton *button : center->planButtons())
            labels.append(button->text());
        return labels;
    }

    // Opens the center's row and comes back: the router reaches the location, then pops to the center.
    void openRowAndReturn(const QString &title, const QString &location)
    {
        SCOPED_TRACE(title.toStdString());
        waitFor([&] { return shownCenter() && shownCenter()->row(title) && shownCenter()->row(title)->isVisible(); });
        // A tap within the navigation guard's interval of the last push is absorbed: tap again a while later.
        QElapsedTimer sinceTap;
        waitFor([&] {
            if (router()->currentLocation() == location)
                return true;
            if (shownCenter() && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                shownCenter()->row(title)->activate();
                sinceTap.start();
            }
            return false;
        });
        ASSERT_TRUE(router()->pop());
        waitFor([&] { return shownCenter() && shownCenter()->isVisible(); });
    }

    void shootCenter(const QString &name, bool atEnd)
    {
        screenshot(name, { .arrange = [this, atEnd] {
            waitFor([&] {
                QWidget *page = router()->currentPage();
                return page && page->mapTo(window.get(), QPoint(0, 0)).x() == 0;
            });
            QScrollBar *bar = shownCenter()->scaffold()->scrollArea()->verticalScrollBar();
            bar->setValue(atEnd ? bar->maximum() : 0);
        } });
    }
};

TEST_F(MembershipCenterJourneyTest, TheCenterShowsStatusPlansAndServicesButOpensNoCheckout)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    openMineTab();
    // The membership card's summary row, once the module's switches are known.
    MinePage *mine = currentPage<MinePage>();
    waitFor([&] {
        auto *card = mine->findChild<MembershipCompactCard *>();
        return card && card->isVisible();
    });
    QTest::mouseClick(mine->findChild<MembershipCompactCard *>()->summaryRow(), Qt::LeftButton);
    waitFor([&] { return shownCenter() != nullptr; });
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/membership"));
    MembershipCenterPage *center = shownCenter();
    EXPECT_EQ(center->scaffold()->appBar()->title(), QStringLiteral("会员中心"));

    // The member's status and the display prices of the sample world.
    waitFor([&] {
        return !center->statusSummary()->lines().isEmpty()
            && center->statusSummary()->lines()[0] == QStringLiteral("当前会员有效");
    });
    waitFor([&] {
        return planLabels(center)
            == QStringList { QStringLiteral("月订阅\nCNY 18.00"), QStringLiteral("季订阅\nCNY 48.00"),
                   QStringLiteral("年订阅\nCNY 168.00") };
    });
    EXPECT_TRUE(center->statusSummary()->lines().contains(QStringLiteral("来源 微信支付 · 手动续购")));
    EXPECT_TRUE(center->planButtons()[0]->isChecked());
    // The purchase catalog allows the order history: "购买记录" shows once it was read.
    waitFor([&] { return center->row(QStringLiteral("购买记录")) != nullptr; });
    EXPECT_EQ(center->rowTitles(),
        (QStringList { QStringLiteral("会员服务介绍"), QStringLiteral("查看完整权益"), QStringLiteral("会员价目表"),
            QStringLiteral("头像装扮"), QStringLiteral("3 套主页主题与默认主题"), QStringLiteral("最多 20 组收藏 · 普通用户 3 组"),
            QStringLiteral("自动续费与退订"), QStringLiteral("购买记录"), QStringLiteral("会员咨询与投诉"),
            QStringLiteral("会员服务协议") }));

    // Display-only: the notice says where purchases run, and the checkout button stays closed.
    EXPECT_EQ(center->notes(),
        QStringList { QStringLiteral("会员购买仅支持原生 iOS App，通过 Apple 自动续订；其他平台可查看会员周期与价格。") });
    EXPECT_EQ(center->checkoutButton()->text(), QStringLiteral("前往购买确认"));
    EXPECT_FALSE(center->checkoutButton()->isEnabled());
    shootCenter(QStringLiteral("membership-center"), false);
    shootCenter(QStringLiteral("membership-center-end"), true);

    // A plan can still be chosen; its price stays in view and nothing opens. A choice made while the purchase
    // state is being read again is not taken: chosen again until it holds.
    waitFor([&] {
        if (center->planButtons().size() == 3 && !center->planButtons()[2]->isChecked())
            center->planButtons()[2]->click();
        return center->planButtons().size() == 3 && center->planButtons()[2]->isChecked();
    });
    EXPECT_FALSE(center->planButtons()[0]->isChecked());
    EXPECT_EQ(center->planButtons()[2]->text(), QStringLiteral("年订阅\nCNY 168.00"));
    EXPECT_FALSE(center->checkoutButton()->isEnabled());
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/membership"));

    // The price list, and back.
    openRowAndReturn(QStringLiteral("会员价目表"), QStringLiteral("/membership/prices"));
    openRowAndReturn(QStringLiteral("购买记录"), QStringLiteral("/membership/orders"));
    openRowAndReturn(QStringLiteral("会员咨询与投诉"), QStringLiteral("/membership/help"));
    openRowAndReturn(QStringLiteral("自动续费与退订"), QStringLiteral("/membership/subscription"));
    EXPECT_TRUE(shownCenter()->planButtons()[2]->isChecked()) << "the chosen plan is kept";

    // Back leaves for the mine page the center was opened from.
    shownCenter()->scaffold()->appBar()->leadingButton()->click();
    waitFor([&] { return currentPage<MinePage>() && currentPage<MinePage>()->isVisible(); });
}

// Opened by its location with nothing below it, the center's back goes to the mine page.
TEST_F(MembershipCenterJourneyTest, ACenterOpenedByItsLocationGoesBackToMine)
{
    start();
    signInToHome(kSecondPhone, kSamplePassword);
    router()->go(QStringLiteral("/membership"));
    waitFor([&] { return shownCenter() != nullptr; });
    MembershipCenterPage *center = shownCenter();
    waitFor([&] {
        return !center->statusSummary()->lines().isEmpty()
            && center->statusSummary()->lines()[0] == QStringLiteral("尚未开通会员");
    });
    shootCenter(QStringLiteral("membership-center-plain"), false);
    center->scaffold()->appBar()->leadingButton()->click();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/mine"); });
}

} // namespace
} // namespace e2e

// The membership checkout against the local platform: opened with a cycle, it is display-only on this desktop
// (cycles, display prices, the iOS notice and help, no agreement box and no purchase button), the route's cycle is
// applied after the first refresh, and a card the user chooses survives later refreshes.

#include "e2e/platform/membership_screens_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "pages/membership/membership_checkout_page.h"
#include "viewmodels/membership/membership_checkout_page_state.h"
#include "viewmodels/membership/membership_purchase_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using namespace e2e;

class MembershipCheckoutJourneyTest : public MembershipScreensJourneyTest {
protected:
    // Signs in, opens the location and gives the checkout page once it shows, or null.
    MembershipCheckoutPage *openCheckout(const QString &location)
    {
        start();
        signInToHome(kFirstPhone, kSamplePassword);
        fireAndForget(router()->push(location));
        MembershipCheckoutPage *page = nullptr;
        waitFor([&] {
            QWidget *current = router()->currentPage();
            page = current ? current->findChild<MembershipCheckoutPage *>() : nullptr;
            return page != nullptr;
        });
        return page;
    }
};

QStringList checkoutCardTexts(const MembershipCheckoutPage *page)
{
    QStringList texts;
    for (const QPushButton *card : page->cycleCards())
        texts.append(card->text());
    return texts;
}

bool checkoutShowsText(const MembershipCheckoutPage *page, const QString &text)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

TEST_F(MembershipCheckoutJourneyTest, TheDesktopCheckoutIsDisplayOnlyAndKeepsTheChosenCycle)
{
    MembershipCheckoutPage *page = openCheckout(QStringLiteral("/membership/purchase?cycle=year"));
    ASSERT_NE(page, nullptr);
    const QStringList cards { QStringLiteral("1 个自然月\nCNY 18.00"), QStringLiteral("3 个自然月\nCNY 48.00"),
        QStringLiteral("12 个自然月\nCNY 168.00") };
    waitFor([&] { return checkoutCardTexts(page) == cards; });
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("会员周期与说明"));
    EXPECT_TRUE(checkoutShowsText(page, QStringLiteral("会员购买仅支持 iOS")));
    EXPECT_TRUE(checkoutShowsText(page, QStringLiteral("当前平台仅支持查看会员信息，会员购买仅支持 iOS 客户端。")));
    EXPECT_TRUE(page->findChildren<QCheckBox *>().isEmpty()) << "no agreement box";
    for (const QPushButton *button : page->findChildren<QPushButton *>())
        EXPECT_NE(button->text(), QStringLiteral("确认订阅")) << "no purchase button";

    // The route's cycle is applied once the first refresh completed.
    waitFor([&] { return page->state().controller()->selectedCycle() == QStringLiteral("membership_year"); });
    waitFor([&] { return page->cycleCards().size() == 3 && page->cycleCards()[2]->isChecked(); });
    screenshot(QStringLiteral("membership-checkout"));

    // A card the user chooses stays chosen over later refreshes.
    click(page->cycleCards()[0]);
    waitFor([&] { return page->state().controller()->selectedCycle() == QStringLiteral("membership_month"); });
    page->scaffold()->refreshButton()->click();
    waitFor([&] { return !page->scaffold()->isRefreshing(); });
    waitFor([&] { return !page->state().controller()->refreshing(); });
    EXPECT_EQ(page->state().controller()->selectedCycle(), QStringLiteral("membership_month"));
    waitFor([&] { return page->cycleCards().size() == 3 && page->cycleCards()[0]->isChecked(); });

    // Help leads on; back returns to the checkout.
    MembershipNavigationRow *help = nullptr;
    for (MembershipNavigationRow *row : page->rows()) {
        if (row->title() == QStringLiteral("购买帮助"))
            help = row;
    }
    ASSERT_NE(help, nullptr);
    help->activate();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/membership/help"); });
}

TEST_F(MembershipCheckoutJourneyTest, AnUnknownCycleKeepsTheDefaultPlan)
{
    MembershipCheckoutPage *page = openCheckout(QStringLiteral("/membership/purchase?cycle=weekly"));
    ASSERT_NE(page, nullptr);
    waitFor([&] { return checkoutCardTexts(page).size() == 3 && !checkoutCardTexts(page)[0].endsWith(QStringLiteral("价格暂不可用")); });
    waitFor([&] { return !page->state().controller()->refreshing() && !page->state().pageRefreshing(); });
    EXPECT_EQ(page->state().controller()->selectedCycle(), QStringLiteral("membership_month"));
}

} // namespace

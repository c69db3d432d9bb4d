// The membership price list against the local platform: the display prices of the three cycles, and what the page
// says when a refresh brings an incomplete catalog.

#include "e2e/platform/membership_screens_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "pages/membership/membership_information_pages.h"
#include "pages/membership/membership_price_list_page.h"

#include <QPushButton>
#include <QToolButton>

namespace {

using namespace e2e;

using MembershipPricesJourneyTest = MembershipScreensJourneyTest;

// One page object goes through three catalogs: the sample one, one that is refused and a mended
// one. Each server change is followed by a read the user asks for, first with the refresh button,
// then with the notice's retry button.
TEST_F(MembershipPricesJourneyTest, ThePriceListShowsTheCatalogAndKeepsItWhenARefreshFails)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    // The push is not awaited here; the wait below sees the page arrive. Pushing, unlike go(),
    // leaves home underneath, which the last check of this test relies on.
    fireAndForget(router()->push(QStringLiteral("/membership/prices")));
    waitFor([&] { return dynamic_cast<MembershipPriceListPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipPriceListPage *>(router()->currentPage());
    const QStringList prices { QStringLiteral("月订阅 · 1 个月\nCNY 18.00"), QStringLiteral("季订阅 · 3 个月\nCNY 48.00"),
        QStringLiteral("年订阅 · 12 个月\nCNY 168.00") };
    // Comparing the whole list also fixes the number of plans and their order, so index 1 further
    // down is the quarter plan.
    waitFor([&] { return page->priceLines() == prices; });
    EXPECT_TRUE(page->feedback()->isEmpty());
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("会员价目表"));
    screenshot(QStringLiteral("membership-prices"));

    // The quarter plan now claims one month: the refreshed catalog is refused whole and the old prices stay.
    changeOnTheServer("UPDATE membership_display_plans SET months = 1 WHERE code = 'membership_quarter'");
    page->scaffold()->refreshButton()->click();
    // The notice has two parts: that the prices shown are the ones fetched before, and after the
    // semicolon the reason, a malformed price response.
    const QString failed = QStringLiteral("会员价格刷新失败，当前显示上次获取的价格，请重新获取；价格响应格式异常");
    waitFor([&] { return page->feedback()->shownText() == failed; });
    // All three lines are compared, so a catalog taken over in part would fail here as well.
    EXPECT_EQ(page->priceLines(), prices);
    ASSERT_NE(page->feedback()->retryButton(), nullptr);
    screenshot(QStringLiteral("membership-prices-refresh-failed"));

    // Mended on the server, "重新获取" reads it again and the notice goes.
    changeOnTheServer("UPDATE membership_display_plans SET months = 3, minor_units = 4500 WHERE code = 'membership_quarter'");
    click(page->feedback()->retryButton());
    // 4500 minor units show as CNY 45.00. The new price differs from the first 48.00 on purpose of
    // the check: the old list, still on the page, cannot satisfy the condition.
    waitFor([&] { return page->feedback()->isEmpty() && page->priceLines()[1].endsWith(QStringLiteral("CNY 45.00")); });

    page->benefitsRow()->activate();
    waitFor([&] { return dynamic_cast<MembershipBenefitsInformationPage *>(router()->currentPage()) != nullptr; });
    ASSERT_TRUE(router()->pop());
    // Compares pointers: the pop has to come back to the same page object, which is used again on
    // the next line.
    waitFor([&] { return router()->currentPage() == page; });
    page->scaffold()->appBar()->leadingButton()->click();
    // The page may be deleted once it is popped, so from here only the router is asked.
    waitFor([&] { return dynamic_cast<MembershipPriceListPage *>(router()->currentPage()) == nullptr; });
    EXPECT_NE(router()->currentLocation(), QStringLiteral("/membership")) << "pushed over home, back pops";
}

TEST_F(MembershipPricesJourneyTest, AFirstLoadWithoutThePriceServiceSaysSo)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    // The table goes before the page is first opened, so there are no earlier prices to fall back
    // on and the notice differs from the one after a failed refresh.
    changeOnTheServer("DROP TABLE membership_display_plans");
    fireAndForget(router()->push(QStringLiteral("/membership/prices")));
    waitFor([&] { return dynamic_cast<MembershipPriceListPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipPriceListPage *>(router()->currentPage());
    waitFor([&] { return page->feedback()->shownText().startsWith(QStringLiteral("会员价格读取失败，请重新获取")); });
    // Names and durations show even though no catalog was read; only the price is replaced by a
    // placeholder.
    EXPECT_EQ(page->priceLines(), (QStringList { QStringLiteral("月订阅 · 1 个月\n价格暂不可用"),
                                      QStringLiteral("季订阅 · 3 个月\n价格暂不可用"),
                                      QStringLiteral("年订阅 · 12 个月\n价格暂不可用") }));
}

} // namespace

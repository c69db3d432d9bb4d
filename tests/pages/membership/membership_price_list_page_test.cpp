/*
 * Follows the price list page from one catalog store to another. The stores have a loader that
 * counts its reads, which shows that reading starts with the page being shown and that a
 * replacement store is read as well. After the swap, a refresh of the first store must leave the
 * shown prices alone.
 */
#include "components/membership/membership_shared_views.h"
#include "pages/membership/membership_price_list_page.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_display_catalog_store.h"

#include <gtest/gtest.h>

namespace {

MembershipDisplayCatalog priceListCatalog(qint64 monthUnits)
{
    // Prices are in minor units, so 990 shows as CNY 9.90 and 5 as CNY 0.05. The quarter plan has
    // no price on purpose, which brings out the unavailable line and the feedback text.
    MembershipDisplayCatalog catalog;
    catalog.catalogRevision = QStringLiteral("rev-1");
    catalog.plans = { { QStringLiteral("membership_month"), MembershipMoney::make(monthUnits, QStringLiteral("CNY")) },
        { QStringLiteral("membership_quarter"), std::nullopt } };
    return catalog;
}

std::shared_ptr<MembershipDisplayCatalogStore> priceListStore(qint64 monthUnits, int &reads)
{
    // The loader keeps a reference to reads, so the counter must outlive the store.
    return std::make_shared<MembershipDisplayCatalogStore>(
        [monthUnits, &reads]() -> QCoro::Task<MembershipDisplayCatalog> {
            ++reads;
            co_return priceListCatalog(monthUnits);
        },
        [] { return true; });
}

TEST(MembershipPriceListPageTest, ReadsTheStoreItFollowsWhenShownAndAnotherOneThatReplacesIt)
{
    int firstReads = 0;
    int nextReads = 0;
    const auto first = priceListStore(990, firstReads);
    MembershipPriceListPage page(first, {});
    EXPECT_EQ(firstReads, 0) << "nothing is read before the page shows";
    EXPECT_EQ(page.priceLines()[0], QStringLiteral("月订阅 · 1 个月\n价格暂不可用"));
    page.resize(440, 844);
    page.show();
    testsupport::runUntil([&] { return page.priceLines()[0].endsWith(QStringLiteral("CNY 9.90")); });
    EXPECT_EQ(firstReads, 1);
    EXPECT_EQ(page.priceLines()[1], QStringLiteral("季订阅 · 3 个月\n价格暂不可用"));
    EXPECT_EQ(page.feedback()->shownText(), QStringLiteral("部分会员周期价格暂不可用，请重新获取"));

    page.setStore(priceListStore(5, nextReads));
    testsupport::runUntil([&] { return page.priceLines()[0].endsWith(QStringLiteral("CNY 0.05")); });
    EXPECT_EQ(nextReads, 1);
    // The first store is still alive through the local pointer, so it can finish another read that
    // the page no longer follows.
    testsupport::runTask(first->refresh());
    EXPECT_TRUE(page.priceLines()[0].endsWith(QStringLiteral("CNY 0.05"))) << "the replaced store no longer shows";
}

} // namespace

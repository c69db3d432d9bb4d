// The membership price list against the local platform: the display prices of the three cycles, and what the page
// says when a refresh brings an incomplete catalog.

#include "e2e/platform/platform_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/membership/membership_shared_views.h"
#include "main/app_provider_scope.h"
#include "pages/membership/membership_information_pages.h"
#include "pages/membership/membership_price_list_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"

#include <QDir>
#include <QPushButton>
#include <QToolButton>

#include <sqlite3.h>

namespace {

using namespace e2e;

class MembershipPricesJourneyTest : public PlatformJourneyTest {
protected:
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }
    // Waits for the condition; a wait that times out fails the journey at the line of the call.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        SCOPED_TRACE(testing::Message() << "waiting at line " << line);
        try {
            testsupport::runUntil(condition, kJourneyWait);
        } catch (const std::exception &) {
            FAIL() << "not reached in time";
        }
    }
    static constexpr std::chrono::milliseconds kJourneyWait { 45000 };

    // Runs one statement on the platform's database, as an operator changing the catalog would.
    void changeOnTheServer(const char *sql)
    {
        sqlite3 *db = nullptr;
        const QByteArray path = QDir(platform.dataDir()).filePath(QStringLiteral("platform.sqlite")).toUtf8();
        ASSERT_EQ(sqlite3_open(path.constData(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 30000);
        char *error = nullptr;
        const int result = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        const QString message = error ? QString::fromUtf8(error) : QString();
        sqlite3_free(error);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << message.toStdString();
    }
};

TEST_F(MembershipPricesJourneyTest, ThePriceListShowsTheCatalogAndKeepsItWhenARefreshFails)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    fireAndForget(router()->push(QStringLiteral("/membership/prices")));
    waitFor([&] { return dynamic_cast<MembershipPriceListPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipPriceListPage *>(router()->currentPage());
    const QStringList prices { QStringLiteral("月订阅 · 1 个月\nCNY 18.00"), QStringLiteral("季订阅 · 3 个月\nCNY 48.00"),
        QStringLiteral("年订阅 · 12 个月\nCNY 168.00") };
    waitFor([&] { return page->priceLines() == prices; });
    EXPECT_TRUE(page->feedback()->isEmpty());
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("会员价目表"));
    screenshot(QStringLiteral("membership-prices"));

    // The quarter plan now claims one month: the refreshed catalog is refused whole and the old prices stay.
    changeOnTheServer("UPDATE membership_display_plans SET months = 1 WHERE code = 'membership_quarter'");
    page->scaffold()->refreshButton()->click();
    const QString failed = QStringLiteral("会员价格刷新失败，当前显示上次获取的价格，请重新获取；价格响应格式异常");
    waitFor([&] { return page->feedback()->shownText() == failed; });
    EXPECT_EQ(page->priceLines(), prices);
    ASSERT_NE(page->feedback()->retryButton(), nullptr);
    screenshot(QStringLiteral("membership-prices-refresh-failed"));

    // Mended on the server, "重新获取" reads it again and the notice goes.
    changeOnTheServer("UPDATE membership_display_plans SET months = 3, minor_units = 4500 WHERE code = 'membership_quarter'");
    click(page->feedback()->retryButton());
    waitFor([&] { return page->feedback()->isEmpty() && page->priceLines()[1].endsWith(QStringLiteral("CNY 45.00")); });

    page->benefitsRow()->activate();
    waitFor([&] { return dynamic_cast<MembershipBenefitsInformationPage *>(router()->currentPage()) != nullptr; });
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return router()->currentPage() == page; });
    page->scaffold()->appBar()->leadingButton()->click();
    waitFor([&] { return dynamic_cast<MembershipPriceListPage *>(router()->currentPage()) == nullptr; });
    EXPECT_NE(router()->currentLocation(), QStringLiteral("/membership")) << "pushed over home, back pops";
}

TEST_F(MembershipPricesJourneyTest, AFirstLoadWithoutThePriceServiceSaysSo)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    changeOnTheServer("DROP TABLE membership_display_plans");
    fireAndForget(router()->push(QStringLiteral("/membership/prices")));
    waitFor([&] { return dynamic_cast<MembershipPriceListPage *>(router()->currentPage()) != nullptr; });
    auto *page = dynamic_cast<MembershipPriceListPage *>(router()->currentPage());
    waitFor([&] { return page->feedback()->shownText().startsWith(QStringLiteral("会员价格读取失败，请重新获取")); });
    EXPECT_EQ(page->priceLines(), (QStringList { QStringLiteral("月订阅 · 1 个月\n价格暂不可用"),
                                      QStringLiteral("季订阅 · 3 个月\n价格暂不可用"),
                                      QStringLiteral("年订阅 · 12 个月\n价格暂不可用") }));
}

} // namespace

// The companion entries of the home and mine tabs in the real app against the local platform, for an account of
// each service state: on (林小雨), history only (插画师墨白) and off (健身教练Kiki). Each entry shows what its state
// lets it show, with the account's points and coupons, and a benefits tile and an order group open their routes.
#include "e2e/platform/mine_journey.h"

#include "components/companion/companion_entry_surface.h"
#include "api/companion/companion_status_providers.h"
#include "components/mine/mine_setting_row.h"
#include "pages/companion/companion_home_entry.h"
#include "pages/companion/companion_mine_entry.h"
#include "pages/home/home_page.h"
#include "viewmodels/companion/companion_home_entry_state.h"
#include "viewmodels/companion/companion_mine_entry_state.h"
#include "providers/provider_container.h"

#include <QScrollArea>
#include <QScrollBar>

namespace e2e {
namespace {

enum class CompanionState { on, historyOnly, off };

struct CompanionAccountCase {
    const char *name;
    QString phone;
    CompanionState state;
};

class CompanionEntriesJourneyTest : public MineJourneyTest, public testing::WithParamInterface<CompanionAccountCase> {
protected:
    // The account's points and coupon count as the platform answers them, read as another device of the account.
    void readAccount(const QString &phone)
    {
        const Json answer = platformRequest("GET", QStringLiteral("/api/v1/companion/benefits/account"), nullptr,
            signedInToken(phone));
        const Json data = JsonRead::lenientObject(answer, "data");
        points = JsonRead::lenientInt(data, "available_points");
        coupons = JsonRead::lenientInt(data, "available_coupon_count");
    }

    template<typename W> [[nodiscard]] W *entryOnPage() const
    {
        QWidget *page = router()->currentPage();
        return page ? page->findChild<W *>() : nullptr;
    }

    [[nodiscard]] bool shownOnPage(const QString &name) const
    {
        QWidget *page = router()->currentPage();
        for (QWidget *widget : page ? page->findChildren<QWidget *>(name) : QList<QWidget *>()) {
            if (widget->isVisible())
                return true;
        }
        return false;
    }

    [[nodiscard]] QStringList linkTitles(CompanionMineEntry *entry) const
    {
        QStringList titles;
        if (auto *links = entry->findChild<QWidget *>(QStringLiteral("companion-mine-links"))) {
            for (MineSettingRow *row : links->findChildren<MineSettingRow *>())
                titles.append(row->options().title);
        }
        return titles;
    }

    // The window with the entry scrolled into view, at both sizes, once the page on screen has slid in.
    void shootEntry(const QString &name, QWidget *entry)
    {
        screenshot(name, { .arrange = [this, entry] {
            waitFor([&] {
                QWidget *page = router()->currentPage();
                return page && page->mapTo(window.get(), QPoint(0, 0)).x() == 0;
            });
            for (QWidget *up = entry->parentWidget(); up; up = up->parentWidget()) {
                if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                    // A hidden entry: the end of the tab, where it would be.
                    if (entry->isVisible())
                        scroll->ensureWidgetVisible(entry, 0, 40);
                    else
                        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    break;
                }
            }
        } });
    }

    qint64 points = -1;
    qint64 coupons = -1;
};

TEST_P(CompanionEntriesJourneyTest, EntriesFollowTheAccountsServiceState)
{
    const CompanionAccountCase &account = GetParam();
    readAccount(account.phone);
    start();
    signInToHome(account.phone, kSamplePassword);
    const QString tag = QString::fromLatin1(account.name);

    // The home tab.
    waitFor([&] { return currentPage<HomePage>() && entryOnPage<CompanionHomeEntry>(); });
    CompanionHomeEntry *home = entryOnPage<CompanionHomeEntry>();
    if (account.state == CompanionState::off) {
        waitFor([&] { return !container().read(companionStatusProvider).isLoading(); });
        testsupport::runUntilSettled();
        EXPECT_FALSE(home->isVisible());
        EXPECT_FALSE(home->entryState()->state().visible);
        shootEntry(QStringLiteral("companion-home-") + tag, home);
    } else {
        waitFor([&] { return home->isVisible() && shownOnPage(QStringLiteral("companion-home-recent")); });
        // The platform's sample orders: the newest one's status follows "我的订单 · ".
        waitFor([&] { return home->entryState()->state().recentTitle.startsWith(QStringLiteral("我的订单 · ")); });
        EXPECT_TRUE(home->entryState()->state().recentLocation.startsWith(QStringLiteral("/companion/bookings/")));
        const bool on = account.state == CompanionState::on;
        EXPECT_EQ(shownOnPage(QStringLiteral("companion-home-entry")), on) << "the demand card";
        if (on) {
            // The sample world takes new bookings (13800000008 is the account whose sales are closed).
            EXPECT_EQ(home->entryState()->state().demandSubtitle, QStringLiteral("自主报价，工作人员自主接单"));
            EXPECT_EQ(home->entryState()->state().demandButton, QStringLiteral("发布需求"));
        }
        shootEntry(QStringLiteral("companion-home-") + tag, home);
    }

    // The mine tab.
    openMineTab();
    waitFor([&] { return entryOnPage<CompanionMineEntry>(); });
    CompanionMineEntry *mine = entryOnPage<CompanionMineEntry>();
    if (account.state == CompanionState::off) {
        waitFor([&] { return !container().read(companionStatusProvider).isLoading(); });
        testsupport::runUntilSettled();
        EXPECT_FALSE(mine->isVisible());
        EXPECT_EQ(mine->entryState()->state().shown, CompanionMineEntryView::Shown::nothing);
        shootEntry(QStringLiteral("companion-mine-") + tag, mine);
        return;
    }
    const bool on = account.state == CompanionState::on;
    const QString couponText = QStringLiteral("%1张可用").arg(coupons);
    waitFor([&] {
        const CompanionMineEntryView &view = mine->entryState()->state();
        return mine->isVisible() && view.recent == CompanionMineEntryView::Recent::booking && view.tiles.size() == 4
            && view.tiles.at(0).subtitle == QString::number(points) && view.tiles.at(2).subtitle == couponText;
    });
    // The state is read before the page that draws it is the router's current one.
    waitFor([&] { return shownOnPage(QStringLiteral("companion-mine-orders")); });
    const CompanionMineEntryView &view = mine->entryState()->state();
    QStringList titles;
    for (const CompanionBenefitTile &tile : view.tiles)
        titles.append(tile.title);
    const QStringList expectedTitles = on
        ? QStringList { QStringLiteral("我的积分"), QStringLiteral("积分商城"), QStringLiteral("优惠券"), QStringLiteral("邀请有礼") }
        : QStringList { QStringLiteral("我的积分"), QStringLiteral("收入与提现"), QStringLiteral("优惠券"), QStringLiteral("奖励记录") };
    EXPECT_EQ(titles, expectedTitles);
    EXPECT_EQ(shownOnPage(QStringLiteral("companion-mine-workbench-entry")), on);
    EXPECT_TRUE(shownOnPage(QStringLiteral("companion-mine-orders")));
    EXPECT_TRUE(shownOnPage(QStringLiteral("companion-benefits-grid")));
    EXPECT_EQ(linkTitles(mine).contains(QStringLiteral("积分、奖励与余额记录")), !on);
    for (const char *key : { "matching", "payment", "upcoming", "after_sales" })
        EXPECT_TRUE(shownOnPage(QStringLiteral("companion-mine-group-") + QString::fromLatin1(key))) << key;
    shootEntry(QStringLiteral("companion-mine-") + tag, mine);
    shootEntry(QStringLiteral("companion-mine-links-") + tag, mine->findChild<QWidget *>(QStringLiteral("companion-mine-links")));

    // A tile and an order group open their routes (their pages may still be placeholders).
    tapUntilAt(QStringLiteral("companion-benefit-points"), QStringLiteral("/companion/benefits?tab=points"));
    router()->pop();
    waitFor([&] { return currentPage<MinePage>() && currentPage<MinePage>()->isVisible(); });
    tapUntilAt(QStringLiteral("companion-mine-group-after_sales"),
        QStringLiteral("/companion/bookings?status_group=after_sales"));
}

INSTANTIATE_TEST_SUITE_P(ServiceStates, CompanionEntriesJourneyTest,
    testing::Values(CompanionAccountCase { "on", QStringLiteral("13800000001"), CompanionState::on },
        CompanionAccountCase { "history", QStringLiteral("13800000007"), CompanionState::historyOnly },
        CompanionAccountCase { "off", QStringLiteral("13800000009"), CompanionState::off }),
    [](const testing::TestParamInfo<CompanionAccountCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace e2e

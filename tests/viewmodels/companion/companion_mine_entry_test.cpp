/*
 * Checks the companion entry card at two levels: the view that CompanionMineEntryState derives
 * from the status, bookings and account reads, and the routes that the CompanionMineEntry widget
 * opens when clicked. The status comes first, since it decides whether the card shows and with
 * which tiles and links; orders and points then fill it in. Tests assign the fields the fake
 * server answers with, have the container read again where it already holds a result, settle, and
 * compare the view.
 */
#include "viewmodels/companion/companion_mine_entry_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"
#include "support/run_task.h"
#include "components/companion/companion_entry_surface.h"
#include "components/mine/mine_setting_row.h"
#include "pages/companion/companion_mine_entry.h"

#include <QSignalSpy>
#include <QTest>

#include <QObject>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

class CompanionMineEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            [this](const RecordedRequest &) { return status; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"),
            [this](const RecordedRequest &) { return bookings; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/benefits/account"),
            [this](const RecordedRequest &) { return account; });
    }

    // The status the next read answers, read again now.
    void useStatus(const Json &flags)
    {
        // The answer is replaced before the invalidation, so the read that follows cannot pick up
        // the old flags.
        status = FakeResponse::envelope(flags);
        container.invalidate(companionStatusProvider);
    }

    void settle(CompanionMineEntryState &state)
    {
        // The status settles first because the second wait depends on it: orders and account are
        // waited for only when the card is shown, so an "off" or failed status does not hold the
        // test up on them.
        testsupport::runUntil([this] { return !container.read(companionStatusProvider).isLoading(); });
        if (state.state().shown == CompanionMineEntryView::Shown::entry) {
            testsupport::runUntil([&] {
                return !container.read(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage())).isLoading()
                    && !container.read(companionAccountProvider).isLoading();
            });
        }
        // The providers can be done before the state has taken in their results; running the
        // queued events brings the view up to date before the test looks at it.
        testsupport::drainEvents();
    }

    // The defaults describe a service that is on, with no orders, zero points and no coupon count.
    // Expectations such as the "0" subtitle rest on them, so a change here reaches those tests.
    FakeResponse status = FakeResponse::envelope({ { "enabled", true } });
    FakeResponse bookings = FakeResponse::envelope(Json { { "items", Json::array() } });
    FakeResponse account = FakeResponse::envelope(Json { { "available_points", 0 } });
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// What the status lets the card show: nothing when fully off; history only without the workbench, with the income
// and records tiles and the records link; on with the workbench titled by the staff application.
TEST_F(CompanionMineEntryTest, FollowsTheServiceStatus)
{
    // The "history" row has no "provider_status" and gets the same title as "none", while
    // "pending" is already enough for the workbench's own title.
    const struct {
        const char *name;
        Json flags;
        CompanionMineEntryView::Shown shown;
        bool workbench;
        QString workbenchTitle;
        QString secondTile;
        bool recordsLink;
    } cases[] = {
        { "off", { { "enabled", false } }, CompanionMineEntryView::Shown::nothing, false, {}, {}, false },
        { "history", { { "history_enabled", true } }, CompanionMineEntryView::Shown::entry, false,
            QStringLiteral("申请成为工作人员"), QStringLiteral("收入与提现"), true },
        { "on", { { "enabled", true }, { "provider_status", "none" } }, CompanionMineEntryView::Shown::entry, true,
            QStringLiteral("申请成为工作人员"), QStringLiteral("积分商城"), false },
        { "staff", { { "enabled", true }, { "provider_status", "pending" } }, CompanionMineEntryView::Shown::entry,
            true, QStringLiteral("接单工作台"), QStringLiteral("积分商城"), false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        useStatus(row.flags);
        CompanionMineEntryState state(container);
        settle(state);
        const CompanionMineEntryView &view = state.state();
        EXPECT_EQ(view.shown, row.shown);
        // For a card that is not shown, only shown itself is compared; the other values in the
        // "off" row are fillers.
        if (row.shown != CompanionMineEntryView::Shown::entry)
            continue;
        EXPECT_EQ(view.showWorkbench, row.workbench);
        EXPECT_EQ(view.workbenchTitle, row.workbenchTitle);
        ASSERT_EQ(view.tiles.size(), 4);
        EXPECT_EQ(view.tiles.at(1).title, row.secondTile);
        EXPECT_EQ(view.showRecordsLink, row.recordsLink);
        EXPECT_EQ(view.recent, CompanionMineEntryView::Recent::empty);
        EXPECT_EQ(view.tiles.at(0).subtitle, QStringLiteral("0")) << "zero points are a number";
        EXPECT_EQ(view.tiles.at(2).subtitle, QStringLiteral("查看券包")) << "no coupon count";
    }
}

// A first status read that fails offers a retry; a failed recent order says so without hiding the rest.
TEST_F(CompanionMineEntryTest, FailuresKeepTheirOwnRetry)
{
    status = FakeResponse::json(500, Json::object());
    {
        // The scope ends this state before the next one is built, so the second half starts with a
        // state that never saw the failure, on the same container.
        CompanionMineEntryState failing(container);
        settle(failing);
        EXPECT_EQ(failing.state().shown, CompanionMineEntryView::Shown::unavailable);
    }
    status = FakeResponse::envelope({ { "enabled", true } });
    bookings = FakeResponse::json(500, Json::object());
    account = FakeResponse::envelope(Json { { "available_points", 12 }, { "available_coupon_count", 3 } });
    // The container has already read the status once and failed; without this the new state could
    // start from that failure instead of the good answer.
    container.invalidate(companionStatusProvider);
    CompanionMineEntryState state(container);
    settle(state);
    EXPECT_EQ(state.state().shown, CompanionMineEntryView::Shown::entry);
    EXPECT_EQ(state.state().recent, CompanionMineEntryView::Recent::failed);
    EXPECT_EQ(state.state().tiles.at(0).subtitle, QStringLiteral("12"));
    EXPECT_EQ(state.state().tiles.at(2).subtitle, QStringLiteral("3张可用"));
}

// The tiles in their order with their subtitles and routes, for the service on and for history only.
TEST_F(CompanionMineEntryTest, BenefitTilesFollowTheStateInTheirOrder)
{
    account = FakeResponse::envelope(Json { { "available_points", 320 }, { "available_coupon_count", 2 } });
    // The lists are compared whole, so a tile in the wrong place or one too many fails. Points and
    // coupons keep the first and third place in both rows; with history only, the second and
    // fourth change from mall and invite to income and records.
    const struct {
        const char *name;
        Json flags;
        QList<CompanionBenefitTile> tiles;
    } cases[] = {
        { "on", { { "enabled", true } },
            { { QStringLiteral("我的积分"), QStringLiteral("320"), QStringLiteral("/companion/benefits?tab=points") },
                { QStringLiteral("积分商城"), QStringLiteral("兑换好礼"), QStringLiteral("/companion/benefits?tab=mall") },
                { QStringLiteral("优惠券"), QStringLiteral("2张可用"), QStringLiteral("/companion/benefits?tab=coupons") },
                { QStringLiteral("邀请有礼"), QStringLiteral("邀请好友"),
                    QStringLiteral("/companion/benefits?tab=invite") } } },
        { "history", { { "history_enabled", true } },
            { { QStringLiteral("我的积分"), QStringLiteral("320"), QStringLiteral("/companion/benefits?tab=points") },
                { QStringLiteral("收入与提现"), QStringLiteral("余额明细"),
                    QStringLiteral("/companion/benefits?tab=income") },
                { QStringLiteral("优惠券"), QStringLiteral("2张可用"), QStringLiteral("/companion/benefits?tab=coupons") },
                { QStringLiteral("奖励记录"), QStringLiteral("查看奖励"),
                    QStringLiteral("/companion/benefits?tab=records") } } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        useStatus(row.flags);
        CompanionMineEntryState state(container);
        settle(state);
        EXPECT_EQ(state.state().tiles, row.tiles);
    }
}

// Signing in as another account shows nothing of the previous one while its status, orders and account load.
TEST_F(CompanionMineEntryTest, AnotherAccountNeverSeesThePreviousAccountsEntry)
{
    status = FakeResponse::envelope({ { "enabled", true } });
    bookings = FakeResponse::envelope(Json { { "items",
        Json::array({ { { "id", "b1" }, { "status", "BOOKED" }, { "product_title", "上一位的订单" } } }) } });
    account = FakeResponse::envelope(Json { { "available_points", 12 }, { "available_coupon_count", 3 } });
    CompanionMineEntryState state(container);
    settle(state);
    // Fatal, since the later checks prove something only if the first account's order and points
    // were really on show.
    ASSERT_EQ(state.state().recent, CompanionMineEntryView::Recent::booking);
    ASSERT_EQ(state.state().tiles.at(0).subtitle, QStringLiteral("12"));

    // Each view sent out is kept, not just the last one: data left over from the earlier account
    // would be visible only until the new answers arrive.
    QList<CompanionMineEntryView> seen;
    QObject observer;
    state.subscribe(&observer, [&seen](const CompanionMineEntryView &view) { seen.append(view); });
    seen.clear(); // the current view, still the first account's
    const auto slow = [](const Json &data) {
        FakeResponse response = FakeResponse::envelope(data);
        // The delay of 200 ms keeps the new reads pending for a while, so that views from the
        // loading time can be caught.
        response.delayMs = 200;
        return response;
    };
    // The second account differs in each value checked: history only instead of the workbench, no
    // order instead of one, 5 points instead of 12, no coupon count instead of 3. An old value in
    // a later view can thus only come from the first account.
    status = slow({ { "history_enabled", true } });
    bookings = slow(Json { { "items", Json::array() } });
    account = slow(Json { { "available_points", 5 } });
    // The test invalidates nothing here; the change of session must by itself make the state let
    // go of the old data and read again.
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("8") });
    testsupport::runUntil([&] {
        // value(0) gives a default tile when the list is empty, so the wait and the checks below
        // also work on views that have no tiles yet.
        return state.state().recent == CompanionMineEntryView::Recent::empty
            && state.state().tiles.value(0).subtitle == QStringLiteral("5");
    });
    for (const CompanionMineEntryView &view : seen) {
        if (view.shown != CompanionMineEntryView::Shown::entry)
            continue;
        EXPECT_FALSE(view.showWorkbench) << "the previous account's status decided";
        EXPECT_NE(view.recent, CompanionMineEntryView::Recent::booking) << "the previous account's order";
        EXPECT_NE(view.tiles.value(0).subtitle, QStringLiteral("12")) << "the previous account's points";
        EXPECT_NE(view.tiles.value(2).subtitle, QStringLiteral("3张可用")) << "the previous account's coupons";
    }
}

// The widget's tiles, order groups and service links open their routes; the records link only with history only.
TEST_F(CompanionMineEntryTest, TheWidgetOpensEachTileGroupAndLink)
{
    // Each tab name is used twice, in the tile's object name and in its route: "mall" gives
    // "companion-benefit-mall" and "/companion/benefits?tab=mall". The links are full routes,
    // listed in the order in which their rows are found.
    const struct {
        const char *name;
        Json flags;
        QStringList tiles;
        QStringList links;
    } cases[] = {
        { "on", { { "enabled", true } },
            { QStringLiteral("points"), QStringLiteral("mall"), QStringLiteral("coupons"), QStringLiteral("invite") },
            { QStringLiteral("/companion/bookings?scope=provider"), QStringLiteral("/companion/provider/history"),
                QStringLiteral("/companion/delegates") } },
        { "history", { { "history_enabled", true } },
            { QStringLiteral("points"), QStringLiteral("income"), QStringLiteral("coupons"), QStringLiteral("records") },
            { QStringLiteral("/companion/bookings?scope=provider"), QStringLiteral("/companion/provider/history"),
                QStringLiteral("/companion/delegates"), QStringLiteral("/companion/benefits?tab=income") } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        useStatus(row.flags);
        CompanionMineEntry entry(std::make_unique<CompanionMineEntryState>(container));
        // The card is shown at a set size so that its children are laid out before their centres
        // are clicked.
        entry.resize(440, 900);
        entry.show();
        settle(*entry.entryState());
        testsupport::drainEvents();
        // The spy starts only after the card has settled, so it holds what the clicks cause. The
        // expected list is built in click order, because the two are compared position by
        // position.
        QSignalSpy opened(&entry, &CompanionMineEntry::openRequested);
        QStringList expected;
        for (const QString &tab : row.tiles) {
            auto *tile = entry.findChild<CompanionEntrySurface *>(QStringLiteral("companion-benefit-") + tab);
            ASSERT_TRUE(tile) << tab.toStdString();
            QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
            expected.append(QStringLiteral("/companion/benefits?tab=") + tab);
        }
        for (const char *key : { "matching", "payment", "upcoming", "after_sales" }) {
            // findChild returns null when the name or the type does not match, so the pointer is
            // asserted before it is used.
            auto *group = entry.findChild<CompanionEntrySurface *>(
                QStringLiteral("companion-mine-group-") + QString::fromLatin1(key));
            ASSERT_TRUE(group) << key;
            QTest::mouseClick(group, Qt::LeftButton, Qt::NoModifier, group->rect().center());
            expected.append(QStringLiteral("/companion/bookings?status_group=") + QString::fromLatin1(key));
        }
        auto *links = entry.findChild<QWidget *>(QStringLiteral("companion-mine-links"));
        ASSERT_TRUE(links);
        // Rows are found by type and not by name, so an additional link would be clicked too and
        // appear as an unexpected route. This is how the "on" row shows that the records link is
        // absent.
        for (MineSettingRow *link : links->findChildren<MineSettingRow *>())
            QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
        expected += row.links;
        QStringList seen;
        for (const QList<QVariant> &signal : opened)
            seen.append(signal.at(0).toString());
        // That makes eleven routes for "on" (4 tiles, 4 groups, 3 links) and twelve for "history";
        // a click that opens nothing, or opens twice, breaks the match.
        EXPECT_EQ(seen, expected);
    }
}

// A status refresh that fails keeps the last status deciding, with the notice; a success takes the notice away.
TEST_F(CompanionMineEntryTest, ALaterStatusFailureKeepsTheEntryWithItsNotice)
{
    // Starting from history only gives the two statuses different marks: the records link while
    // the old one decides, the workbench once the new one does.
    useStatus({ { "history_enabled", true } });
    CompanionMineEntryState state(container);
    settle(state);
    ASSERT_EQ(state.state().shown, CompanionMineEntryView::Shown::entry);
    EXPECT_FALSE(state.state().showRetryNotice);

    status = FakeResponse::json(503, Json::object());
    // Here a good status was read before the failure, unlike the failing first read that makes the
    // card unavailable.
    state.retryStatus();
    settle(state);
    EXPECT_EQ(state.state().shown, CompanionMineEntryView::Shown::entry);
    EXPECT_TRUE(state.state().showRetryNotice);
    EXPECT_TRUE(state.state().showRecordsLink) << "the last known status still decides";

    status = FakeResponse::envelope({ { "enabled", true } });
    state.retryStatus();
    settle(state);
    EXPECT_FALSE(state.state().showRetryNotice);
    EXPECT_TRUE(state.state().showWorkbench);
}

} // namespace

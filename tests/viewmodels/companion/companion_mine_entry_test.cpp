#include "viewmodels/companion/companion_mine_entry_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"
#include "support/run_task.h"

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

    void settle(CompanionMineEntryState &state)
    {
        testsupport::runUntil([this] { return !container.read(companionStatusProvider).isLoading(); });
        if (state.state().shown == CompanionMineEntryView::Shown::entry) {
            testsupport::runUntil([&] {
                return !container.read(companionBookingsProvider(CompanionBookingsKey::buyerFirstPage())).isLoading()
                    && !container.read(companionAccountProvider).isLoading();
            });
        }
        testsupport::drainEvents();
    }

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
        status = FakeResponse::envelope(row.flags);
        container.invalidate(companionStatusProvider);
        CompanionMineEntryState state(container);
        settle(state);
        const CompanionMineEntryView &view = state.state();
        EXPECT_EQ(view.shown, row.shown);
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
        CompanionMineEntryState failing(container);
        settle(failing);
        EXPECT_EQ(failing.state().shown, CompanionMineEntryView::Shown::unavailable);
    }
    status = FakeResponse::envelope({ { "enabled", true } });
    bookings = FakeResponse::json(500, Json::object());
    account = FakeResponse::envelope(Json { { "available_points", 12 }, { "available_coupon_count", 3 } });
    container.invalidate(companionStatusProvider);
    CompanionMineEntryState state(container);
    settle(state);
    EXPECT_EQ(state.state().shown, CompanionMineEntryView::Shown::entry);
    EXPECT_EQ(state.state().recent, CompanionMineEntryView::Recent::failed);
    EXPECT_EQ(state.state().tiles.at(0).subtitle, QStringLiteral("12"));
    EXPECT_EQ(state.state().tiles.at(2).subtitle, QStringLiteral("3张可用"));
}

} // namespace

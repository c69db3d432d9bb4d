/*
 * Checks that the coupon sheet's row list mirrors the page chosen by CompanionCouponPickerState.
 * The fake server hands out c1 and c2 with the cursor p2, then c3 for that cursor, after first
 * failing it. Paging goes through the state with nextPage(), previousPage() and reload(), and the
 * PagedStore from list() follows; it has to be started before its rows are awaited.
 */
#include "viewmodels/companion/companion_coupon_picker_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kCouponSheetCoupons = QStringLiteral("/api/v1/companion/coupons");

Json couponSheetCoupon(const char *id)
{
    return Json { { "id", id }, { "status", "available" }, { "title", id }, { "discount_minor", 1000 } };
}

// Returns the keys in display order, so comparing the whole list also catches rows that were
// appended to the old page instead of replacing it.
QStringList couponSheetRows(const PagedStore &store)
{
    QStringList keys;
    for (const PagedItem &item : store.items())
        keys.append(item.key);
    return keys;
}

// The sheet's rows are the page of the top cursor alone: a page turn, a turn back and a reload after a failed page
// replace them once the page's value is in, and the list never asks for a page of its own.
TEST(CompanionCouponPickerStateTest, TheRowsFollowThePageShown)
{
    testsupport::NetworkClientFixture net;
    // Captured by reference in the handler, so clearing it later lets the same cursor succeed on
    // reload.
    bool secondFails = true;
    net.server.onPrefix(QStringLiteral("GET"), kCouponSheetCoupons, [&](const RecordedRequest &request) {
        if (!request.rawQuery.contains(QStringLiteral("cursor=p2")))
            return FakeResponse::envelope({ { "items", Json::array({ couponSheetCoupon("c1"), couponSheetCoupon("c2") }) },
                { "next_cursor", "p2" } });
        if (secondFails)
            return FakeResponse::json(500, Json { { "message", "坏了" } });
        return FakeResponse::envelope({ { "items", Json::array({ couponSheetCoupon("c3") }) } });
    });
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                                        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
        networkClientProvider.overrideWithValue(net.client()) } };
    // The store is taken once and kept through all the page turns, so the same object has to
    // change its rows.
    CompanionCouponPickerState state(container, net.clock, QStringLiteral("p1"), 30000, std::nullopt);
    const std::shared_ptr<PagedStore> rows = state.list();
    rows->start();
    testsupport::runUntil([&] { return couponSheetRows(*rows) == QStringList { QStringLiteral("c1"), QStringLiteral("c2") }; });

    state.nextPage();
    testsupport::runUntil([&] { return state.state().page.hasError(); });
    secondFails = false;
    state.reload();
    // The reload repeats the cursor that failed and does not fall back to the first page, hence c3
    // and the second page's label.
    testsupport::runUntil([&] { return couponSheetRows(*rows) == QStringList { QStringLiteral("c3") }; });
    EXPECT_EQ(state.state().pageText(), QStringLiteral("第 2 页"));

    state.previousPage();
    testsupport::runUntil([&] { return couponSheetRows(*rows) == QStringList { QStringLiteral("c1"), QStringLiteral("c2") }; });
    // The first page announced a next cursor, so a list that paged by itself would have a reason
    // to fetch here; after the pending events ran, the total number of requests must be unchanged.
    const qsizetype reads = net.server.requests().size();
    rows->more();
    testsupport::drainEvents();
    EXPECT_EQ(net.server.requests().size(), reads);
    // Called by hand because this test has no fixture class whose TearDown() would do it.
    net.endRequests();
}

} // namespace

/*
 * Runs the bookings list state against a scripted local server and checks what it asks for, which
 * texts it gives and which lists it reads again. The fixture answers each GET according to the
 * query it carries. A test takes a tab's PagedStore through loaded(), acts on the state, then
 * judges the result by the raw queries the server recorded and the row keys the store holds. The
 * request record grows throughout a test, so counts are compared with a number taken just before
 * the action.
 */
#include "viewmodels/companion/companion_bookings_list_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kBookingsListPath = QStringLiteral("/api/v1/companion/bookings");

// Bookings differ by id alone, and the tests later find that id again as the row's key.
Json listedBooking(const QString &id)
{
    return Json { { "id", id.toStdString() }, { "status", "MATCHING" }, { "product_title", "城市漫步" } };
}

class CompanionBookingsListStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each group's first page names its group; the second page of "all" repeats a booking of the first.
        net.server.on(QStringLiteral("GET"), kBookingsListPath, [](const RecordedRequest &request) {
            // A request without status_group counts as "none", so the unfiltered list gets
            // b-none-1 and b-none-2, while "serving" gets b-serving-1 and b-serving-2.
            const QString group = request.queryValue(QStringLiteral("status_group")).value_or(QStringLiteral("none"));
            // This page carries no next_cursor, so it is the last one. Its ids are fixed to the
            // "none" group, so it continues the unfiltered list only.
            if (request.queryValue(QStringLiteral("cursor")) == QStringLiteral("2"))
                return FakeResponse::envelope({ { "items", Json::array({ listedBooking(QStringLiteral("b-none-1")),
                                                        listedBooking(QStringLiteral("b-none-3")) }) } });
            return FakeResponse::envelope({ { "items", Json::array({ listedBooking(QStringLiteral("b-") + group + QStringLiteral("-1")),
                                                    listedBooking(QStringLiteral("b-") + group + QStringLiteral("-2")) }) },
                { "next_cursor", "2" } });
        });
    }
    // gtest calls this before the fixture's members are destroyed, so requests are ended while the
    // container and its stores still exist.
    void TearDown() override { net.endRequests(); }

    // The queries the list sent, in order.
    [[nodiscard]] QStringList queries() const
    {
        QStringList sent;
        for (const RecordedRequest &request : net.server.requests()) {
            // The query is kept raw, so the comparisons below also fix the order of the
            // parameters.
            if (request.path == kBookingsListPath)
                sent.append(request.rawQuery);
        }
        return sent;
    }
    static QStringList keys(const PagedStore &list)
    {
        QStringList shown;
        for (const PagedItem &row : list.items())
            shown.append(row.key);
        return shown;
    }
    std::shared_ptr<PagedStore> loaded(CompanionBookingsListState &state, const QString &group)
    {
        std::shared_ptr<PagedStore> list = state.tab(group);
        list->start();
        // The wait ends with the first row, so the helper suits only groups whose first page is
        // not empty.
        testsupport::runUntil([&] { return list->count() > 0; });
        return list;
    }

    // Must stay above the container: members are built in order, and the container's override
    // takes net.client(). Destruction runs the other way, so the container goes first.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The route's scope and status group decide the title, the tab shown first and what its first page asks for: only
// the table's groups reach a request, and the claimable list never sends one.
TEST_F(CompanionBookingsListStateTest, TheRouteDecidesTitleFirstTabAndRequest)
{
    // A missing or unknown scope becomes buyer and an unknown group becomes "all", which is sent
    // by leaving status_group out. The row with "available" and "payment" shows a valid group
    // being dropped because of the scope.
    const struct {
        std::optional<QString> scope;
        std::optional<QString> group;
        const char16_t *title;
        const char *initial;
        const char *query;
    } cases[] = {
        { std::nullopt, std::nullopt, u"我的预约", "all", "scope=buyer&limit=20" },
        { QStringLiteral("everyone"), QStringLiteral("serving"), u"我的预约", "serving", "scope=buyer&limit=20&status_group=serving" },
        { QStringLiteral("provider"), QStringLiteral("later"), u"我的服务订单", "all", "scope=provider&limit=20" },
        { QStringLiteral("provider"), QStringLiteral("after_sales"), u"我的服务订单", "after_sales",
            "scope=provider&limit=20&status_group=after_sales" },
        { QStringLiteral("available"), QStringLiteral("payment"), u"可接预约", "all", "scope=available&limit=20" },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.query);
        CompanionBookingsListState state(container, item.scope, item.group);
        EXPECT_EQ(state.title(), QString::fromUtf16(item.title));
        EXPECT_EQ(state.initial(), QLatin1String(item.initial));
        EXPECT_EQ(state.state().selected, QLatin1String(item.initial));
        // The server is shared by all rows of the table, so each new state is measured from the
        // count reached so far.
        const qsizetype before = queries().size();
        loaded(state, state.initial());
        ASSERT_EQ(queries().size(), before + 1);
        EXPECT_EQ(queries().last(), QLatin1String(item.query));
    }
}

TEST_F(CompanionBookingsListStateTest, EachListSaysWhatItLacks)
{
    const struct {
        const char *scope;
        const char *group;
        const char16_t *text;
    } cases[] = {
        { "available", "all", u"当前暂无可接预约，请稍后刷新" },
        { "buyer", "all", u"暂无预约记录" },
        { "provider", "after_sales", u"暂无售后预约" },
        { "buyer", "payment", u"暂无待付款预约" },
        { "provider", "closed", u"暂无已关闭预约" },
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.group);
        // Called on the class itself, so no state is built and no list is loaded for these texts.
        EXPECT_EQ(CompanionBookingsListState::emptyText(QLatin1String(item.scope), QLatin1String(item.group)),
            QString::fromUtf16(item.text));
    }
}

// A booking delivered again on a later page is listed once; the refresh button reloads only the tab shown, and
// the other visited tabs keep their rows.
TEST_F(CompanionBookingsListStateTest, RefreshReloadsOnlyTheShownTabAndRowsAreUnique)
{
    CompanionBookingsListState state(container, QStringLiteral("buyer"), std::nullopt);
    const std::shared_ptr<PagedStore> all = loaded(state, QStringLiteral("all"));
    all->more();
    // Two pages of two rows deliver four bookings, but b-none-1 comes twice, so three remain. Were
    // the repeat listed, the count would go to four.
    testsupport::runUntil([&] { return all->count() == 3; });
    EXPECT_EQ(keys(*all), (QStringList { QStringLiteral("b-none-1"), QStringLiteral("b-none-2"), QStringLiteral("b-none-3") }));

    const std::shared_ptr<PagedStore> serving = loaded(state, QStringLiteral("serving"));
    // loaded() has filled the tab, and select() makes it the shown one, which is what refresh()
    // goes by.
    state.select(QStringLiteral("serving"));
    const qsizetype before = queries().size();
    testsupport::runTask(state.refresh());
    ASSERT_EQ(queries().size(), before + 1);
    EXPECT_EQ(queries().last(), QStringLiteral("scope=buyer&limit=20&status_group=serving"));
    // Reading only the first page again would have left two rows here, so three shows that the
    // rows of both pages were kept.
    EXPECT_EQ(all->count(), 3);

    // A tab never built is not refreshed.
    state.select(QStringLiteral("closed"));
    testsupport::runTask(state.refresh());
    EXPECT_EQ(queries().size(), before + 1);
    // Refreshing a selected tab must not build it as a side effect either.
    EXPECT_FALSE(state.hasTab(QStringLiteral("closed")));
}

// A companion command that ends (a claim from a row, or a write of a page opened from one) makes every built tab read
// its loaded pages again, so the lists show the server's new state.
TEST_F(CompanionBookingsListStateTest, TheEndOfACommandReloadsTheBuiltTabs)
{
    CompanionBookingsListState state(container, QStringLiteral("available"), std::nullopt);
    loaded(state, QStringLiteral("all"));
    const qsizetype before = queries().size();
    // The command's body does nothing and sends nothing, so the one additional bookings request
    // can only come from the list reacting to the command's end.
    const bool ran = testsupport::runTask(container.read(companionCommandsProvider.notifier())
            ->run(QStringLiteral("r1-claim"), Json::object(), [](QString) -> QCoro::Task<void> { co_return; }));
    ASSERT_TRUE(ran);
    // The reload may still be under way when run() returns, so the test waits for its request.
    testsupport::runUntil([&] { return queries().size() == before + 1; });
    EXPECT_EQ(queries().last(), QStringLiteral("scope=available&limit=20"));
}

} // namespace

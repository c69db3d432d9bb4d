/*
 * Runs the staff workbench and its two order tabs against a fake server, with the real provider
 * container between them. A test usually sets the answers it wants, lets settled() build the state
 * and finish its first reads, then calls a command and looks at three things: the recorded writes,
 * the count of reads and the resulting state. The handlers look up the profile and the write
 * answer at the time of each request, so an answer has to be changed before the call that should
 * receive it. Time comes from the fixture's clock and moves only when a test advances it.
 */
#include "viewmodels/companion/companion_provider_workbench_state.h"
#include "viewmodels/companion/companion_provider_order_tab_state.h"

#include "api/client/network_client_fixture.h"
#include "async/completer.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The version defaults to 3, the number that the availability test expects back as
// expected_version. Orders are accepted at first, so switching them off is a visible change.
Json workbenchProfile(const char *status, qint64 version = 3)
{
    return Json { { "status", status }, { "version", version }, { "display_name", "旅行者苏苏" },
        { "accepting_orders", true } };
}

// Member order matters: the container is built from net.client(), so net has to be declared before
// it. Members are destroyed in reverse, which also keeps the answers and the write log alive
// longer than the server whose handlers use them.
class CompanionProviderWorkbenchStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Reads the member on each request, so a test that assigns a new profile changes the next
        // read and not the one already delivered.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/provider/profile"),
            [this](const RecordedRequest &) { return FakeResponse::envelope(profile); });
        // A fixed answer; the tests care only about how often the dashboard is read.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/provider/dashboard"),
            FakeResponse::envelope(Json { { "counts", { { "upcoming", 2 } } } }));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope(Json { { "enabled", true } }));
        // Both lists answer with a single record, "b1" for bookings and "r1" for open requests,
        // which is why a started list is complete at a count of one.
        for (const char *path : { "/api/v1/companion/open-requests", "/api/v1/companion/bookings" }) {
            net.server.on(QStringLiteral("GET"), QString::fromLatin1(path), [](const RecordedRequest &request) {
                const Json booking { { "id", request.path.endsWith(QStringLiteral("bookings")) ? "b1" : "r1" } };
                return FakeResponse::envelope(Json { { "items", Json::array({ booking }) } });
            });
        }
        // Takes the POSTs under this prefix, whatever the command. The request is logged before
        // the answer is given, so a refused write is counted as well.
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &request) {
            writes.append(request);
            return write;
        });
    }

    // Returns a state whose first profile and dashboard reads are over, so that read counts taken
    // afterwards are a steady baseline. It waits for the end of loading, not for success.
    std::unique_ptr<CompanionProviderWorkbenchState> settled()
    {
        auto state = std::make_unique<CompanionProviderWorkbenchState>(container, net.clock);
        testsupport::runUntil([&state] {
            return !state->state().profile.isLoading() && !state->state().dashboard.isLoading();
        });
        return state;
    }
    // A running total since the fixture was set up, the first load included. Tests therefore note
    // it beforehand and compare.
    [[nodiscard]] int reads(const char *path) const
    {
        return net.server.requestCount(QStringLiteral("GET"), QString::fromLatin1(path));
    }
    // Fills a complete application apart from the introduction, which the caller chooses. The
    // spaces around the name are there to show that the fields are trimmed on sending.
    static void fill(CompanionProviderWorkbenchState &state, const QString &introduction)
    {
        state.setFormText(QStringLiteral("real_name"), QStringLiteral(" 林小雨 "));
        state.setFormText(QStringLiteral("identity_reference"), QStringLiteral("REF-1"));
        state.setFormText(QStringLiteral("introduction"), introduction);
        state.setFormText(QStringLiteral("languages"), QStringLiteral("普通话, 英语"));
    }
    // The order lists are started here by hand, as settled() waits only for the profile and the
    // dashboard. Both are started before the wait, and each is done when its one record is in.
    static void startBoth(CompanionProviderWorkbenchState &state)
    {
        state.tab(0)->store()->start();
        state.tab(1)->store()->start();
        testsupport::runUntil([&state] { return state.tab(0)->store()->count() == 1 && state.tab(1)->store()->count() == 1; });
    }

    Json profile = workbenchProfile("approved");
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    // Replaces just the two ends: a signed-in session and the client that talks to the fake
    // server. The providers in between are the real ones.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// Three outcomes come from two questions: approved staff work, those with no application or a
// rejected one get the form, and pending or suspended staff get neither. "APPROVED" in capitals
// also gets neither, so the comparison is case-sensitive.
TEST_F(CompanionProviderWorkbenchStateTest, TheStatusChoosesTheViewAndWhetherTheFormShows)
{
    struct Case {
        const char *status;
        bool working;
        bool form;
    };
    for (const Case &item : std::vector<Case> { { "approved", true, false }, { "", false, true }, { "none", false, true },
             { "rejected", false, true }, { "pending", false, false }, { "suspended", false, false },
             { "APPROVED", false, false } }) {
        SCOPED_TRACE(item.status);
        // Both questions are static and look at the status alone, so a bare provider is enough and
        // no server is needed.
        CompanionProvider provider;
        provider.status = QString::fromLatin1(item.status);
        EXPECT_EQ(CompanionProviderWorkbenchState::isWorking(provider), item.working);
        EXPECT_EQ(CompanionProviderWorkbenchState::showsApplicationForm(provider), item.form);
    }
}

TEST_F(CompanionProviderWorkbenchStateTest, AnEmptyFieldStopsTheApplicationWithOnlyItsMessage)
{
    // Set before settled(), because the first read has to find someone who has not applied yet.
    profile = workbenchProfile("none", 0);
    const auto state = settled();
    // Plain spaces around an ideographic space, U+3000, which a Chinese keyboard types easily: the
    // field isn't empty as a string but has to count as empty.
    fill(*state, QStringLiteral("  \u3000 "));
    EXPECT_FALSE(testsupport::runTask(state->apply()));
    // Compares the whole map, so an error on one of the three filled fields would fail here too.
    EXPECT_EQ(state->state().fieldErrors,
        (QHash<QString, QString> { { QStringLiteral("introduction"), QStringLiteral("请填写服务介绍") } }));
    // The check happens before sending; nothing has reached the server.
    EXPECT_TRUE(writes.isEmpty());

    // Corrected, it goes with every field trimmed, the languages as one text, and the profile is read again.
    state->setFormText(QStringLiteral("introduction"), QStringLiteral("熟悉上海"));
    const int profileReads = reads("/api/v2/companion/provider/profile");
    // What the server says once the application is in. It has to be in place before apply(), which
    // sets off the new read.
    profile = workbenchProfile("pending", 1);
    EXPECT_TRUE(testsupport::runTask(state->apply()));
    EXPECT_TRUE(state->state().fieldErrors.isEmpty());
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/provider/applications"));
    EXPECT_FALSE(writes[0].header("Idempotency-Key").isEmpty());
    // Compared as text, so the order of the keys counts as well. The name has lost its spaces, and
    // the languages stay one string with its comma, not an array.
    EXPECT_EQ(writes[0].json->dump(), R"({"real_name":"林小雨","identity_reference":"REF-1","introduction":"熟悉上海","languages":"普通话, 英语"})");
    // Waits for the new status itself, as having a value and not loading was already true of the
    // old profile before the write. The order of the conditions matters too: value() is only
    // reached once there is one.
    testsupport::runUntil([&] { return state->state().profile.hasValue() && !state->state().profile.isLoading()
                                     && state->state().profile.value().status == QStringLiteral("pending"); });
    EXPECT_GT(reads("/api/v2/companion/provider/profile"), profileReads);
}

// One character over each limit is cut, 1001 to 1000 and 101 to 100, and the text is not refused.
// A name that is not a form field is dropped and reads back as empty.
TEST_F(CompanionProviderWorkbenchStateTest, FormTextKeepsToEachFieldsLimit)
{
    const auto state = settled();
    state->setFormText(QStringLiteral("introduction"), QString(1001, u'字'));
    state->setFormText(QStringLiteral("languages"), QString(101, u'a'));
    state->setFormText(QStringLiteral("unknown"), QStringLiteral("x"));
    EXPECT_EQ(state->formText(QStringLiteral("introduction")).size(), 1000);
    EXPECT_EQ(state->formText(QStringLiteral("languages")).size(), 100);
    EXPECT_TRUE(state->formText(QStringLiteral("unknown")).isEmpty());
}

TEST_F(CompanionProviderWorkbenchStateTest, TheSwitchSendsTheVersionShownAndAFailureKeepsTheProfile)
{
    const auto state = settled();
    // A version conflict: the profile has changed on the server since it was shown. It is set
    // after settled(), and affects writes only.
    write = FakeResponse::json(409, Json { { "code", 40904 }, { "message", "人员资料已更新，请刷新后重试" }, { "data", nullptr } });
    const int profileReads = reads("/api/v2/companion/provider/profile");
    EXPECT_FALSE(testsupport::runTask(state->setAccepting(false)));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/provider/availability"));
    // The 3 is the version of the profile on screen, which lets the server notice that the switch
    // was made from an outdated view.
    EXPECT_EQ(writes[0].json->dump(), R"({"accepting_orders":false,"expected_version":3})");
    EXPECT_TRUE(state->state().commandFailure);
    // The switch is not flipped ahead of the answer, or it would now show a setting that the
    // server refused.
    EXPECT_TRUE(state->state().profile.value().acceptingOrders);
    // Lets pending work run out first; without it the next line would pass even if a read were
    // about to start.
    testsupport::runUntilIdle();
    EXPECT_EQ(reads("/api/v2/companion/provider/profile"), profileReads);

    state->dismissError();
    EXPECT_FALSE(state->state().commandFailure);
    write = FakeResponse::envelope(Json::object());
    // The server's state after the second attempt: a new version with orders off. The switch
    // changes through this read, so it must be ready before the command.
    profile = workbenchProfile("approved", 4);
    profile["accepting_orders"] = false;
    const int statusReads = reads("/api/v1/companion/status");
    EXPECT_TRUE(testsupport::runTask(state->setAccepting(false)));
    testsupport::runUntil([&] { return !state->state().profile.isLoading() && !state->state().profile.value().acceptingOrders; });
    // The dashboard is not read again after a write.
    EXPECT_EQ(reads("/api/v1/companion/provider/dashboard"), 1);
    (void)statusReads;
}

TEST_F(CompanionProviderWorkbenchStateTest, ADateFiltersBothTabsAndClearingItReloadsThemFromTheirFirstPages)
{
    const auto state = settled();
    startBoth(*state);
    // One call on the workbench has to reach both tabs; each is checked below for its label and
    // its date.
    state->setServiceDate(QDate(2027, 3, 5));
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(state->tab(index)->dateLabel(), QStringLiteral("3月5日"));
        EXPECT_EQ(state->tab(index)->date(), QDate(2027, 3, 5));
    }
    // The lists are started again under the new date, and this is what sends the filtered
    // requests.
    startBoth(*state);
    const QList<RecordedRequest> sent = net.server.requests();
    QStringList queries;
    for (const RecordedRequest &request : sent) {
        if (request.path.endsWith(QStringLiteral("open-requests")) || request.path.endsWith(QStringLiteral("bookings")))
            queries.append(request.rawQuery);
    }
    // Whole query strings, so the order of the parameters counts. The date goes as year-month-day,
    // and only the bookings carry scope=provider.
    EXPECT_TRUE(queries.contains(QStringLiteral("limit=20&service_date=2027-03-05")));
    EXPECT_TRUE(queries.contains(QStringLiteral("scope=provider&limit=20&service_date=2027-03-05")));

    // Holding the old list keeps it alive, so its address can't be reused and the comparison below
    // really tells a new list from the old one.
    const std::shared_ptr<PagedStore> filtered = state->tab(1)->store();
    state->setServiceDate(std::nullopt);
    EXPECT_NE(state->tab(1)->store(), filtered);
    EXPECT_EQ(state->tab(0)->dateLabel(), QStringLiteral("全部日期"));
    EXPECT_FALSE(state->state().serviceDate);
}

// A refresh rebuilds the page from its first tab but leaves the chosen date alone, in the
// workbench and in the tab.
TEST_F(CompanionProviderWorkbenchStateTest, ARefreshComesBackOnTheFirstTabWithTheDateKeptAndRunsOncePerInterval)
{
    const auto state = settled();
    state->setServiceDate(QDate(2027, 3, 5));
    state->setCurrentTab(1);
    const quint64 serial = state->state().bodySerial;
    const int profileReads = reads("/api/v2/companion/provider/profile");
    // Both are called before either is awaited and with the clock standing still, so the second
    // falls in the same interval. Together they cost one profile read.
    auto first = state->refresh();
    auto second = state->refresh();
    testsupport::runTask(std::move(second));
    testsupport::runTask(std::move(first));
    EXPECT_EQ(reads("/api/v2/companion/provider/profile"), profileReads + 1);
    EXPECT_EQ(state->state().currentTab, 0);
    // The serial has to grow even though the date stayed the same, so a watcher can tell the
    // refreshed body from the earlier one.
    EXPECT_GT(state->state().bodySerial, serial);
    EXPECT_EQ(state->state().serviceDate, QDate(2027, 3, 5));
    EXPECT_EQ(state->tab(1)->date(), QDate(2027, 3, 5));

    // 600 ms is past the interval, so the next refresh reads again: two more than at the start,
    // not three.
    net.clock.advance(std::chrono::milliseconds(600));
    testsupport::runTask(state->refresh());
    EXPECT_EQ(reads("/api/v2/companion/provider/profile"), profileReads + 2);
}

TEST_F(CompanionProviderWorkbenchStateTest, AClosedOrderPageReloadsBothListsAndTheCounts)
{
    const auto state = settled();
    startBoth(*state);
    const int open = reads("/api/v1/companion/open-requests");
    const int own = reads("/api/v1/companion/bookings");
    const int counts = reads("/api/v1/companion/provider/dashboard");
    QStringList pushed;
    // Stands for the pushed page: its future stays pending for as long as the page is open, and
    // complete() is the user going back.
    Completer<void> closed;
    CompanionProviderOrderTabState::Push push = [&pushed, closed](QString path) {
        pushed.append(path);
        return closed.future();
    };
    // Kept and not awaited, since it can't finish until the page is closed.
    auto opening = state->tab(1)->open(QStringLiteral("/companion/bookings/b1/claim-progress"), push);
    // A second card while the first page is open does nothing.
    testsupport::runTask(state->tab(1)->open(QStringLiteral("/companion/bookings/b2"), push));
    EXPECT_EQ(pushed, QStringList { QStringLiteral("/companion/bookings/b1/claim-progress") });
    // Nothing reloads while the page is still open; the reload belongs to its closing.
    EXPECT_EQ(reads("/api/v1/companion/bookings"), own);
    closed.complete();
    testsupport::runTask(std::move(opening));
    // All three counts have to grow, although the page was opened from one tab: what happens to an
    // order there can change the other list and the totals.
    testsupport::runUntil([&] {
        return reads("/api/v1/companion/open-requests") > open && reads("/api/v1/companion/bookings") > own
            && reads("/api/v1/companion/provider/dashboard") > counts;
    });
}

TEST_F(CompanionProviderWorkbenchStateTest, ThePickerSpansTwoYearsEachWayFromTheBeijingToday)
{
    // 17:00 UTC on 31 December is already New Year's Day in Beijing.
    net.clock.setNow(*Instant::parseIso(QStringLiteral("2026-12-31T17:00:00Z")));
    // Built without the workbench, straight from the container and the clock. The flag picks the
    // kind of list: true for open requests, false for the staff member's own orders, with other
    // texts for each.
    CompanionProviderOrderTabState tab(container, true, std::nullopt, net.clock);
    const CompanionProviderOrderTabState::PickRange range = tab.pickRange();
    // Counted from 1 January 2027, the date in Beijing: two years back is 2025 and two years on is
    // 2029. Taken from the UTC date, the range would start on 31 December 2024.
    EXPECT_EQ(range.first, QDate(2025, 1, 1));
    EXPECT_EQ(range.initial, QDate(2027, 1, 1));
    EXPECT_EQ(range.last, QDate(2029, 1, 1));
    tab.setDate(QDate(2027, 3, 5));
    // A chosen date takes the place of today as the picker's starting point.
    EXPECT_EQ(tab.pickRange().initial, QDate(2027, 3, 5));
    EXPECT_EQ(tab.emptyText(), QStringLiteral("当前日期暂无可接预约"));
    EXPECT_EQ(tab.caption(), QStringLiteral("提前预约"));
    CompanionProviderOrderTabState own(container, false, std::nullopt, net.clock);
    EXPECT_EQ(own.emptyText(), QStringLiteral("当前日期暂无服务订单"));
    EXPECT_EQ(own.caption(), QStringLiteral("我的服务订单"));
}

} // namespace

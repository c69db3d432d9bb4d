#include "viewmodels/companion/companion_booking_detail_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_repository.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kDetailBookingPath = QStringLiteral("/api/v2/companion/bookings/b%2F1");

Json detailBooking(const char *status, const char *role = "buyer")
{
    return Json { { "id", "b/1" }, { "status", status }, { "viewer_role", role }, { "version", 2 },
        { "product_title", "外滩漫步" }, { "payment_attempts", Json::array() } };
}

Json detailAttempt(const char *id, const char *status)
{
    return Json { { "id", id }, { "status", status }, { "channel", "wechat" }, { "amount_minor", 100 } };
}

class CompanionBookingDetailStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        net.server.on(QStringLiteral("GET"), kDetailBookingPath, [this](const RecordedRequest &) { return FakeResponse::envelope(booking); });
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/payment-attempts/"),
            [this](const RecordedRequest &) { return attempt; });
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings/"),
            [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "items", Json::array() } }); });
    }
    void TearDown() override
    {
        state.reset();
        net.endRequests();
    }

    // The holder of a page just opened, its booking still being read.
    CompanionBookingDetailState &make()
    {
        // A page opened again reads the booking afresh, as the first page did.
        testsupport::drainEvents();
        container.invalidate(companionBookingProvider(QStringLiteral("b/1")));
        state = std::make_unique<CompanionBookingDetailState>(
            container, QStringLiteral("b/1"), net.clock, [this] { return onTop; });
        return *state;
    }
    CompanionBookingDetailState &open()
    {
        make();
        settle();
        return *state;
    }
    void settle()
    {
        testsupport::runUntil([this] { return !state->state().booking.isLoading(); });
        testsupport::drainEvents();
    }
    [[nodiscard]] int bookingReads() const { return net.server.requestCount(QStringLiteral("GET"), kDetailBookingPath); }
    [[nodiscard]] int attemptReads(const char *id) const
    {
        return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/payment-attempts/") + QLatin1String(id));
    }
    // One poll interval passes; any reload it started is waited for.
    void tick()
    {
        net.clock.advance(CompanionBookingDetailState::kPollInterval);
        testsupport::drainEvents();
        settle();
    }
    [[nodiscard]] std::shared_ptr<CompanionCommands> commands() { return container.read(companionCommandsProvider.notifier()); }

    Json booking = detailBooking("BOOKED");
    FakeResponse attempt = FakeResponse::envelope(detailAttempt("pa-1", "PENDING"));
    bool onTop = true;
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
    std::unique_ptr<CompanionBookingDetailState> state;
};

// A tick reloads only a booking that can still change, on the top-most route of a foreground app, while no
// command runs; every other tick does nothing and the timer keeps going.
TEST_F(CompanionBookingDetailStateTest, TheTickReloadsOnlyWhenEveryConditionHolds)
{
    const struct {
        const char *what;
        const char *status;
        bool foreground;
        bool onTop;
        bool commandRunning;
        bool reloads;
    } cases[] = {
        { "an order underway", "BOOKED", true, true, false, true },
        { "an unknown status", "PAYMENT_PENDING", true, true, false, true },
        { "in the background", "BOOKED", false, true, false, false },
        { "covered by another page", "BOOKED", true, false, false, false },
        { "while a command runs", "BOOKED", true, true, true, false },
        { "completed", "COMPLETED", true, true, false, false },
        { "cancelled", "CANCELLED", true, true, false, false },
        { "closed", "CLOSED", true, true, false, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        booking = detailBooking(row.status);
        onTop = row.onTop;
        open();
        state->setForeground(row.foreground);
        settle();
        auto gate = std::make_shared<Completer<void>>();
        QCoro::Task<bool> running = commands()->run(QStringLiteral("k"), Json::object(), [gate](QString) { return gate->future(); });
        if (!row.commandRunning)
            gate->complete();
        testsupport::drainEvents();
        const int before = bookingReads();
        tick();
        EXPECT_EQ(bookingReads() - before, row.reloads ? 1 : 0);
        gate->complete();
        testsupport::runTask(std::move(running));
        // The conditions are checked again at every tick: once they hold, the next tick reloads.
        if (!row.reloads && (!row.foreground || !row.onTop || row.commandRunning)) {
            onTop = true;
            state->setForeground(true);
            settle();
            const int again = bookingReads();
            tick();
            EXPECT_EQ(bookingReads() - again, 1);
        }
        state.reset();
    }
}

// A failed read pauses the poll until a retry brings a record; the first tick comes 15 s after opening.
TEST_F(CompanionBookingDetailStateTest, AFailedReadPausesThePoll)
{
    net.server.on(QStringLiteral("GET"), kDetailBookingPath, FakeResponse::json(500, Json::object()));
    open();
    ASSERT_TRUE(state->state().booking.hasError());
    EXPECT_EQ(state->state().title(), QStringLiteral("订单详情"));
    tick();
    EXPECT_EQ(bookingReads(), 1);
    net.server.on(QStringLiteral("GET"), kDetailBookingPath, [this](const RecordedRequest &) { return FakeResponse::envelope(booking); });
    state->retry();
    settle();
    EXPECT_TRUE(state->state().settled());
    net.clock.advance(CompanionBookingDetailState::kPollInterval - std::chrono::seconds(1));
    testsupport::drainEvents();
    EXPECT_EQ(bookingReads(), 2);
    tick();
    EXPECT_EQ(bookingReads(), 3);
}

// Refreshes asked for while one runs join it: one read for all of them; a terminal booking is still reloaded on
// return to the foreground.
TEST_F(CompanionBookingDetailStateTest, RefreshesCoalesceAndAResumeReloadsEvenATerminalBooking)
{
    booking = detailBooking("COMPLETED");
    open();
    net.server.on(QStringLiteral("GET"), kDetailBookingPath, [this](const RecordedRequest &) {
        FakeResponse slow = FakeResponse::envelope(booking);
        slow.delayMs = 100;
        return slow;
    });
    QCoro::Task<void> first = state->refresh();
    QCoro::Task<void> second = state->refresh();
    state->setForeground(true);
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    settle();
    EXPECT_EQ(bookingReads(), 2);
    testsupport::runTask(state->refresh());
    EXPECT_EQ(bookingReads(), 3);
}

// A buyer's scheduled booking queries its first open attempt once by itself (through the runner), and on every
// refresh, reading the booking once more after it; a lower-case "pending" attempt is not open, and bookings of
// other viewers or workflows never query.
TEST_F(CompanionBookingDetailStateTest, OpenAttemptsAreQueriedForTheBuyerOnly)
{
    const struct {
        const char *what;
        const char *role;
        const char *workflow;
        const char *status;
        bool queries;
    } cases[] = {
        { "buyer, PENDING", "buyer", "scheduled_service_v1", "PENDING", true },
        { "buyer, CREATED", "buyer", "", "CREATED", true },
        { "buyer, UNKNOWN", "buyer", "scheduled_service_v1", "UNKNOWN", true },
        { "buyer, lower-case pending", "buyer", "scheduled_service_v1", "pending", false },
        { "staff", "provider", "scheduled_service_v1", "PENDING", false },
        { "on-site contact", "delegate", "scheduled_service_v1", "PENDING", false },
        { "another workflow", "buyer", "group_tour_v2", "PENDING", false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        net.server.clear();
        booking = detailBooking("AWAITING_PAYMENT", row.role);
        booking["workflow"] = row.workflow;
        booking["payment_attempts"] = Json::array({ detailAttempt("pa-1", row.status) });
        QSignalSpy notices(&make(), &CompanionBookingDetailState::notice);
        settle();
        testsupport::runUntil([&] { return !row.queries || (attemptReads("pa-1") == 1 && !commands()->isRunning()); });
        settle();
        EXPECT_EQ(attemptReads("pa-1"), row.queries ? 1 : 0);
        if (row.queries) {
            EXPECT_EQ(notices.size(), 1);
            EXPECT_EQ(notices.value(0).value(0).toString(), QStringLiteral("付款结果确认中"));
            testsupport::runUntil([&] { return bookingReads() == 2; });
        }
        // Further changes of the booking do not query the same attempt by themselves again.
        settle();
        const int reads = bookingReads();
        testsupport::runTask(state->refresh());
        EXPECT_EQ(attemptReads("pa-1"), row.queries ? 2 : 0);
        EXPECT_EQ(bookingReads() - reads, row.queries ? 2 : 1);
        state.reset();
    }
}

// A failed query of the open attempt on a refresh is a notice with the failure's text, and the booking is still
// read again (twice: the reload and the read after a query); the id travels as one path segment.
TEST_F(CompanionBookingDetailStateTest, AFailedQueryOnARefreshIsANoticeAndTheBookingStillReloads)
{
    booking = detailBooking("AWAITING_PAYMENT");
    open();
    booking["payment_attempts"] = Json::array({ detailAttempt("pa/2", "pending") });
    testsupport::runTask(state->refresh());
    settle();
    booking["payment_attempts"] = Json::array({ detailAttempt("pa/2", "UNKNOWN") });
    attempt = FakeResponse::json(200, Json { { "code", 40401 }, { "message", "付款记录不存在" }, { "data", nullptr } });
    testsupport::runTask(state->refresh());
    testsupport::runUntil([this] { return !commands()->isRunning(); });
    settle();
    commands()->dismissError();
    QSignalSpy notices(state.get(), &CompanionBookingDetailState::notice);
    const int reads = bookingReads();
    testsupport::runTask(state->refresh());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.value(0).value(0).toString(), QStringLiteral("付款记录不存在"));
    EXPECT_EQ(bookingReads() - reads, 2);
    EXPECT_GE(net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/payment-attempts/pa%2F2")), 2);
    EXPECT_TRUE(state->queried(QStringLiteral("pa/2")));
}

// A failed command on a direct demand opens the dialog once however often the runner reports meanwhile; closing
// it clears the runner's failure. On any other booking the failure goes to the banner and no dialog opens.
TEST_F(CompanionBookingDetailStateTest, ACommandFailureIsADialogOnADirectDemandAndTheBannerElsewhere)
{
    for (const bool direct : { true, false }) {
        SCOPED_TRACE(direct ? "direct demand" : "catalogue booking");
        booking = detailBooking("BOOKED");
        if (direct)
            booking["source_kind"] = "direct_demand_v1";
        QSignalSpy dialogs(&open(), &CompanionBookingDetailState::errorDialogRequested);
        const auto fail = [this] {
            testsupport::runTask(commands()->run(QStringLiteral("k"), Json::object(),
                [](QString) -> QCoro::Task<void> { throw ApiException(ApiExceptionType::business, QStringLiteral("已被处理"), 40990); co_return; }));
        };
        fail();
        EXPECT_EQ(dialogs.size(), direct ? 1 : 0);
        EXPECT_EQ(state->state().showsBanner(), !direct);
        ASSERT_TRUE(state->state().commandFailure);
        if (direct) {
            EXPECT_EQ(dialogs.value(0).value(0).toString(), QStringLiteral("已被处理"));
            state->errorDialogClosed();
            EXPECT_FALSE(commands()->state().hasError());
        }
        // A second failure opens the dialog again; a third one while it is open does not, and closing it then
        // leaves that newer failure in the runner.
        fail();
        fail();
        EXPECT_EQ(dialogs.size(), direct ? 2 : 0);
        if (direct) {
            state->errorDialogClosed();
            EXPECT_TRUE(commands()->state().hasError());
        }
        commands()->dismissError();
        state.reset();
    }
}

// While a direct demand reloads its record stays on screen and the title falls back; any other booking shows
// the loading view.
TEST(CompanionBookingDetailViewTest, OnlyADirectDemandKeepsItsRecordWhileReloading)
{
    CompanionBooking direct = CompanionBooking::fromJson(detailBooking("BOOKED"));
    direct.sourceKind = QStringLiteral("direct_demand_v1");
    const CompanionBooking catalogue = CompanionBooking::fromJson(detailBooking("BOOKED"));
    for (const auto &[record, keeps] : { std::pair { direct, true }, std::pair { catalogue, false } }) {
        CompanionBookingDetailView view;
        view.booking = AsyncValue<CompanionBooking>::loading(AsyncValue<CompanionBooking>::data(record));
        EXPECT_EQ(view.shown().isLoading(), !keeps);
        EXPECT_EQ(view.title(), QStringLiteral("订单详情"));
        EXPECT_EQ(view.showsBanner(), !keeps);
        view.booking = AsyncValue<CompanionBooking>::data(record);
        EXPECT_EQ(view.title(), QStringLiteral("行程详情"));
    }
}

} // namespace

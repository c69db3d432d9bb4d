/*
 * Takes the provider's calendar state through opening, selecting, changing month, declaring a
 * range and removing an entry. The fixture stands in for everything around it: a fixed clock, a
 * local server that answers from the month and write fields, and prompts that answer from range,
 * pendingSheet and confirmAnswer. A test sets those fields, awaits add() or remove(), then checks
 * the recorded sheets, confirmations, errors and writes along with the state. makeState() has to
 * come first, since it also waits for the first month to load.
 */
#include "viewmodels/companion/companion_calendar_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

const QString kCalendarPath = QStringLiteral("/api/v2/companion/provider/calendar");

// The version is what a removal sends back to the server. The default of 3 lets a test give one
// entry another number and recognise it in the request.
Json calendarStateEntry(const char *id, const char *kind, const char *start, const char *end, qint64 version = 3)
{
    return Json { { "id", id }, { "kind", kind }, { "start_at", start }, { "end_at", end }, { "version", version } };
}

// A staff member signed in on a loopback server, on 10 January 2027 at 10:00 Beijing time, with prompts the test
// answers: a range (or none) for the sheet, yes or no for the confirmation, and a record of the error dialogs.
class CompanionCalendarStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The handlers return the field as it is when the request arrives, so a test can change
        // the answer between two calls on the same state.
        net.server.onPrefix(QStringLiteral("GET"), kCalendarPath, [this](const RecordedRequest &) { return month; });
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/provider/calendar"),
            [this](const RecordedRequest &request) {
                // Recorded before it is answered, so a write the server refuses counts as well.
                writes.append(request);
                return write;
            });
        net.server.onPrefix(QStringLiteral("DELETE"), QStringLiteral("/api/v1/companion/provider/calendar/"),
            [this](const RecordedRequest &request) {
                writes.append(request);
                return write;
            });
    }

    std::unique_ptr<CompanionCalendarState> makeState()
    {
        CompanionCalendarPrompts prompts;
        // These callbacks capture the fixture, so the state must not outlive it.
        prompts.pickRange = [this](QDate first, QDate initial, QDate last) -> QCoro::Task<std::optional<CompanionDateRange>> {
            // The call is recorded before the answer is given, so a test can wait for the size of
            // sheets to learn that the sheet is open.
            sheets.append({ first, initial, last });
            // With a completer set, the sheet stays open until the test completes it. Otherwise it
            // closes at once with range, and an unset range means that nothing was chosen.
            if (pendingSheet) {
                auto waiting = pendingSheet->future();
                co_return co_await std::move(waiting);
            }
            co_return range;
        };
        prompts.confirm = [this](QString title, QString text) -> QCoro::Task<bool> {
            // Title and text are joined into one string so that a single comparison covers both.
            confirmations.append(title + u'|' + text);
            co_return confirmAnswer;
        };
        prompts.showError = [this](QString message) -> QCoro::Task<void> {
            errors.append(message);
            co_return;
        };
        auto state = std::make_unique<CompanionCalendarState>(container, clock, std::move(prompts));
        // After this the entries have finished loading, so tests can read them straight away.
        settle(*state);
        return state;
    }
    void settle(CompanionCalendarState &state)
    {
        // Only the loading flag is watched. It goes up at once on a month change, but a test that
        // expects the same month to be read again counts the requests instead.
        testsupport::runUntil([&state] { return !state.state().entries.isLoading(); });
    }
    QList<RecordedRequest> monthReads() const
    {
        QList<RecordedRequest> reads;
        for (const RecordedRequest &request : net.server.requests()) {
            // The method and path filter keeps the writes out of the count.
            if (request.method == QLatin1String("GET") && request.path == kCalendarPath)
                reads.append(request);
        }
        return reads;
    }

    // The arguments of one pickRange call: first and last limit the choice, and initial is the day
    // the sheet opens on.
    struct SheetCall {
        QDate first;
        QDate initial;
        QDate last;
    };

    testsupport::FakeClock clock { *Instant::parseIso(QStringLiteral("2027-01-10T02:00:00Z")) };
    // Tests pick these entries by position, so their order matters: 0 covers whole days, 1 covers
    // part of a day and has version 5, and 2 is a booking.
    FakeResponse month = FakeResponse::envelope(Json { { "items",
        Json::array({ calendarStateEntry("a1", "available", "2027-01-11T00:00:00+08:00", "2027-01-14T00:00:00+08:00"),
            calendarStateEntry("a2", "available", "2027-01-12T09:00:00+08:00", "2027-01-12T18:00:00+08:00", 5),
            calendarStateEntry("b1", "booking", "2027-01-12T10:00:00+08:00", "2027-01-12T14:00:00+08:00") }) } });
    FakeResponse write = FakeResponse::envelope(Json::object());
    std::optional<CompanionDateRange> range;
    std::shared_ptr<Completer<std::optional<CompanionDateRange>>> pendingSheet;
    bool confirmAnswer = true;
    QList<SheetCall> sheets;
    QStringList confirmations;
    QStringList errors;
    QList<RecordedRequest> writes;
    // Placed below the fields its handlers use, so it is destroyed before them, and above the
    // container, which takes its client.
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("10006") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

TEST_F(CompanionCalendarStateTest, ItOpensOnTodaysBeijingMonthAndReadsItsWindow)
{
    // 2027-01-09T18:00Z is already the 10th in Beijing.
    clock.setNow(*Instant::parseIso(QStringLiteral("2027-01-09T18:00:00Z")));
    const auto state = makeState();
    EXPECT_EQ(state->state().selected, QDate(2027, 1, 10));
    EXPECT_EQ(state->state().month, QDate(2027, 1, 1));
    ASSERT_EQ(monthReads().size(), 1);
    // The window runs from Beijing midnight on the 1st to Beijing midnight on the 1st of the next
    // month, each written as 16:00 UTC of the day before.
    EXPECT_EQ(monthReads()[0].queryValue(QStringLiteral("from")), QStringLiteral("2026-12-31T16:00:00.000Z"));
    EXPECT_EQ(monthReads()[0].queryValue(QStringLiteral("to")), QStringLiteral("2027-01-31T16:00:00.000Z"));
    EXPECT_EQ(state->state().entries.value().items.size(), 3);
    EXPECT_FALSE(state->state().incomplete());

    // A neighbouring month's day is not selectable; a month change selects its first day.
    state->select(QDate(2027, 2, 1));
    EXPECT_EQ(state->state().selected, QDate(2027, 1, 10));
    state->select(QDate(2027, 1, 12));
    EXPECT_EQ(state->state().selected, QDate(2027, 1, 12));
    state->moveMonth(-1);
    EXPECT_EQ(state->state().month, QDate(2026, 12, 1));
    EXPECT_EQ(state->state().selected, QDate(2026, 12, 1));
    // Loading shows as soon as moveMonth() returns, so the old month's entries are not presented
    // as those of the new one.
    EXPECT_TRUE(state->state().entries.isLoading());
    settle(*state);
    EXPECT_EQ(monthReads().last().queryValue(QStringLiteral("from")), QStringLiteral("2026-11-30T16:00:00.000Z"));
}

TEST_F(CompanionCalendarStateTest, ADeclarationShowsTheMonthOfItsStart)
{
    const auto state = makeState();
    range = CompanionDateRange { QDate(2027, 3, 5), QDate(2027, 3, 7) };
    EXPECT_TRUE(testsupport::runTask(state->add()));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].first, QDate(2027, 1, 10));
    EXPECT_EQ(sheets[0].initial, QDate(2027, 1, 10));
    // The last day on offer is the same date one year after today.
    EXPECT_EQ(sheets[0].last, QDate(2028, 1, 10));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/provider/calendar/date-ranges"));
    // Compared byte for byte, so the order of the fields counts too. The dates go out as plain
    // calendar days without a time or zone.
    EXPECT_EQ(writes[0].body, QByteArrayLiteral(R"({"start_date":"2027-03-05","end_date":"2027-03-07"})"));
    EXPECT_FALSE(writes[0].header("Idempotency-Key").isEmpty());
    // The view moves from January to the month of the range's start and selects that start. The
    // read checked below is therefore for March.
    EXPECT_EQ(state->state().month, QDate(2027, 3, 1));
    EXPECT_EQ(state->state().selected, QDate(2027, 3, 5));
    EXPECT_FALSE(state->state().busy);
    settle(*state);
    EXPECT_EQ(monthReads().last().queryValue(QStringLiteral("from")), QStringLiteral("2027-02-28T16:00:00.000Z"));
}

TEST_F(CompanionCalendarStateTest, TheSheetOpensWithinTodayAndAYearAhead)
{
    const auto state = makeState();
    const struct {
        int months;
        // The sheet opens on the selected day, held between today and a year ahead. One month back
        // selects 1 December 2026, which is raised to 10 January 2027. Fourteen months on selects
        // 1 March 2028, which is lowered to 10 January 2028. Two months on selects 1 March 2027,
        // which already fits.
        QDate initial;
    } cases[] = { { -1, QDate(2027, 1, 10) }, { 14, QDate(2028, 1, 10) }, { 2, QDate(2027, 3, 1) } };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.months);
        state->moveMonth(item.months);
        (void)testsupport::runTask(state->add());
        ASSERT_FALSE(sheets.isEmpty());
        EXPECT_EQ(sheets.last().initial, item.initial);
        // Goes back to January so that each case counts its months from the same place.
        state->moveMonth(-item.months);
    }
    // No range chosen: nothing is sent.
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(CompanionCalendarStateTest, AnInvertedRangeIsRefusedHere)
{
    const auto state = makeState();
    range = CompanionDateRange { QDate(2027, 3, 7), QDate(2027, 3, 5) };
    // The order of the dates is checked after the sheet closes and before anything is sent, so the
    // user gets the dialog and the server sees no request.
    EXPECT_FALSE(testsupport::runTask(state->add()));
    EXPECT_EQ(errors, QStringList { QStringLiteral("结束日期不能早于开始日期") });
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(state->state().month, QDate(2027, 1, 1));
}

TEST_F(CompanionCalendarStateTest, ARefusedDeclarationShowsTheServersTextAndARetryKeepsItsKey)
{
    const auto state = makeState();
    range = CompanionDateRange { QDate(2027, 3, 5), QDate(2027, 3, 7) };
    // The HTTP status is 200, so the refusal shows only in the envelope's code, and its message is
    // what the dialog must repeat.
    write = FakeResponse::json(200, Json { { "code", 40001 }, { "message", "不能设置今天之前的日期" }, { "data", nullptr } });
    EXPECT_FALSE(testsupport::runTask(state->add()));
    EXPECT_EQ(errors, QStringList { QStringLiteral("不能设置今天之前的日期") });
    // The runner's error went into the dialog, not a banner.
    EXPECT_FALSE(container.read(companionCommandsProvider).hasError());
    EXPECT_EQ(state->state().month, QDate(2027, 1, 1));
    write = FakeResponse::envelope(Json::object());
    EXPECT_TRUE(testsupport::runTask(state->add()));
    ASSERT_EQ(writes.size(), 2);
    // Declaring the same range again after a failure reuses the first key, which lets a server
    // recognise both requests as one operation.
    EXPECT_EQ(writes[0].header("Idempotency-Key"), writes[1].header("Idempotency-Key"));
}

TEST_F(CompanionCalendarStateTest, ASecondPressWhileTheSheetIsOpenOpensNothing)
{
    const auto state = makeState();
    pendingSheet = std::make_shared<Completer<std::optional<CompanionDateRange>>>();
    auto first = state->add();
    testsupport::runUntil([this] { return sheets.size() == 1; });
    // The state is busy from the moment the sheet is open, not only while a request is running.
    // That is what turns the second press away before it reaches pickRange.
    EXPECT_TRUE(state->state().busy);
    EXPECT_FALSE(testsupport::runTask(state->add()));
    EXPECT_EQ(sheets.size(), 1);
    // Closing the sheet without a range ends the first call with false and must release the busy
    // flag, or no later press would work.
    pendingSheet->complete(std::nullopt);
    EXPECT_FALSE(testsupport::runTask(std::move(first)));
    EXPECT_FALSE(state->state().busy);
}

TEST_F(CompanionCalendarStateTest, AnAnswerAfterTheSessionChangedSendsNothing)
{
    const auto state = makeState();
    pendingSheet = std::make_shared<Completer<std::optional<CompanionDateRange>>>();
    auto adding = state->add();
    testsupport::runUntil([this] { return sheets.size() == 1; });
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a.other"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("10001") });
    // Lets the session change reach its listeners before the sheet is answered.
    testsupport::drainEvents();
    // The range itself is valid, so only the change of user during the wait can keep the write
    // from being sent.
    pendingSheet->complete(CompanionDateRange { QDate(2027, 3, 5), QDate(2027, 3, 7) });
    EXPECT_FALSE(testsupport::runTask(std::move(adding)));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_FALSE(state->state().busy);
}

TEST_F(CompanionCalendarStateTest, RemovalAsksFirstAndSendsTheVersionInTheBody)
{
    const auto state = makeState();
    // Copied before the first removal, so the later calls still have the entries as first read
    // even after the month has been reloaded.
    const QList<CompanionCalendarEntry> items = state->state().entries.value().items;
    confirmAnswer = false;
    EXPECT_FALSE(testsupport::runTask(state->remove(items[0])));
    EXPECT_TRUE(writes.isEmpty());
    ASSERT_EQ(confirmations.size(), 1);
    // The entry ends at 00:00 on the 14th, so the question names the 13th as its last day. Only
    // whole-day entries have their dates spelled out; the entry from 09:00 to 18:00 gets the
    // general wording below.
    EXPECT_EQ(confirmations[0],
        QStringLiteral("移除此日期范围？|将移除2027年1月11日 至 2027年1月13日（全天）的整段可接日期，已有预约不受影响。"
                       "全部可接时段移除后，恢复全天可接。"));
    confirmAnswer = true;
    EXPECT_TRUE(testsupport::runTask(state->remove(items[1])));
    ASSERT_EQ(confirmations.size(), 2);
    EXPECT_EQ(confirmations[1],
        QStringLiteral("移除此时段声明？|只会移除你设置的可接时段，已有预约不受影响。全部可接时段移除后，恢复全天可接。"));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].method, QStringLiteral("DELETE"));
    EXPECT_EQ(writes[0].path, QStringLiteral("/api/v1/companion/provider/calendar/a2"));
    // The 5 is a2's own version, not the default 3 of its neighbours, so it must come from the
    // entry being removed.
    EXPECT_EQ(writes[0].body, QByteArrayLiteral(R"({"expected_version":5})"));
    // Month and day stay; the month is read again.
    EXPECT_EQ(state->state().month, QDate(2027, 1, 1));
    testsupport::runUntil([this] { return monthReads().size() == 2; });
    // A reservation is never removed from here.
    EXPECT_FALSE(testsupport::runTask(state->remove(items[2])));
    EXPECT_EQ(writes.size(), 1);
}

TEST_F(CompanionCalendarStateTest, ARemovalRightAfterADeclarationGoesThrough)
{
    const auto state = makeState();
    const CompanionCalendarEntry declared = state->state().entries.value().items[0];
    // Start and end on the same day pass the order check, so a single day is a valid range.
    range = CompanionDateRange { QDate(2027, 1, 20), QDate(2027, 1, 20) };
    EXPECT_TRUE(testsupport::runTask(state->add()));
    // Called without settling first: the reload that follows a declaration must not hold up the
    // next command.
    EXPECT_TRUE(testsupport::runTask(state->remove(declared)));
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[1].method, QStringLiteral("DELETE"));
}

TEST_F(CompanionCalendarStateTest, AStaleRemovalShowsTheServersText)
{
    const auto state = makeState();
    write = FakeResponse::json(409, Json { { "code", 40904 }, { "message", "排期已更新，请刷新后重试" }, { "data", nullptr } });
    EXPECT_FALSE(testsupport::runTask(state->remove(state->state().entries.value().items[0])));
    EXPECT_EQ(errors, QStringList { QStringLiteral("排期已更新，请刷新后重试") });
    // The count is still that of the opening read: a refused removal returns without having read
    // the month again.
    EXPECT_EQ(monthReads().size(), 1);
}

TEST_F(CompanionCalendarStateTest, AMonthWithMoreEntriesThanDeliveredIsIncomplete)
{
    // The cursor alone marks the month as incomplete, even though no entry was delivered. The
    // default answer has no cursor and counts as complete.
    month = FakeResponse::envelope(Json { { "items", Json::array() }, { "next_cursor", "o20" } });
    const auto state = makeState();
    EXPECT_TRUE(state->state().incomplete());
}

} // namespace

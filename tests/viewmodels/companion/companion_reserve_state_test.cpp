/*
 * Drives the companion reservation page's state against a fake clock and a scripted server, and
 * checks when it asks for a price, when it drops one and what a press sends. The fixture answers
 * the reads, records the companion POSTs before answering them, and takes their answers from two
 * queues with a default once they run out. A test opens a state for a route, sets the inputs,
 * moves the clock past the quote delay and runs the loop until the expected state shows. States in
 * one test share a container and so one command runner, which is how one page's command holds up
 * another's.
 */
#include "viewmodels/companion/companion_reserve_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using namespace std::chrono_literals;

namespace {

// 2024-01-01 08:00 Beijing; the product may start from 09:00 Beijing (an hour's advance) to the end of February.
const QString kReserveProductPath = QStringLiteral("/api/v1/companion/products/p%2F1");
// 26 hours after the clock's start at 00:00Z on 1 January, so well past the product's 60 minutes'
// advance.
const Instant kReserveStart = *Instant::parseIso(QStringLiteral("2024-01-02T02:00:00Z"));

// The slash in the id makes the encoding visible: pages are opened with the raw "p/1", while the
// server knows the product under "p%2F1".
Json reserveProduct()
{
    return Json { { "id", "p/1" }, { "title", "迪士尼全天陪玩" }, { "location_name", "上海迪士尼乐园" }, { "version", 3 },
        { "duration_minutes", 600 }, { "price_minor", 68800 }, { "max_adults", 2 }, { "max_children", 1 },
        { "advance_minutes", 60 }, { "admission_verified_until", "2024-03-01T00:00:00Z" }, { "rules", "提前一天预约" } };
}

Json reserveQuote(const char *id, const char *expiresAt, qint64 payable = 65800)
{
    return Json { { "id", id }, { "total_minor", 68800 }, { "payable_minor", payable }, { "expires_at", expiresAt } };
}

// Serves both as the prior booking and as the answer to a write. The totals fit two adults at the
// product's price, 2 x 68800 = 137600, and version 4 is what a requote or revision must send back
// as "expected_version".
Json reserveBooking(const char *id, Json extra = Json::object())
{
    Json booking { { "id", id }, { "status", "MATCHING" }, { "version", 4 }, { "product_id", "p/1" },
        { "product_title", "迪士尼全天陪玩" }, { "start_at", "2024-01-03T02:00:00Z" }, { "adults", 2 }, { "children", 0 },
        { "contact_name", "林小雨" }, { "contact_phone", "13800000001" }, { "notes", "<b>中午休息</b>" },
        { "total_minor", 137600 }, { "payable_minor", 137600 }, { "duration_minutes", 600 }, { "max_adults", 2 },
        { "max_children", 1 } };
    // Entries of extra replace the default of the same key or add a new one: { "adults", 3 } turns
    // the 2 above into 3.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        booking[it.key()] = *it;
    return booking;
}

FakeResponse reserveFailure(qint64 code, const char *message)
{
    return FakeResponse::json(200, Json { { "code", code }, { "message", message }, { "data", nullptr } });
}

CompanionSelectableCoupon reserveCoupon(const char *id)
{
    return CompanionSelectableCoupon::fromJson(Json { { "id", id }, { "title", "立减30" }, { "status", "available" },
        { "discount_minor", 3000 }, { "expires_at", "2024-02-01T00:00:00Z" } });
}

// Member order matters: the container holds the client of net, so net is declared first and
// outlives it.
class CompanionReserveStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true }, { "sales_enabled", true } }));
        net.server.on(QStringLiteral("GET"), kReserveProductPath, FakeResponse::envelope(reserveProduct()));
        // The lambda reads prior at each request, so a test can change the answer between a failed
        // load and its retry. The booking id in the path makes no difference.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/"),
            [this](const RecordedRequest &) { return prior; });
        // One handler covers quotes, creations, requotes and revisions. The request is recorded
        // before the answer is chosen, so a write that is refused or fails still counts in sent().
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            if (sent.path.endsWith(QStringLiteral("/quotes"))) {
                // Runs before the answer is made, which lets a test change the inputs while a
                // quote is under way. The exchange empties the hook first, so later quotes are
                // answered undisturbed.
                if (duringQuote)
                    std::exchange(duringQuote, {})();
                return quotes.isEmpty() ? FakeResponse::envelope(reserveQuote("q-1", "2024-01-01T00:10:00Z")) : quotes.takeFirst();
            }
            return written.isEmpty() ? FakeResponse::envelope(reserveBooking("b/1")) : written.takeFirst();
        });
    }
    void TearDown() override { net.endRequests(); }

    // Returns once the product is there and the runner is idle. The prior booking is not part of
    // the condition, so the requote and revision tests wait for it themselves.
    std::unique_ptr<CompanionReserveState> open(CompanionReserveRoute route)
    {
        auto state = std::make_unique<CompanionReserveState>(container, std::move(route), clock);
        testsupport::runUntil([&] { return state->state().product().has_value() && !state->state().commandRunning; });
        return state;
    }
    std::unique_ptr<CompanionReserveState> openNew() { return open(CompanionReserveRoute::forProduct(QStringLiteral("p/1"), {})); }
    // The form filled and a quote held.
    void fillAndQuote(CompanionReserveState &state)
    {
        state.setStartAt(kReserveStart);
        state.setContactName(QStringLiteral("林小雨"));
        state.setContactPhone(QStringLiteral("13800000001"));
        state.setAgreed(true);
        // The debounce runs on the fake clock, so the quote goes out only once the clock is moved;
        // the loop below then delivers the answer.
        clock.advance(CompanionReserveState::kQuoteDelay);
        testsupport::runUntil([&] { return state.state().quote.has_value(); });
    }
    // Matches the end of the path, so "/api/v1/companion/bookings" finds creations alone: requotes
    // and revisions have an id and one more segment after it.
    [[nodiscard]] QList<RecordedRequest> sent(const QString &suffix) const
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : writes) {
            if (request.path.endsWith(suffix))
                found.append(request);
        }
        return found;
    }
    CompanionReserveOutcome press(CompanionReserveState &state) { return testsupport::runTask(state.press()); }
    [[nodiscard]] std::shared_ptr<CompanionCommands> commands() { return container.read(companionCommandsProvider.notifier()); }

    testsupport::FakeClock clock;
    QList<FakeResponse> quotes;
    QList<FakeResponse> written;
    FakeResponse prior = FakeResponse::envelope(reserveBooking("r/1&x"));
    std::function<void()> duringQuote;
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The mode and title come from the route; "booking_id" counts only without any "requote_booking_id".
TEST(CompanionReserveRouteTest, TheRouteGivesTheMode)
{
    const struct {
        const char *query;
        bool demand;
        CompanionReserveMode mode;
        const char *title;
        // An empty string is not the same as no value: "requote_booking_id=" with nothing after it
        // still makes a requote, while nullopt means the route holds no such id.
        std::optional<QString> requote;
    } cases[] = {
        { "", false, CompanionReserveMode::newBooking, "填写预约", std::nullopt },
        { "booking_id=b1", false, CompanionReserveMode::revision, "修改待匹配需求", std::nullopt },
        { "booking_id=b1&requote_booking_id=", false, CompanionReserveMode::requote, "重新核算预约", QString() },
        { "requote_booking_id=a%2Fb%26legacy_rule%3Dtrue", false, CompanionReserveMode::requote, "重新核算预约",
            QStringLiteral("a/b&legacy_rule=true") },
        { "legacy_rule=true&booking_id=b1", true, CompanionReserveMode::offer, "发布服务需求", std::nullopt },
        { "legacy_rule=true&requote_booking_id=r1", true, CompanionReserveMode::offerRequote, "重新发布需求", QStringLiteral("r1") },
    };
    // In the fourth row the value decodes to the single id "a/b&legacy_rule=true"; its encoded "&"
    // and "=" must not split off a second parameter.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.query);
        const QUrlQuery query(QString::fromLatin1(row.query));
        const CompanionReserveRoute route = row.demand ? CompanionReserveRoute::forDemand(query)
                                                       : CompanionReserveRoute::forProduct(QStringLiteral("p1"), query);
        CompanionReserveView view;
        view.mode = route.mode();
        EXPECT_EQ(view.mode, row.mode);
        EXPECT_EQ(view.title(), QString::fromUtf8(row.title));
        EXPECT_EQ(route.requoteBookingId, row.requote);
        // The third row drops its booking_id because the requote key is present, the fifth because
        // a demand route has no revision mode.
        EXPECT_EQ(route.bookingId.has_value(), row.mode == CompanionReserveMode::revision);
    }
}

// Inputs changed twice within the debounce send one quote, for the final inputs; choosing the same count again or
// rebuilding with the same inputs keeps the quote and sends nothing more. The pricing body keeps its key order.
TEST_F(CompanionReserveStateTest, TheQuoteWaitsForTheInputsToSettle)
{
    // Changes fall at 0, 200 and 400 ms, and at 600 ms nothing has been sent. One full delay more
    // is then enough for the wait that began with the last change.
    auto state = openNew();
    state->setStartAt(kReserveStart);
    clock.advance(200ms);
    state->setAdults(2);
    clock.advance(200ms);
    state->setChildren(1);
    clock.advance(200ms);
    EXPECT_TRUE(sent(QStringLiteral("/quotes")).isEmpty());
    clock.advance(CompanionReserveState::kQuoteDelay);
    testsupport::runUntil([&] { return state->state().quote.has_value(); });
    ASSERT_EQ(sent(QStringLiteral("/quotes")).size(), 1);
    EXPECT_EQ(JsonRead::dumpCompact(*sent(QStringLiteral("/quotes")).first().json),
        QStringLiteral(R"({"product_id":"p/1","start_at":"2024-01-02T02:00:00.000Z","adults":2,"children":1})"));
    EXPECT_EQ(state->state().buttonLabel(), QStringLiteral("确认费用并发布预约"));
    // None of these alters the price: the count and the start are the ones already quoted, and the
    // notes are not in the pricing body above.
    state->setAdults(2);
    state->setStartAt(kReserveStart);
    state->setNotes(QStringLiteral("备注"));
    clock.advance(1s);
    testsupport::runUntilSettled();
    EXPECT_EQ(sent(QStringLiteral("/quotes")).size(), 1);
    EXPECT_TRUE(state->state().quote.has_value());
}

// A quote is held only for the inputs it was asked for and only while it lasts: one answered after the coupon
// changed is dropped without offering a retry, one already expired offers "重新核算费用", and a held one goes at
// its expiry, after which the button asks again without the agreement.
TEST_F(CompanionReserveStateTest, LateAndExpiredQuotesAreNotHeld)
{
    auto state = openNew();
    duringQuote = [&] { state->setCoupon(reserveCoupon("c1")); };
    quotes = { FakeResponse::envelope(reserveQuote("q-late", "2024-01-01T00:10:00Z")),
        FakeResponse::envelope(reserveQuote("q-old", "2024-01-01T00:00:00Z")) };
    state->setStartAt(kReserveStart);
    clock.advance(CompanionReserveState::kQuoteDelay);
    // The request is recorded before its answer is handled, so the count alone would let the
    // checks run too early; the idle runner shows that the answer was dealt with.
    testsupport::runUntil([&] { return sent(QStringLiteral("/quotes")).size() == 1 && !state->state().commandRunning; });
    EXPECT_FALSE(state->state().quote);
    EXPECT_FALSE(state->state().quoteRetry);
    EXPECT_EQ(state->state().buttonLabel(), QStringLiteral("等待费用核算"));

    // The coupon set during the first quote began a new wait, so one more delay sends the second
    // request. Its answer expired at the clock's starting time and is stale on arrival.
    clock.advance(CompanionReserveState::kQuoteDelay);
    testsupport::runUntil([&] { return state->state().quoteRetry; });
    EXPECT_EQ(sent(QStringLiteral("/quotes")).last().json->value("coupon_id", std::string()), "c1");
    EXPECT_FALSE(state->state().quote);
    EXPECT_EQ(state->state().buttonLabel(), QStringLiteral("重新核算费用"));

    // With no quote held, the press asks for one instead of submitting. Both scripted answers are
    // used up, so the default "q-1" comes back, and the ten minutes below carry the clock past its
    // expiry at 00:10Z.
    press(*state);
    ASSERT_TRUE(state->state().quote);
    EXPECT_FALSE(state->state().agreed);
    clock.advance(10min);
    EXPECT_FALSE(state->state().quote);
    EXPECT_EQ(state->state().buttonAction(), CompanionReserveView::ButtonAction::quote);
}

// Submitting checks the quote and the window at the moment of the press: an expired quote or a start that left
// the window sends nothing.
TEST_F(CompanionReserveStateTest, ASubmissionWithAnExpiredQuoteOrAStaleStartSendsNothing)
{
    auto state = openNew();
    quotes = { FakeResponse::envelope(reserveQuote("q-1", "2024-01-01T00:10:00Z")),
        FakeResponse::envelope(reserveQuote("q-2", "2024-01-02T00:00:00Z")) };
    fillAndQuote(*state);
    // Set rather than advanced: in the test above an advance makes the quote go by itself at its
    // expiry, and here the press has to be what finds it.
    clock.setNow(clock.now() + 11min);
    const CompanionReserveOutcome expired = press(*state);
    EXPECT_EQ(expired.toast, CompanionReserveState::kQuoteExpired);
    EXPECT_FALSE(state->state().quote);
    EXPECT_TRUE(state->state().quoteRetry);

    press(*state);
    ASSERT_TRUE(state->state().quote);
    // The start is now the present moment, short of the 60 minutes' advance, and "q-2" ran out two
    // hours earlier. The press clears the start, so the page asks for a new one.
    clock.setNow(kReserveStart);
    EXPECT_FALSE(press(*state).bookingPath);
    EXPECT_FALSE(state->state().startAt);
    EXPECT_EQ(state->state().startNotice(), QStringLiteral("请选择出行日期与时间，费用将自动核算。"));
    EXPECT_TRUE(sent(QStringLiteral("/bookings")).isEmpty());
}

// A refused creation keeps the form open and a second press sends the same body under the same key; after a
// failure of unknown outcome the form is locked and only the kept body goes again, under the same key.
TEST_F(CompanionReserveStateTest, FailedCreationsResendTheSameIntent)
{
    auto state = openNew();
    fillAndQuote(*state);
    // One answer for each press. The refusal comes with a code under HTTP 200 and is definite; the
    // 503 leaves open whether the booking was made, so it is the one that locks the form.
    written = { reserveFailure(40950, "服务券不可用"), FakeResponse::json(503, Json::object()), FakeResponse::envelope(reserveBooking("b/1")) };
    EXPECT_FALSE(press(*state).bookingPath);
    EXPECT_FALSE(state->state().locked);
    commands()->dismissError();
    EXPECT_FALSE(press(*state).bookingPath);
    ASSERT_TRUE(state->state().locked);
    commands()->dismissError();

    // The lock keeps the old name, because a changed body under the old key would no longer be the
    // request the server may already have carried out.
    state->setContactName(QStringLiteral("另一个人"));
    state->setAdults(1);
    EXPECT_EQ(state->state().contactName, QStringLiteral("林小雨"));
    EXPECT_EQ(state->state().buttonAction(), CompanionReserveView::ButtonAction::resend);
    EXPECT_EQ(press(*state).bookingPath, QStringLiteral("/companion/bookings/b%2F1"));
    const QList<RecordedRequest> creates = sent(QStringLiteral("/api/v1/companion/bookings"));
    ASSERT_EQ(creates.size(), 3);
    // The shared key is what lets a server recognise a repeat; a new key after the 503 could book
    // twice.
    for (const RecordedRequest &request : creates) {
        EXPECT_EQ(request.header("Idempotency-Key"), creates.first().header("Idempotency-Key"));
        EXPECT_EQ(request.json, creates.first().json);
    }
    EXPECT_EQ(JsonRead::dumpCompact(*creates.first().json),
        QStringLiteral(R"({"quote_id":"q-1","contact_name":"林小雨","contact_phone":"13800000001","notes":""})"));
    EXPECT_FALSE(state->state().locked);
}

// Path ids go in as one encoded segment, while the command keys keep them raw; the catalog's requote link encodes
// its query value.
TEST_F(CompanionReserveStateTest, RequoteAndRevisionEncodeTheBookingId)
{
    // The query value decodes to "r/1&legacy_rule=true". It has to be encoded again for the link
    // and the request path, or its slash would add a path segment and its "&" would begin another
    // query item.
    auto requote = open(CompanionReserveRoute::forProduct(QStringLiteral("p/1"),
        QUrlQuery(QStringLiteral("requote_booking_id=r%2F1%26legacy_rule%3Dtrue"))));
    EXPECT_EQ(requote->otherServicePath(), QStringLiteral("/companion?requote_booking_id=r%2F1%26legacy_rule%3Dtrue"));
    testsupport::runUntil([&] { return requote->state().priorBooking.has_value(); });
    EXPECT_EQ(requote->state().contactPhone, QStringLiteral("13800000001"));
    requote->setStartAt(kReserveStart);
    requote->setAgreed(true);
    clock.advance(CompanionReserveState::kQuoteDelay);
    testsupport::runUntil([&] { return requote->state().quote.has_value(); });
    written = { FakeResponse::envelope(reserveBooking("n1")) };
    EXPECT_EQ(press(*requote).bookingPath, QStringLiteral("/companion/bookings/n1"));
    ASSERT_EQ(sent(QStringLiteral("/requote")).size(), 1);
    EXPECT_EQ(sent(QStringLiteral("/requote")).first().path, QStringLiteral("/api/v1/companion/bookings/r%2F1%26legacy_rule%3Dtrue/requote"));
    EXPECT_EQ(JsonRead::dumpCompact(*sent(QStringLiteral("/requote")).first().json), QStringLiteral(R"({"quote_id":"q-1","expected_version":4})"));

    auto revision = open(CompanionReserveRoute::forProduct(QStringLiteral("p/1"), QUrlQuery(QStringLiteral("booking_id=b%2F2"))));
    testsupport::runUntil([&] { return revision->state().priorBooking.has_value(); });
    revision->setAgreed(true);
    written = { FakeResponse::envelope(reserveBooking("b/2")) };
    // The requote page has already asked for a quote, so the later check compares with this count
    // and not with zero.
    const int quotesBefore = sent(QStringLiteral("/quotes")).size();
    EXPECT_EQ(revision->state().buttonLabel(), QStringLiteral("确认并更新需求"));
    EXPECT_EQ(press(*revision).bookingPath, QStringLiteral("/companion/bookings/b%2F2"));
    ASSERT_EQ(sent(QStringLiteral("/revise")).size(), 1);
    EXPECT_EQ(sent(QStringLiteral("/revise")).first().path, QStringLiteral("/api/v1/companion/bookings/b%2F2/revise"));
    // The test set only the agreement, so the start, the people and the notes here come from the
    // prior booking. The markup in the notes is sent back unchanged.
    EXPECT_EQ(JsonRead::dumpCompact(*sent(QStringLiteral("/revise")).first().json),
        QStringLiteral(R"({"expected_version":4,"start_at":"2024-01-03T02:00:00.000Z","adults":2,"children":0,"notes":"<b>中午休息</b>"})"));
    EXPECT_EQ(sent(QStringLiteral("/quotes")).size(), quotesBefore);
}

// A quote that fell due while another companion command ran is asked for once that command ended, and so is the
// prior booking of a page opened meanwhile.
TEST_F(CompanionReserveStateTest, AQuoteDueWhileTheRunnerIsBusyIsAskedForOnceItIsIdle)
{
    auto state = openNew();
    Completer<void> other;
    std::unique_ptr<CompanionReserveState> revision;
    bool ran = false;
    // The inputs are parameters because the closure is a temporary that dies with this statement
    // while the coroutine runs on. Parameters are copied into the coroutine's frame; captures
    // would die with the closure.
    fireAndForget([](std::shared_ptr<CompanionCommands> runner, Completer<void> other, bool *ran) -> QCoro::Task<void> {
        CompanionCommands::Action<void> action = [other](QString) { return other.future(); };
        *ran = co_await runner->run(QStringLiteral("other"), Json::object(), std::move(action));
    }(commands(), other, &ran));
    testsupport::runUntil([&] { return state->state().commandRunning; });
    // Built directly, since open() would wait for an idle runner and this one stays busy until
    // other completes.
    revision = std::make_unique<CompanionReserveState>(
        container, CompanionReserveRoute::forProduct(QStringLiteral("p/1"), QUrlQuery(QStringLiteral("booking_id=b1"))), clock);
    state->setStartAt(kReserveStart);
    clock.advance(CompanionReserveState::kQuoteDelay);
    testsupport::runUntilSettled();
    EXPECT_TRUE(sent(QStringLiteral("/quotes")).isEmpty());
    // The end of the command has to set off both waiting requests by itself: from here on the
    // clock stays put and no input changes.
    other.complete();
    testsupport::runUntil([&] { return state->state().quote.has_value(); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(sent(QStringLiteral("/quotes")).size(), 1);
    testsupport::runUntil([&] { return revision->state().priorBooking.has_value(); });
}

// A prior booking that failed to load keeps its failure for the body after the runner's error was dismissed, so
// "重新加载" stays on offer; the retry loads it.
TEST_F(CompanionReserveStateTest, AFailedLoadOfThePriorBookingStaysRetryable)
{
    prior = reserveFailure(40401, "订单不存在");
    auto state = std::make_unique<CompanionReserveState>(
        container, CompanionReserveRoute::forProduct(QStringLiteral("p/1"), QUrlQuery(QStringLiteral("booking_id=b1"))), clock);
    testsupport::runUntil([&] { return state->state().priorLoadFailure != nullptr; });
    // This clears the failure held by the shared runner. The page's own copy must survive it, or
    // nothing would show that the prior booking is still missing.
    state->dismissCommandError();
    testsupport::runUntil([&] { return !state->state().commandFailure; });
    EXPECT_TRUE(state->state().priorLoadFailure);
    EXPECT_FALSE(state->state().priorBooking);
    prior = FakeResponse::envelope(reserveBooking("b1"));
    state->reload();
    testsupport::runUntil([&] { return state->state().priorBooking.has_value(); });
    EXPECT_FALSE(state->state().priorLoadFailure);
}

// The people steppers' limits: a prior booking above the product's maximum shows the out-of-range message and
// asks for no quote.
TEST_F(CompanionReserveStateTest, PeopleAboveTheLimitBlockTheQuote)
{
    prior = FakeResponse::envelope(reserveBooking("r1", { { "adults", 3 } }));
    auto state = open(CompanionReserveRoute::forProduct(QStringLiteral("p/1"), QUrlQuery(QStringLiteral("requote_booking_id=r1"))));
    testsupport::runUntil([&] { return state->state().priorBooking.has_value(); });
    state->setStartAt(kReserveStart);
    clock.advance(1s);
    testsupport::runUntilSettled();
    EXPECT_TRUE(sent(QStringLiteral("/quotes")).isEmpty());
    // With 3 adults against a maximum of 2 there is no signature, so there is nothing to price.
    // The argument below picks the count: true for the adults, false for the children, whose 0 is
    // within the limit of 1.
    EXPECT_FALSE(state->pricingSignature());
    EXPECT_EQ(state->state().peopleError(true), QStringLiteral("请按当前服务人数上限重新选择成人数量"));
    EXPECT_FALSE(state->state().peopleError(false));
}

} // namespace

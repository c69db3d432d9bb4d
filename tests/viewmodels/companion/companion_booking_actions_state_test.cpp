/*
 * Drives the booking actions state against a fake HTTP server and scripted prompts, and checks
 * what a booking's action leads to: a prompt, a POST, a navigation or silence. A test builds a
 * booking from JSON, hands it to a state with a provider container, and runs one action by its
 * code. The prompts answer from preset fields and record what they were asked, while the fixture
 * records the POSTs and counts the reads of the booking. The booking and write responses are
 * fixture members that the server handlers look up per request, so a test can change them between
 * steps. Visibility, order and labels are checked without the fixture, through plain functions on
 * a booking.
 */
#include "viewmodels/companion/companion_booking_actions_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_catalogue.h"
#include "api/im/friend_summary.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "stores/companion/companion_read_providers.h"
#include "support/run_task.h"
#include "utils/action_guard.h"

#include <gtest/gtest.h>

#include <deque>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// Builds the JSON for both the fake server's answer and, through bookingOf, the copy given to the
// state, so the two agree unless a test changes one. The slash in the id and the space in the
// product id are deliberate test data: they must come out as b%2F1 and p%201 in paths.
Json actionsBooking(Json actions, Json extra = Json::object())
{
    Json booking { { "id", "b/1" }, { "status", "BOOKED" }, { "version", 3 }, { "allowed_actions", std::move(actions) },
        { "product_id", "p 1" }, { "start_at", "2030-05-01T01:00:00Z" }, { "duration_minutes", 120 } };
    // Runs after the defaults are set, so an extra key replaces the default of the same name: {
    // "version", 4 } turns version 3 into 4, and an "id" replaces b/1. An extra without entries
    // leaves the defaults as they are.
    for (const auto &[key, value] : extra.items())
        booking[key] = value;
    return booking;
}

CompanionBooking bookingOf(Json actions, Json extra = Json::object())
{
    return CompanionBooking::fromJson(actionsBooking(std::move(actions), std::move(extra)));
}

// Answers the collecting steps from a script, and records what the flow showed.
class ScriptedActionPrompts final : public CompanionBookingActionPrompts {
public:
    // Answers for askText, used up from the front. A nullopt entry stands for a dismissed prompt,
    // and so does an empty queue, so a flow that asks more often than scripted is treated as
    // dismissed rather than hanging.
    std::deque<std::optional<QString>> texts;
    // The optional answers from here on use nullopt for a dismissed step. A fresh instance
    // therefore dismisses the steps that return a value but accepts confirmations, because
    // confirmation starts as true.
    std::optional<Instant> time;
    std::optional<int> rating;
    bool confirmation = true;
    std::optional<QString> reason;
    std::optional<FriendSummary> delegate;
    std::function<void()> whilePicking;

    // Prompts in the order they were shown. chooseRating and selectDelegate add no entry, which is
    // why the review row expects just its text prompt here although a rating is also chosen.
    QStringList asked;
    QStringList pushed;
    QStringList notices;
    QList<std::pair<QString, CompanionCode>> codes;
    int pays = 0;

    QCoro::Task<std::optional<QString>> askText(CompanionActionText ask) override
    {
        // Encodes title, label and input kind in one string, so a row can check them together: the
        // start code prompt becomes "开始服务|现场用户确认码|numeric", while a plain text prompt has no third
        // part.
        asked.append(ask.title + u'|' + ask.label + (ask.numeric ? QStringLiteral("|numeric") : QString()));
        std::optional<QString> answer;
        if (!texts.empty()) {
            answer = texts.front();
            texts.pop_front();
        }
        co_return answer;
    }
    QCoro::Task<std::optional<Instant>> pickTime() override
    {
        asked.append(QStringLiteral("time"));
        co_return time;
    }
    QCoro::Task<std::optional<int>> chooseRating() override { co_return rating; }
    QCoro::Task<bool> confirm(CompanionActionConfirmation which) override
    {
        asked.append(which == CompanionActionConfirmation::WithdrawClaim ? QStringLiteral("withdraw")
                : which == CompanionActionConfirmation::Complete         ? QStringLiteral("complete")
                                                                         : QStringLiteral("complete-direct"));
        co_return confirmation;
    }
    QCoro::Task<std::optional<QString>> rescheduleReason(qint64 minutes) override
    {
        // Records the minutes the flow passes in, which shows that a direct demand offers its
        // current duration: the default booking gives "reschedule 120".
        asked.append(QStringLiteral("reschedule %1").arg(minutes));
        co_return reason;
    }
    QCoro::Task<std::optional<FriendSummary>> selectDelegate(CompanionBooking) override
    {
        if (whilePicking)
            whilePicking();
        co_return delegate;
    }
    void showCode(QString which, CompanionCode code) override { codes.append({ which, code }); }
    void notice(QString text) override { notices.append(text); }
    void pay() override { ++pays; }
    void push(QString path) override { pushed.append(path); }
};

class CompanionBookingActionsStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Returns the member as it is when the request arrives, so assigning to current changes
        // the next read without registering the handler again. The path is the encoded form; a
        // request with a bare slash in the id would not match it.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/b%2F1"),
            [this](const RecordedRequest &) { return current; });
        // Records a POST before answering it, so a write that gets an error response still counts
        // as sent. The prefix also covers delegate-grants, which does not lie under bookings.
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            return write;
        });
    }
    void TearDown() override { net.endRequests(); }

    // A running total that includes the first load. Tests compare it with a count taken just
    // before the step under test instead of expecting a fixed number.
    [[nodiscard]] int bookingReads() const
    {
        return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/b%2F1"));
    }
    // Keeps the booking read (as the detail page does) and waits for it.
    void watchBooking()
    {
        watching = container.listen(companionBookingProvider(QStringLiteral("b/1")), [](const auto &) {});
        // Waiting for the first value keeps the initial read out of later comparisons: a count
        // taken after this call grows only through a further read.
        testsupport::runUntil([&] { return container.read(companionBookingProvider(QStringLiteral("b/1"))).hasValue(); });
    }
    void perform(CompanionBookingActionsState &state, const char *action)
    {
        testsupport::runTask(state.perform(QString::fromLatin1(action), &prompts));
    }

    // Lists just "delegate", whichever action a table row puts in the booking it gives to the
    // state. Its version 3 matches the default of bookingOf, which the delegate test relies on
    // before it moves the server to 4.
    FakeResponse current = FakeResponse::envelope(actionsBooking(Json::array({ "delegate" })));
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> writes;
    ScriptedActionPrompts prompts;
    ProviderSubscription watching;
    testsupport::NetworkClientFixture net;
    // Must stay below net, because members are initialised in declaration order and the override
    // calls net.client().
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// Which actions show, in which order, and which one is primary.
TEST(CompanionBookingActionsVisibilityTest, TheServersListLessWhatTheScreenShowsElsewhere)
{
    // A dispute record in the list hides both cancel and dispute, whereas the has_open_dispute
    // flag alone hides just cancel. The two rows using them keep these sources apart.
    const Json openDispute = Json { { "disputes", Json::array({ Json { { "id", "d1" }, { "status", "review_pending" } } }) } };
    const struct {
        const char *what;
        CompanionBooking booking;
        QStringList visible;
        std::optional<QString> primary;
    } cases[] = {
        { "candidate", bookingOf({ "reject", "accept" }), { "accept", "reject" }, "accept" },
        { "unknown codes are no buttons", bookingOf({ "messages", "view_changes", "replacements" }), {}, std::nullopt },
        { "an open dispute hides cancel and dispute", bookingOf({ "cancel", "dispute" }, openDispute), {}, std::nullopt },
        { "the service's dispute flag hides cancel", bookingOf({ "cancel", "dispute" }, { { "has_open_dispute", true } }),
            { "dispute" }, std::nullopt },
        { "a direct demand in service changes and cancels elsewhere",
            bookingOf({ "change", "cancel" }, { { "status", "IN_SERVICE" }, { "source_kind", "direct_demand_v1" } }), {},
            std::nullopt },
        { "a scheduled booking in service may change", bookingOf({ "change" }, { { "status", "IN_SERVICE" } }), { "change" },
            std::nullopt },
        { "reviewed", bookingOf({ "review" }, { { "review", Json { { "id", "rv1" }, { "rating", 5 } } } }), {}, std::nullopt },
        { "the lowest rank leads", bookingOf({ "review", "confirm_complete", "dispute", "pay", "requote" }),
            { "requote", "pay", "confirm_complete", "dispute", "review" }, "requote" },
        { "no rank among them", bookingOf({ "cancel", "delegate" }), { "delegate", "cancel" }, std::nullopt },
        { "another workflow keeps none", bookingOf({ "pay" }, { { "workflow", "legacy_v0" } }), {}, std::nullopt },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // The primary action is picked from the filtered list, so a hidden action cannot become
        // primary. The order is fixed and not the server's: "cancel", "delegate" comes out as
        // delegate, cancel. Being first is not enough to be primary, since that same row expects
        // none.
        const QStringList visible = companionVisibleBookingActions(row.booking);
        EXPECT_EQ(visible, row.visible);
        EXPECT_EQ(companionPrimaryBookingAction(visible), row.primary);
    }
    EXPECT_EQ(companionBookingActionLabel(QStringLiteral("change"), bookingOf({}, { { "source_kind", "direct_demand_v1" } })),
        QStringLiteral("申请改期"));
    EXPECT_EQ(companionBookingActionLabel(QStringLiteral("change"), bookingOf({})), QStringLiteral("申请改期或加时"));
}

// Every generic action: what it asks, the one POST it sends (path id as one segment, body keys in order), and the
// booking read again afterwards.
TEST_F(CompanionBookingActionsStateTest, EachActionAsksSendsItsBodyAndReadsAgain)
{
    // Differs from the booking's own start of 2030-05-01T01:00:00Z, so the body shows whether a
    // change used the picked time or kept the old one.
    const Instant picked = *Instant::parseIso(QStringLiteral("2030-06-01T02:00:00Z"));
    const struct {
        const char *what;
        const char *action;
        Json extra;
        std::deque<std::optional<QString>> texts;
        QString subPath;
        // The three change rows take different routes. A booked one asks for time, duration and
        // reason, and sends the text "180" as the number 180. One in service skips the time and
        // keeps its start, so "240" is the new total and not the added minutes. A direct demand
        // asks for the time and then calls rescheduleReason, sending its existing 120 minutes.
        Json body;
        QStringList asked;
    } cases[] = {
        { "accept", "accept", {}, {}, "candidate-decisions", { { "expected_version", 3 }, { "decision", "accept" } }, {} },
        { "reject", "reject", {}, {}, "candidate-decisions", { { "expected_version", 3 }, { "decision", "reject" } }, {} },
        { "zero payment", "confirm_zero_payment", {}, {}, "confirm-zero-payment", { { "expected_version", 3 } }, {} },
        { "withdraw", "withdraw_claim", {}, {}, "withdraw-claim", { { "expected_version", 3 } }, { "withdraw" } },
        { "cancel", "cancel", {}, { "行程有变" }, "cancel", { { "expected_version", 3 }, { "reason", "行程有变" } },
            { "取消原因|请填写说明" } },
        { "dispute", "dispute", {}, { "少了一小时" }, "disputes", { { "expected_version", 3 }, { "reason", "少了一小时" } },
            { "售后说明|请填写说明" } },
        { "start", "start", {}, { "123456" }, "fulfillment-events",
            { { "expected_version", 3 }, { "action", "start" }, { "code", "123456" } }, { "开始服务|现场用户确认码|numeric" } },
        { "end", "end", {}, { "654321" }, "fulfillment-events",
            { { "expected_version", 3 }, { "action", "end" }, { "code", "654321" } }, { "结束服务|现场用户确认码|numeric" } },
        { "complete", "confirm_complete", {}, {}, "fulfillment-events",
            { { "expected_version", 3 }, { "action", "confirm_complete" } }, { "complete" } },
        { "complete a direct demand", "confirm_complete", { { "source_kind", "direct_demand_v1" } }, {}, "fulfillment-events",
            { { "expected_version", 3 }, { "action", "confirm_complete" } }, { "complete-direct" } },
        { "review", "review", {}, { "讲解细致" }, "reviews",
            { { "expected_version", 3 }, { "rating", 4 }, { "content", "讲解细致" } }, { "评价内容|请填写说明" } },
        { "reschedule", "change", {}, { "180", "家里有事" }, "changes",
            { { "expected_version", 3 }, { "start_at", picked.toIsoUtc().toStdString() }, { "duration_minutes", 180 },
                { "reason", "家里有事" } },
            { "time", "申请服务时长|变更后的总时长（分钟）|numeric", "变更原因|请填写说明" } },
        { "extra time keeps the start", "change", { { "status", "IN_SERVICE" } }, { "240", "想多玩一会" }, "changes",
            { { "expected_version", 3 }, { "start_at", Instant::parseIso(QStringLiteral("2030-05-01T01:00:00Z"))->toIsoUtc().toStdString() },
                { "duration_minutes", 240 }, { "reason", "想多玩一会" } },
            { "申请加时|变更后的总时长（分钟）|numeric", "变更原因|请填写说明" } },
        { "a direct demand keeps its duration", "change", { { "source_kind", "direct_demand_v1" } }, {}, "changes",
            { { "expected_version", 3 }, { "start_at", picked.toIsoUtc().toStdString() }, { "duration_minutes", 120 },
                { "reason", "改到周末" } },
            { "time", "reschedule 120" } },
        { "claim", "claim", {}, {}, "claim", { { "expected_version", 3 } }, {} },
    };
    watchBooking();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        writes.clear();
        // Starting afresh drops the answers and records of the previous row. The check after the
        // loop thus sees the pushes of the last row alone, so the claim row has to stay last in
        // the table.
        prompts = ScriptedActionPrompts {};
        prompts.texts = row.texts;
        // Time, rating and reason are filled in for every row, including rows that do not need
        // them. A step missing from asked was therefore skipped by the flow and not cut short by a
        // missing answer.
        prompts.time = picked;
        prompts.rating = 4;
        prompts.reason = QStringLiteral("改到周末");
        CompanionBookingActionsState state(container, bookingOf(Json::array({ row.action }), row.extra));
        // Taken before the action runs, since the new read may start before perform returns or
        // some time after it. The wait at the end of the row accepts both.
        const int reads = bookingReads();
        perform(state, row.action);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/bookings/b%2F1/") + row.subPath);
        EXPECT_EQ(*writes.at(0).json, row.body);
        EXPECT_FALSE(writes.at(0).header("Idempotency-Key").isEmpty());
        EXPECT_EQ(prompts.asked, row.asked);
        testsupport::runUntil([&] { return bookingReads() > reads; });
    }
    // A claim that went through opens the booking's page, even from that page.
    EXPECT_EQ(prompts.pushed, QStringList { QStringLiteral("/companion/bookings/b%2F1") });
}

// A dismissed step, a refused confirmation or a duration that is no whole number of at least 1 ends the flow
// silently: nothing is sent, nothing read again.
TEST_F(CompanionBookingActionsStateTest, ADismissedStepSendsNothing)
{
    // Each row leaves one obstacle and scripts the other answers. The review row has its text but
    // no stars, and the "0" and "1.5" rows still have a reason queued, so a flow that let the
    // duration through would go on to send a POST and fail the test.
    const struct {
        const char *what;
        const char *action;
        std::deque<std::optional<QString>> texts;
        bool confirmation;
        std::optional<int> rating;
    } cases[] = {
        { "start without a code", "start", { std::nullopt }, true, 5 },
        { "cancel without a reason", "cancel", { std::nullopt }, true, 5 },
        { "withdraw declined", "withdraw_claim", {}, false, 5 },
        { "review without stars", "review", { QStringLiteral("好") }, true, std::nullopt },
        { "zero minutes", "change", { QStringLiteral("0"), QStringLiteral("原因") }, true, 5 },
        { "a duration with a fraction", "change", { QStringLiteral("1.5"), QStringLiteral("原因") }, true, 5 },
    };
    watchBooking();
    const int reads = bookingReads();
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        prompts = ScriptedActionPrompts {};
        prompts.texts = row.texts;
        prompts.confirmation = row.confirmation;
        prompts.rating = row.rating;
        // The epoch is a real answer to the time picker. With nullopt the two change rows would
        // end at that step and not reach the duration check.
        prompts.time = Instant::fromMillis(0);
        CompanionBookingActionsState state(container, bookingOf(Json::array({ row.action })));
        perform(state, row.action);
    }
    // Lets queued work run first, so that a request started late would show up in the counts
    // below. Since writes is not cleared between rows, the check covers the whole table.
    testsupport::drainEvents();
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(bookingReads(), reads);
}

// A cancel whose outcome is unknown is sent again under the same key with the same reason and version; a new
// reason is a new intent with a new key.
TEST_F(CompanionBookingActionsStateTest, ARetryOfAnUnknownOutcomeReusesItsKey)
{
    write = FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务繁忙" } });
    CompanionBookingActionsState state(container, bookingOf(Json::array({ "cancel" })));
    for (const char *reason : { "行程有变", "行程有变", "另有安排" }) {
        // Queued anew for each send, because askText removes the answer it gives; without this the
        // second cancel would look dismissed.
        prompts.texts = { QString::fromUtf8(reason) };
        perform(state, "cancel");
    }
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes.at(1).header("Idempotency-Key"), writes.at(0).header("Idempotency-Key"));
    EXPECT_NE(writes.at(2).header("Idempotency-Key"), writes.at(0).header("Idempotency-Key"));
    // The failure of the last send is still held by the commands store after perform has returned.
    EXPECT_TRUE(container.read(companionCommandsProvider).hasError());
}

// Requote and revise only navigate; the booking id is one percent-encoded query value, so an id holding
// "&legacy_rule=true" cannot switch the opened page's mode.
TEST_F(CompanionBookingActionsStateTest, RequoteAndReviseNavigateWithTheIdEncoded)
{
    const Json tricky { { "id", "x&legacy_rule=true" } };
    // Sets the tricky id last, so it wins over an id given by a row.
    auto with = [&](Json extra) {
        for (const auto &[key, value] : tricky.items())
            extra[key] = value;
        return extra;
    };
    // For a requote the pricing mode is looked at first: buyer_offer_v1 leads to the demand page,
    // anything else here to the product page. On the demand page a source other than
    // direct_demand_v1 adds a real legacy_rule=true. The id's own text stays inside its value as
    // x%26legacy_rule%3Dtrue, so the first two rows differ by that parameter alone. Revise chooses
    // by source kind.
    const struct {
        const char *what;
        const char *action;
        Json extra;
        QString path;
    } cases[] = {
        { "buyer offer of a free-form demand", "requote", with({ { "pricing_mode", "buyer_offer_v1" }, { "source_kind", "direct_demand_v1" } }),
            "/companion/demands/new?requote_booking_id=x%26legacy_rule%3Dtrue" },
        { "buyer offer of another source", "requote", with({ { "pricing_mode", "buyer_offer_v1" } }),
            "/companion/demands/new?requote_booking_id=x%26legacy_rule%3Dtrue&legacy_rule=true" },
        { "fixed price", "requote", with({}), "/companion/products/p%201/reserve?requote_booking_id=x%26legacy_rule%3Dtrue" },
        { "revise a direct demand", "revise", with({ { "source_kind", "direct_demand_v1" } }),
            "/companion/demands/new?booking_id=x%26legacy_rule%3Dtrue" },
        { "revise a product booking", "revise", with({}), "/companion/products/p%201/reserve?booking_id=x%26legacy_rule%3Dtrue" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        prompts.pushed.clear();
        CompanionBookingActionsState state(container, bookingOf(Json::array({ row.action }), row.extra));
        perform(state, row.action);
        EXPECT_EQ(prompts.pushed, QStringList { row.path });
    }
    // Paying is handed to the prompts and sends no request itself. The check on writes below also
    // covers the navigation rows above.
    CompanionBookingActionsState payable(container, bookingOf(Json::array({ "pay" })));
    perform(payable, "pay");
    EXPECT_EQ(prompts.pays, 1);
    EXPECT_TRUE(writes.isEmpty());
}

// The invitation goes out only for the booking as it was shown; a booking that changed meanwhile says so and
// sends nothing.
TEST_F(CompanionBookingActionsStateTest, TheDelegateIsInvitedOnlyForTheBookingAsShown)
{
    FriendSummary friendSummary;
    friendSummary.userId = 10002;
    prompts.delegate = friendSummary;
    watchBooking();
    CompanionBookingActionsState state(container, bookingOf(Json::array({ "delegate" })));
    perform(state, "delegate");
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/bookings/b%2F1/delegate-grants"));
    // The friend's numeric user id travels as a JSON string, "10002", while the version stays a
    // number.
    EXPECT_EQ(*writes.at(0).json, (Json { { "expected_version", 3 }, { "target_user_id", "10002" } }));

    // Only the version differs from the booking the state holds, 4 against 3, so that alone must
    // stop the second invitation. The chosen friend is still set, which rules out a dismissed
    // picker as the cause.
    current = FakeResponse::envelope(actionsBooking(Json::array({ "delegate" }), { { "version", 4 } }));
    container.invalidate(companionBookingProvider(QStringLiteral("b/1")));
    testsupport::runUntil([&] {
        const auto read = container.read(companionBookingProvider(QStringLiteral("b/1")));
        // Checks isLoading as well as the version because a reloading value can still carry its
        // previous record; going on too early would test against version 3.
        return read.hasValue() && !read.isLoading() && read.value().version == 4;
    });
    writes.clear();
    perform(state, "delegate");
    EXPECT_TRUE(writes.isEmpty());
    // The prompts are not reset between the two invitations, so a list of exactly one notice also
    // shows that the first invitation raised none.
    EXPECT_EQ(prompts.notices, QStringList { QStringLiteral("预约状态已变化，请刷新后重试") });
}

// Revoking names the grant as one path segment with the grant's version; a code request shows the code it got.
TEST_F(CompanionBookingActionsStateTest, RevokeAndCodesUseTheirOwnPathsAndBodies)
{
    // The grant's version 2 differs from the booking's 3 on purpose, so a body built with the
    // wrong one would be caught.
    CompanionBookingActionsState revoking(container,
        bookingOf(Json::array({ "revoke_delegate" }), { { "delegate_grant_id", "g/7" }, { "delegate_grant_version", 2 } }));
    perform(revoking, "revoke_delegate");
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/delegate-grants/g%2F7/revoke"));
    EXPECT_EQ(*writes.at(0).json, (Json { { "expected_version", 2 } }));

    write = FakeResponse::envelope(Json { { "code", "246810" }, { "expires_at", "2030-05-01T01:30:00Z" } });
    CompanionBookingActionsState codes(container, bookingOf(Json::array({ "start_code" })));
    perform(codes, "start_code");
    // The revoke is still in the list, so the code request is at index 1. The action start_code is
    // sent as "start", and the prompts get the same short name.
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(1).path, QStringLiteral("/api/v1/companion/bookings/b%2F1/confirmation-code"));
    EXPECT_EQ(*writes.at(1).json, (Json { { "expected_version", 3 }, { "action", "start" } }));
    ASSERT_EQ(prompts.codes.size(), 1);
    EXPECT_EQ(prompts.codes.at(0).first, QStringLiteral("start"));
    EXPECT_EQ(prompts.codes.at(0).second.code, QStringLiteral("246810"));

    // The HTTP status is 200 but the body carries a failure code and null data. That must count as
    // a failure, so no second code is shown and the list stays at one.
    write = FakeResponse::json(200, Json { { "code", 40995 }, { "message", "当前预约状态不能执行此操作" }, { "data", nullptr } });
    perform(codes, "start_code");
    EXPECT_EQ(prompts.codes.size(), 1);
}

// Busy while any companion command runs, and for a direct demand also while its booking reloads; a guard keeps
// a second tap from starting the same flow.
TEST_F(CompanionBookingActionsStateTest, BusyFollowsTheRunnerAndADirectDemandsReload)
{
    CompanionBookingActionsState scheduled(container, bookingOf(Json::array({ "cancel" })));
    EXPECT_FALSE(scheduled.state().busy);
    // The delay keeps the POST open long enough for the busy state to be seen between start and
    // finish.
    write = FakeResponse::envelope(Json::object()).withDelay(200);
    prompts.texts = { QStringLiteral("行程有变") };
    // A QCoro task starts running when it is called, not when it is awaited. Keeping it in a
    // variable lets the test watch busy while the command is underway and wait for its end
    // afterwards.
    auto running = scheduled.perform(QStringLiteral("cancel"), &prompts);
    testsupport::runUntil([&] { return scheduled.state().busy; });
    testsupport::runTask(std::move(running));
    EXPECT_FALSE(scheduled.state().busy);

    // Slows the booking read, so a direct demand's loading phase can be seen right after the state
    // is created and then be seen to end.
    current.delayMs = 200;
    CompanionBookingActionsState direct(container, bookingOf(Json::array({ "cancel" }), { { "source_kind", "direct_demand_v1" } }));
    EXPECT_TRUE(direct.state().busy);
    testsupport::runUntil([&] { return !direct.state().busy; });

    ActionGuard guard;
    writes.clear();
    // Two answers are queued so that the second cancel could get its reason. With one answer it
    // would end as dismissed, and a single write would prove nothing about the guard.
    prompts.texts = { QStringLiteral("一"), QStringLiteral("二") };
    auto first = scheduled.perform(QStringLiteral("cancel"), &prompts, &guard);
    // Started while the first call is still waiting on its delayed POST, with the same guard
    // object; a separate guard for each call would not link the two.
    auto second = scheduled.perform(QStringLiteral("cancel"), &prompts, &guard);
    testsupport::runTask(std::move(second));
    testsupport::runTask(std::move(first));
    EXPECT_EQ(writes.size(), 1);
}

} // namespace

/*
 * Covers both ends of a staff claim: taking an open request through CompanionRequestState, and
 * following or withdrawing the claim through CompanionClaimProgressState. Both states send their
 * commands through the one runner behind companionCommandsProvider, which is why a running command
 * disables the claim button and why a failure left in the runner would show up elsewhere. The
 * fixture answers reads from request and booking, records each POST in writes and answers it with
 * write, so a test sets the answer, runs the task and then inspects what was sent. Two tests need
 * no server and check the view types on plain values.
 */
#include "viewmodels/companion/companion_claim_progress_state.h"
#include "viewmodels/companion/companion_request_state.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_commands.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_providers.h"
#include "api/companion/companion_repository.h"
#include "api/companion/companion_repository_providers.h"
#include "support/run_task.h"
#include "support/uuid_v4.h"

#include <gtest/gtest.h>

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

namespace {

// The id holds a slash on purpose: it has to appear as r%2F1 in the paths, since an unescaped one
// would split into two segments and miss the registered routes.
Json claimBooking(const char *status, Json actions, qint64 version = 3)
{
    return Json { { "id", "r/1" }, { "status", status }, { "version", version }, { "allowed_actions", std::move(actions) },
        { "product_title", "外滩半日漫步" }, { "provider_income_minor", 48000 }, { "children", 1 } };
}

// A refusal by the service arrives as HTTP 200 with a non-zero code and null data, so it must be
// recognised by the code in the body and not by the HTTP status.
FakeResponse businessFailure(qint64 code, const char *message)
{
    return FakeResponse::json(200, Json { { "code", code }, { "message", message }, { "data", nullptr } });
}

class CompanionClaimStateTest : public testing::Test {
protected:
    void SetUp() override
    {
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
            FakeResponse::envelope({ { "enabled", true }, { "history_enabled", true } }));
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/open-requests/r%2F1"),
            [this](const RecordedRequest &) { return request; });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/companion/bookings/r%2F1"),
            [this](const RecordedRequest &) { return booking; });
        // Single bookings are read from the v2 path above, so this prefix serves the lists, and an
        // empty page is enough because the tests count the reads and ignore the rows.
        net.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/bookings"),
            [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "items", Json::array() } }); });
        // One handler takes claims, withdrawals and any other companion command. The request is
        // recorded before the answer is returned, so writes.size() tells that a command has
        // arrived even while its delayed answer is pending.
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/companion/"), [this](const RecordedRequest &sent) {
            writes.append(sent);
            return write;
        });
    }
    void TearDown() override { net.endRequests(); }

    // Takes the accessor as a parameter because the two states name their loading value
    // differently; the overloads below supply request or booking. Like isLoading() itself it does
    // not tell success from failure.
    template<class State> void settle(State &state, auto read)
    {
        testsupport::runUntil([&] { return !read(state.state()).isLoading(); });
    }
    void settle(CompanionRequestState &state)
    {
        settle(state, [](const CompanionRequestView &view) { return view.request; });
    }
    void settle(CompanionClaimProgressState &state)
    {
        settle(state, [](const CompanionClaimProgressView &view) { return view.booking; });
    }
    // The same runner the states use, which lets a test start a foreign command or look for a
    // failure that was left behind.
    [[nodiscard]] std::shared_ptr<CompanionCommands> commands() { return container.read(companionCommandsProvider.notifier()); }
    [[nodiscard]] int reads(const QString &path) const { return net.server.requestCount(QStringLiteral("GET"), path); }

    // The request has version 3 and the booking version 4, so the expected_version of a write
    // shows which of the two records it was taken from.
    FakeResponse request = FakeResponse::envelope(claimBooking("MATCHING", Json::array({ "claim" })));
    FakeResponse booking = FakeResponse::envelope(claimBooking("CANDIDATE_HELD", Json::array({ "withdraw_claim" }), 4));
    FakeResponse write = FakeResponse::envelope(Json::object());
    QList<RecordedRequest> writes;
    testsupport::NetworkClientFixture net;
    // Takes net.client() in its initializer and so must follow net in the declaration order.
    ProviderContainer container {
        { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
              QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("6") }),
            networkClientProvider.overrideWithValue(net.client()) }
    };
};

// The claim button: its label follows the last request known, and it is enabled only for a request that allows
// the claim, read without failure and not reloading, while no companion command runs.
TEST(CompanionRequestViewTest, TheButtonFollowsTheRequestTheReadAndTheRunner)
{
    const CompanionBooking claimable = CompanionBooking::fromJson(claimBooking("MATCHING", Json::array({ "claim" })));
    const CompanionBooking taken = CompanionBooking::fromJson(claimBooking("MATCHING", Json::array()));
    // An error with no earlier value; the row for a failed reload derives from it with
    // copyWithPrevious(), which keeps the claimable request next to the error.
    const auto failed = AsyncValue<CompanionBooking>::error(std::make_exception_ptr(std::runtime_error("x")));
    // Label and enabled state are separate columns because they part ways: a reload or a failed
    // reload of a claimable request keeps the kClaim label through the previous value, yet the
    // button is disabled.
    const struct {
        const char *what;
        AsyncValue<CompanionBooking> request;
        bool running;
        // A reference to one of the view's label constants, so it names the constant and makes no
        // copy.
        const QString &label;
        bool enabled;
    } cases[] = {
        { "claimable", AsyncValue<CompanionBooking>::data(claimable), false, CompanionRequestView::kClaim, true },
        { "without the claim action", AsyncValue<CompanionBooking>::data(taken), false, CompanionRequestView::kUnavailable, false },
        { "first read", AsyncValue<CompanionBooking>::loading(), false, CompanionRequestView::kUnavailable, false },
        { "reloading a claimable one", AsyncValue<CompanionBooking>::loading(AsyncValue<CompanionBooking>::data(claimable)),
            false, CompanionRequestView::kClaim, false },
        { "failed read", failed, false, CompanionRequestView::kUnavailable, false },
        { "failed reload of a claimable one", failed.copyWithPrevious(AsyncValue<CompanionBooking>::data(claimable)), false,
            CompanionRequestView::kClaim, false },
        { "a command runs", AsyncValue<CompanionBooking>::data(claimable), true, CompanionRequestView::kClaim, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // The view needs nothing but the request value and the running flag, so each combination
        // can be built directly, including those that are hard to time against a server.
        const CompanionRequestView view { row.request, row.running };
        EXPECT_EQ(view.buttonLabel(), row.label);
        EXPECT_EQ(view.buttonEnabled(), row.enabled);
    }
}

// A refresh reads the request again; while it does, the page keeps the request it knows but cannot claim it.
TEST_F(CompanionClaimStateTest, ARefreshKeepsTheLabelAndDisablesTheClaim)
{
    CompanionRequestState state(container, QStringLiteral("r/1"));
    settle(state);
    ASSERT_TRUE(state.state().buttonEnabled());
    // The delay holds the second read open long enough for the checks below to run while the
    // request is still reloading.
    request.delayMs = 150;
    state.refresh();
    ASSERT_TRUE(state.state().request.isLoading());
    EXPECT_EQ(state.state().buttonLabel(), CompanionRequestView::kClaim);
    EXPECT_FALSE(state.state().buttonEnabled());
    // claim() applies the button's condition itself: called during the reload it ends without a
    // claim, and the empty writes show that no POST went out.
    EXPECT_FALSE(testsupport::runTask(state.claim()).claimed);
    EXPECT_TRUE(writes.isEmpty());
    settle(state);
    EXPECT_TRUE(state.state().buttonEnabled());
    // One read on opening and one for the refresh; the blocked claim added none.
    EXPECT_EQ(reads(QStringLiteral("/api/v1/companion/open-requests/r%2F1")), 2);
}

// A claim posts the request's version under the key "claim-<id>" with the id as one path segment, then the request
// and the booking lists are read again.
TEST_F(CompanionClaimStateTest, AClaimSendsTheVersionAndReadsAgain)
{
    CompanionRequestState state(container, QStringLiteral("r/1"));
    settle(state);
    // Taken after the first load, so that the wait at the end is met only by a read that follows
    // the claim.
    const int before = reads(QStringLiteral("/api/v1/companion/open-requests/r%2F1"));
    const CompanionClaimOutcome outcome = testsupport::runTask(state.claim());
    EXPECT_TRUE(outcome.claimed);
    EXPECT_FALSE(outcome.refusal);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/bookings/r%2F1/claim"));
    // The 3 is the default version of claimBooking(), carried from the request that was read into
    // the body of the claim.
    EXPECT_EQ(*writes.at(0).json, (Json { { "expected_version", 3 } }));
    // The header holds a random UUID and not the "claim-r/1" text, which is the runner's own name
    // for the intent.
    EXPECT_TRUE(testsupport::isUuidV4(QString::fromLatin1(writes.at(0).header("Idempotency-Key"))));
    testsupport::runUntil([&] { return reads(QStringLiteral("/api/v1/companion/open-requests/r%2F1")) > before; });
}

// A refused claim gives the dialog's text and leaves no failure in the runner; a claim whose outcome is unknown is
// sent again under the same key.
TEST_F(CompanionClaimStateTest, RefusalsGiveTheDialogTextAndRetriesKeepTheKey)
{
    // An empty text means that the row asks just for some refusal: the server failure must produce
    // a message, but its wording is not fixed here. The channel row expects the app's own text in
    // place of the server's, while the second row passes the server's message through.
    const struct {
        const char *what;
        FakeResponse answer;
        QString text;
    } cases[] = {
        { "channel down", businessFailure(50304, "渠道维护中"), QString::fromUtf16(kCompanionChannelUnavailable) },
        { "taken meanwhile", businessFailure(40991, "该需求已被接取"), QStringLiteral("该需求已被接取") },
        { "server failure", FakeResponse::json(503, Json { { "code", 50300 }, { "message", "服务繁忙" } }),
            QString() },
    };
    // One state serves all the rows, since the point of the last checks is that the key survives
    // from one attempt to the next.
    CompanionRequestState state(container, QStringLiteral("r/1"));
    settle(state);
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        write = row.answer;
        const CompanionClaimOutcome outcome = testsupport::runTask(state.claim());
        EXPECT_FALSE(outcome.claimed);
        ASSERT_TRUE(outcome.refusal);
        if (!row.text.isEmpty())
            EXPECT_EQ(*outcome.refusal, row.text);
        // The refusal has been handed to the caller in the outcome, so keeping it in the shared
        // runner too would report it a second time.
        EXPECT_FALSE(commands()->state().hasError());
        // A claim does not start while the request is loading, so the next row would send nothing
        // if this one's reload were still under way.
        settle(state);
    }
    // Each attempt was the same intent: the runner kept its key while none succeeded.
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes.at(1).header("Idempotency-Key"), writes.at(0).header("Idempotency-Key"));
    EXPECT_EQ(writes.at(2).header("Idempotency-Key"), writes.at(0).header("Idempotency-Key"));
}

// While another companion command runs the claim does not start and says nothing.
TEST_F(CompanionClaimStateTest, AClaimWaitsForNoOtherCommand)
{
    CompanionRequestState state(container, QStringLiteral("r/1"));
    settle(state);
    // The delay keeps the other command running while the claim is attempted; without it the
    // runner could be free again by then.
    write = FakeResponse::envelope(Json::object()).withDelay(200);
    // The task is held without being awaited, so the command is in flight during the checks and is
    // collected only at the end.
    auto other = commands()->run(QStringLiteral("other"), Json::object(), [this](QString key) {
        return container.read(companionRepositoryProvider)->command(QStringLiteral("/other"), Json::object(), key);
    });
    testsupport::runUntil([&] { return state.state().commandRunning; });
    EXPECT_FALSE(state.state().buttonEnabled());
    const CompanionClaimOutcome outcome = testsupport::runTask(state.claim());
    EXPECT_FALSE(outcome.claimed);
    // Neither claimed nor refused is an outcome of its own: the page has nothing to report,
    // because the attempt was not made.
    EXPECT_FALSE(outcome.refusal);
    EXPECT_TRUE(testsupport::runTask(std::move(other)));
    // The single write belongs to the other command; the claim would have been a second one.
    EXPECT_EQ(writes.size(), 1);
}

// Leaving the page while its claim runs: the failure that comes afterwards is not left in the runner for the next
// page's banner.
TEST_F(CompanionClaimStateTest, LeavingDuringTheClaimLeavesNoFailureBehind)
{
    auto state = std::make_unique<CompanionRequestState>(container, QStringLiteral("r/1"));
    settle(*state);
    write = businessFailure(40991, "该需求已被接取").withDelay(100);
    auto claiming = state->claim();
    // The state may go only once the POST has arrived, otherwise the test would cover a claim that
    // had not been sent yet. The 100 ms delay leaves the answer outstanding at that point.
    testsupport::runUntil([&] { return writes.size() == 1; });
    state.reset();
    // The task outlives the state that started it and must still run to its end, here without a
    // refusal, since there is no page left to show one.
    const CompanionClaimOutcome outcome = testsupport::runTask(std::move(claiming));
    EXPECT_FALSE(outcome.refusal);
    EXPECT_FALSE(commands()->state().isLoading());
    EXPECT_FALSE(commands()->state().hasError());
}

// What the progress page shows of each status.
TEST(CompanionClaimProgressTest, EachStatusHasItsStepsTextsAndActions)
{
    const Instant deadline = Instant::parseIso(QStringLiteral("2027-03-05T02:30:00Z")).value();
    // The rows separate conditions that usually go together. Withdrawal needs both the held status
    // and the allowed action, so AWAITING_PAYMENT with the action still offers none. A deadline
    // shows for a held claim that carries one, so the expiry on the AWAITING_PAYMENT and CANCELLED
    // rows is ignored.
    const struct {
        const char *status;
        Json actions;
        bool hold;
        const char16_t *title;
        int step;
        bool pending;
        bool order;
        bool withdrawal;
        bool deadline;
    } cases[] = {
        { "CANDIDATE_HELD", Json::array({ "withdraw_claim" }), true, u"已抢占，等待用户确认", 0, true, false, true, true },
        { "CANDIDATE_HELD", Json::array(), false, u"已抢占，等待用户确认", 0, true, false, false, false },
        { "AWAITING_PAYMENT", Json::array({ "withdraw_claim" }), true, u"用户已确认，等待支付", 1, true, false, false, false },
        { "BOOKED", Json::array(), false, u"预约已生效", 2, false, true, false, false },
        { "COMPLETED", Json::array(), false, u"预约已生效", 2, false, true, false, false },
        { "CANCELLED", Json::array(), true, u"已取消", 0, false, true, false, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.status);
        Json json = claimBooking(row.status, row.actions);
        // Without a hold the key is left out of the JSON altogether, which must give an empty
        // holdDeadline.
        if (row.hold)
            json["hold_expires_at"] = "2027-03-05T02:30:00Z";
        const CompanionClaimProgress progress = CompanionClaimProgress::of(CompanionBooking::fromJson(json));
        EXPECT_EQ(progress.title, QString::fromUtf16(row.title));
        EXPECT_EQ(progress.step, row.step);
        EXPECT_EQ(progress.pending, row.pending);
        EXPECT_EQ(progress.showsOrder, row.order);
        EXPECT_EQ(progress.offersWithdrawal, row.withdrawal);
        EXPECT_EQ(progress.holdDeadline.has_value(), row.deadline);
        if (row.deadline)
            EXPECT_EQ(*progress.holdDeadline, deadline);
        // The comparison yields the expected emptiness: true for each status but AWAITING_PAYMENT,
        // which is the one that has a payment note.
        EXPECT_EQ(progress.paymentNote.isEmpty(), QLatin1String(row.status) != QLatin1String("AWAITING_PAYMENT"));
        EXPECT_EQ(progress.subtitle.isEmpty(), false);
    }
}

// A withdrawal posts the booking's version under "withdraw-claim-<id>" and reads the staff lists again; a failed
// one keeps the failure for the banner and reads the booking again.
TEST_F(CompanionClaimStateTest, AWithdrawalSendsTheVersionAndAFailureReadsTheBookingAgain)
{
    CompanionClaimProgressState state(container, QStringLiteral("r/1"));
    settle(state);
    // The subscription is kept in a variable for the rest of the test so that the list stays in
    // use and is read again once it is out of date. The counts 1, 2 and 3 below are its first
    // load, the read after the failed withdrawal and the read after the successful one.
    auto lists = container.listen(companionBookingsProvider(CompanionBookingsKey { std::nullopt, QStringLiteral("provider") }),
        [](const AsyncValue<CompanionPage<CompanionBooking>> &) {});
    testsupport::runUntil([&] { return reads(QStringLiteral("/api/v1/companion/bookings")) == 1; });

    write = businessFailure(40994, "用户已确认此次抢占，不能再放弃");
    // Counted before the withdrawal, so that the wait below needs a new read of the booking and
    // cannot be met by the one made on opening.
    const int bookingReads = reads(QStringLiteral("/api/v2/companion/bookings/r%2F1"));
    EXPECT_FALSE(testsupport::runTask(state.withdraw()));
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes.at(0).path, QStringLiteral("/api/v1/companion/bookings/r%2F1/withdraw-claim"));
    EXPECT_EQ(*writes.at(0).json, (Json { { "expected_version", 4 } }));
    // Unlike a claim, which hands its refusal to the caller, a withdrawal returns just false and
    // leaves the cause in the view until dismissError() is called.
    ASSERT_TRUE(state.state().commandFailure);
    EXPECT_EQ(failureText(state.state().commandFailure, FailureTextDomain::companion), QStringLiteral("用户已确认此次抢占，不能再放弃"));
    testsupport::runUntil([&] { return reads(QStringLiteral("/api/v2/companion/bookings/r%2F1")) > bookingReads; });
    testsupport::runUntil([&] { return reads(QStringLiteral("/api/v1/companion/bookings")) == 2; });
    // The booking is loading again after the failure; waiting for it gives the second withdrawal a
    // settled booking to work from.
    settle(state);

    state.dismissError();
    write = FakeResponse::envelope(Json::object());
    EXPECT_TRUE(testsupport::runTask(state.withdraw()));
    EXPECT_FALSE(state.state().commandFailure);
    testsupport::runUntil([&] { return reads(QStringLiteral("/api/v1/companion/bookings")) == 3; });
}

// Only a held claim that the service lets go can be withdrawn; anything else sends nothing.
TEST_F(CompanionClaimStateTest, OnlyAHeldClaimIsWithdrawn)
{
    // The action is allowed but the status is no longer the held one, so this isolates the status
    // half of the rule. The answer is replaced before the state is built, because the first read
    // already has to return it.
    booking = FakeResponse::envelope(claimBooking("AWAITING_PAYMENT", Json::array({ "withdraw_claim" })));
    CompanionClaimProgressState state(container, QStringLiteral("r/1"));
    settle(state);
    EXPECT_FALSE(testsupport::runTask(state.withdraw()));
    EXPECT_TRUE(writes.isEmpty());
}

} // namespace

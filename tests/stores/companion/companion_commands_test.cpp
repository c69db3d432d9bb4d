/*
 * Tests the holder that runs companion commands one at a time and gives each a key that a retry
 * can repeat. A test passes an intent name, a payload and an action; the holder calls the action
 * with a key, and the test settles the returned future to see which result, state and next key
 * follow. The holder comes from the container, so a new session replaces it. Further tests sort
 * errors into decided and unknown outcomes, and count the notices on the change bus that mark
 * account and booking data stale.
 */
#include "stores/companion/companion_commands.h"

#include "api/client/api_exception.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/companion/companion_providers.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

using CommandValue = AsyncValue<std::monostate>;

// Each call of the action records the key it was given and waits for the test to settle it.
struct GatedCommand {
    QStringList keys;
    // Grows in step with keys, one entry per call, so gates.last() settles the newest call.
    QList<Completer<QString>> gates;

    CompanionCommands::Action<QString> action()
    {
        // The closure keeps a raw pointer to this object, which therefore has to outlive the calls
        // made through it.
        return [this](QString key) {
            keys << key;
            gates.append(Completer<QString>());
            return gates.last().future();
        };
    }
};

class CompanionCommandsTest : public testing::Test {
protected:
    // Reads the provider on each call, so after a session change it returns the new holder; a test
    // that needs the earlier one must keep its own pointer.
    std::shared_ptr<CompanionCommands> commands() { return container.read(companionCommandsProvider.notifier()); }

    // Only the reason varies, so two payloads from here differ as intents exactly when their
    // reasons differ.
    Json cancelPayload(const char *reason)
    {
        Json payload = Json::object();
        payload["expected_version"] = 3;
        payload["reason"] = reason;
        return payload;
    }

    // Starts signed in as user 7, which lets a test change the identity by setting a session for
    // another user.
    ProviderContainer container { { initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
        QStringLiteral("a.b.c"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("7") }) } };
};

// The action is called four times in all: a timeout, its retry that succeeds, the same intent once
// more, and the intent with another reason. Calls 0 and 1 share a key, while calls 2 and 3 each
// get a new one.
TEST_F(CompanionCommandsTest, OneCommandRunsAtATimeAndAFailureKeepsItsKeyUntilASuccess)
{
    GatedCommand command;
    // The outcome is shared with the driven task, because the command stays pending while the test
    // goes on to its next steps.
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<std::optional<QString>>>();
    auto first = testsupport::runtask::drive<std::optional<QString>>(
        commands()->execute<QString>(QStringLiteral("request-cancellation-b1"), cancelPayload("行程有变"), command.action()),
        outcome);
    // The recorded key shows that the action has been entered and its gate exists, so the gate can
    // be settled from here on.
    testsupport::runUntil([&] { return command.keys.size() == 1; });
    EXPECT_TRUE(container.read(companionCommandsProvider).isLoading());

    // Another intent while one runs: refused at once, its action never called; dismissing leaves the run alone.
    bool secondRan = false;
    const auto refused = testsupport::runTask(commands()->run(QStringLiteral("send-message-b1"), Json::object(),
        [&secondRan](QString) -> QCoro::Task<void> {
            secondRan = true;
            return Completer<void>().future();
        }));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(secondRan);
    commands()->dismissError();
    EXPECT_TRUE(container.read(companionCommandsProvider).isLoading());

    // A timeout does not tell whether the service carried out the request, so the outcome counts
    // as unknown and a retry must be recognisable by its key.
    command.gates.last().fail(ApiException(ApiExceptionType::timeout, QStringLiteral("请求超时")));
    testsupport::runUntil([&] { return outcome->done; });
    // The result is an optional inside the outcome's own optional; value_or flattens the two, so a
    // failed command reads as empty.
    EXPECT_FALSE(outcome->value.value_or(std::nullopt));
    const CommandValue failed = container.read(companionCommandsProvider);
    ASSERT_TRUE(failed.hasError());
    EXPECT_TRUE(companionCommandOutcomeUnknown(failed.error()));

    // The retry of the same intent sends the same key; another reason is another intent.
    auto retry = std::make_shared<testsupport::runtask::TaskOutcome<std::optional<QString>>>();
    auto retrying = testsupport::runtask::drive<std::optional<QString>>(
        commands()->execute<QString>(QStringLiteral("request-cancellation-b1"), cancelPayload("行程有变"), command.action()),
        retry);
    testsupport::runUntil([&] { return command.keys.size() == 2; });
    EXPECT_EQ(command.keys[1], command.keys[0]);
    // The success ends the life of this key: the next run of the same intent must get another.
    command.gates.last().complete(QStringLiteral("r1"));
    testsupport::runUntil([&] { return retry->done; });
    EXPECT_EQ(retry->value.value_or(std::nullopt), QStringLiteral("r1"));
    EXPECT_TRUE(container.read(companionCommandsProvider).hasValue());
    EXPECT_FALSE(container.read(companionCommandsProvider).isLoading());

    for (const char *reason : { "行程有变", "身体不适" }) {
        SCOPED_TRACE(reason);
        // The count is taken before the start, so the wait below ends on this round's call and
        // gates.last() is this round's gate.
        const qsizetype calls = command.keys.size();
        auto later = std::make_shared<testsupport::runtask::TaskOutcome<std::optional<QString>>>();
        auto running = testsupport::runtask::drive<std::optional<QString>>(
            commands()->execute<QString>(QStringLiteral("request-cancellation-b1"), cancelPayload(reason), command.action()),
            later);
        testsupport::runUntil([&] { return command.keys.size() == calls + 1; });
        command.gates.last().fail(ApiException(ApiExceptionType::business, QStringLiteral("订单状态已变化"), 40901));
        testsupport::runUntil([&] { return later->done; });
    }
    // Two calls from before the loop and two from inside it; the assertion also guards the
    // indexing below.
    ASSERT_EQ(command.keys.size(), 4);
    // After the success the same intent is new; another reason never shared a key.
    EXPECT_NE(command.keys[2], command.keys[0]);
    EXPECT_NE(command.keys[3], command.keys[2]);
    EXPECT_EQ(command.keys[2].size(), 36);
    // With no command running, dismissing does clear the error, here the one left by the last
    // refusal.
    commands()->dismissError();
    EXPECT_FALSE(container.read(companionCommandsProvider).hasError());
}

// The first command is still waiting at its gate when the session moves from user 7 to user 8. Its
// late success must not surface as a result, and the holder made for user 8 must neither wait for
// it nor reuse its key.
TEST_F(CompanionCommandsTest, ANewIdentityDropsTheRunningCommandAndStartsIdle)
{
    GatedCommand command;
    // Kept so that the old holder can be compared with the new one, since commands() returns the
    // current holder.
    const std::shared_ptr<CompanionCommands> old = commands();
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<std::optional<QString>>>();
    auto running = testsupport::runtask::drive<std::optional<QString>>(
        old->execute<QString>(QStringLiteral("claim-b1"), Json::object(), command.action()), outcome);
    testsupport::runUntil([&] { return command.keys.size() == 1; });

    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
            { .persist = false, .userId = QStringLiteral("8") });
    const std::shared_ptr<CompanionCommands> fresh = commands();
    ASSERT_NE(fresh, old);
    // The old command has not been settled yet, so a running state carried over to the new holder
    // would show here.
    EXPECT_FALSE(fresh->isRunning());

    // Completes the old command only after the switch; its value is dropped and the caller gets an
    // empty result.
    command.gates.last().complete(QStringLiteral("done"));
    testsupport::runUntil([&] { return outcome->done; });
    EXPECT_FALSE(outcome->value.value_or(std::nullopt));
    // The new holder runs at once and knows none of the old keys.
    auto again = std::make_shared<testsupport::runtask::TaskOutcome<std::optional<QString>>>();
    auto next = testsupport::runtask::drive<std::optional<QString>>(
        fresh->execute<QString>(QStringLiteral("claim-b1"), Json::object(), command.action()), again);
    testsupport::runUntil([&] { return command.keys.size() == 2; });
    // Intent name and payload equal those of the unfinished first command, so only the change of
    // holder explains the new key.
    EXPECT_NE(command.keys[1], command.keys[0]);
    command.gates.last().complete(QStringLiteral("done"));
    testsupport::runUntil([&] { return again->done; });
}

// A business error counts as decided when its code lies in 40000 to 49999, except 40902; an
// unauthorized error is decided too. The other kinds in the table leave the outcome unknown.
TEST(CompanionCommandOutcomeTest, OnlyRefusalsTheServiceDecidedAreKnown)
{
    struct Row {
        const char *name;
        // An exception_ptr lets one table hold unrelated exception types, such as ApiException and
        // JsonFormatError.
        std::exception_ptr error;
        bool unknown;
    };
    const auto business = [](qint64 code) {
        return std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("x"), code));
    };
    // 39999 and 50000 sit just outside the decided range, 40000 and 49999 on its edges. The type
    // counts before the code: 40400 is decided as a business error but unknown as a server error.
    const std::vector<Row> rows = {
        { "40902 in flight", business(40902), true },
        { "40901", business(40901), false },
        { "40400", business(40400), false },
        { "40000", business(40000), false },
        { "49999", business(49999), false },
        { "50000", business(50000), true },
        { "39999", business(39999), true },
        { "business without code",
            std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("x"))), true },
        { "unauthorized",
            std::make_exception_ptr(ApiException(ApiExceptionType::unauthorized, QStringLiteral("x"), 40101)), false },
        { "timeout", std::make_exception_ptr(ApiException(ApiExceptionType::timeout, QStringLiteral("x"))), true },
        { "server 40400",
            std::make_exception_ptr(ApiException(ApiExceptionType::server, QStringLiteral("x"), 40400)), true },
        { "invalid response",
            std::make_exception_ptr(ApiException(ApiExceptionType::invalidResponse, QStringLiteral("x"))), true },
        { "decoding error", std::make_exception_ptr(JsonFormatError("bad")), true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(companionCommandOutcomeUnknown(row.error), row.unknown);
    }
}

// Every write that succeeds tells the screens that show points and coupons to read the account again, and every
// one that may create or change a booking tells the bookings lists, whichever screen sent it; a read, a quote or a
// failed write tells neither.
TEST_F(CompanionCommandsTest, ASucceededWriteMakesTheAccountAndTheBookingsItChangedStale)
{
    // One subscription serves all rows, so the counters it writes to are set back to zero before
    // each command.
    int account = 0;
    int bookings = 0;
    QObject context;
    container.read(entityChangeBusProvider)->subscribe(&context, [&](const EntityChange &change) {
        account += StaleChange::concerns(change, kCompanionAccountKind) ? 1 : 0;
        bookings += StaleChange::concerns(change, kCompanionBookingsKind) ? 1 : 0;
    });
    // Payload and action are the same for the succeeding rows, so only the key's text can make
    // their expected counts differ.
    struct Row {
        const char *key;
        bool succeeds;
        int account;
        int bookings;
    };
    // Shared beginnings and ids are not enough to sort a key: direct-demand-/bookings counts as a
    // booking write but direct-demand-quote as a read, and message-b1 touches no booking although
    // it ends in b1. The key requote-b1 appears twice, to show that failure alone silences both
    // notices.
    const std::vector<Row> rows = {
        // A reservation, a free-form demand, a requote and a revision of either.
        { "create-booking", true, 1, 1 },
        { "requote-b1", true, 1, 1 },
        { "revise-b1", true, 1, 1 },
        { "direct-demand-/bookings", true, 1, 1 },
        { "direct-demand-/bookings/b1/requote", true, 1, 1 },
        // The booking page's actions and its cancellation, changes and replacements; a claim.
        { "b1-cancel", true, 1, 1 },
        { "b1-candidate-decisions", true, 1, 1 },
        { "b1-fulfillment-events", true, 1, 1 },
        { "request-cancellation-b1", true, 1, 1 },
        { "decide-cancellation-r1", true, 1, 1 },
        { "change-c1-accept", true, 1, 1 },
        { "replace-o1", true, 1, 1 },
        { "claim-b1", true, 1, 1 },
        // Writes that touch no booking.
        { "/mall/items/m1/redemptions", true, 1, 0 },
        { "/provider/applications", true, 1, 0 },
        { "withdrawal-application", true, 1, 0 },
        { "invite-code", true, 1, 0 },
        { "calendar-add-date-range", true, 1, 0 },
        { "history-appeal-h1", true, 1, 0 },
        { "message-b1", true, 1, 0 },
        // A failed write and the reads.
        { "requote-b1", false, 0, 0 },
        { "quote", true, 0, 0 },
        { "demand-quote", true, 0, 0 },
        { "direct-demand-quote", true, 0, 0 },
        { "read-revision", true, 0, 0 },
        { "read-direct-demand", true, 0, 0 },
        { "payment-query-pa1", true, 0, 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        account = 0;
        bookings = 0;
        const bool succeeds = row.succeeds;
        (void)testsupport::runTask(commands()->run(QString::fromLatin1(row.key), Json::object(), [succeeds](QString) -> QCoro::Task<void> {
            // Thrown inside the coroutine, the error reaches the holder through the awaited task,
            // as a failed request would.
            if (!succeeds)
                throw ApiException(ApiExceptionType::timeout, QStringLiteral("请求超时"));
            co_return;
        }));
        // Clears the timeout left by the failing row, so the next row does not start from an error
        // state.
        commands()->dismissError();
        // Exact counts: a second notice of the same kind for one command would fail here as well
        // as a missing one.
        EXPECT_EQ(account, row.account);
        EXPECT_EQ(bookings, row.bookings);
    }
}

} // namespace

/*
 * Tests ScreenStateHolder through a small subclass with one action of each kind: a single main
 * action, a side action, an action per key, and one per key with an interval. Each starts a
 * coroutine that waits on a Completer, so the test decides when and how the remote step ends.
 * Changing the session identity, the scope or the clock during that wait shows when the result is
 * used, shown as an error or dropped. The returned bool is true when the action ran to its end,
 * including a failure that was shown, and false when it was refused or abandoned.
 */
#include "viewmodels/common/screen_state_holder.h"

#include "api/client/api_exception.h"
#include "async/cancelled_error.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace testsupport;

namespace {

// Each action adds its value to steps at its own scale: 1 for submit and tap, 100 for peek, 1000
// for open. The total therefore shows which actions took effect.
struct DemoScreenState {
    int steps = 0;
    QString message;
    // Lets a test compare the whole state with a fresh one and so prove that nothing was written.
    bool operator==(const DemoScreenState &) const = default;
};

// A screen holder with one two-step action whose remote step waits on a completer the test settles.
class DemoScreenHolder final : public ScreenStateHolder<DemoScreenState> {
public:
    // Identity and clock are read through pointers on each call, so a test changes them simply by
    // assigning. Both must outlive the holder.
    DemoScreenHolder(SessionIdentity *identity, qint64 *clockMillis)
        : ScreenStateHolder(
            {}, [identity] { return *identity; }, ActionGuard::kDefaultInterval, [clockMillis] { return *clockMillis; })
    {
    }

    QCoro::Task<bool> submit(Completer<int> remote)
    {
        return runAction([this, remote](ScreenAction &action) -> QCoro::Task<void> {
            auto step = remote.future();
            // This wait is where the action can be abandoned. If the session or scope has moved
            // on, or the holder is gone, the lines below do not run.
            const int value = co_await action.wait(std::move(step));
            // The state is read after the wait, not before it, so steps added meanwhile by actions
            // running alongside are kept.
            DemoScreenState next = state();
            next.steps += value;
            setState(next);
        });
    }

    // A side action with its own failure text, allowed while submit() runs.
    QCoro::Task<bool> peek(Completer<int> remote)
    {
        return runSideAction(
            [this, remote](ScreenAction &action) -> QCoro::Task<void> {
                auto step = remote.future();
                const int value = co_await action.wait(std::move(step));
                DemoScreenState next = state();
                next.steps += 100 * value;
                setState(next);
            },
            QStringLiteral("复制失败，请重试"));
    }

    // Opens one row: one at a time per row, beside everything else; a failure names the row.
    QCoro::Task<bool> open(const QString &row, Completer<int> remote)
    {
        return runKeyedAction(
            row,
            [this, remote](ScreenAction &action) -> QCoro::Task<void> {
                auto step = remote.future();
                const int value = co_await action.wait(std::move(step));
                DemoScreenState next = state();
                next.steps += 1000 * value;
                setState(next);
            },
            [this, row](const ScreenActionFailure &failure) {
                // The failure arrives with its text already chosen; this handler only adds the
                // row, as in "a: 已失效".
                DemoScreenState next = state();
                next.message = row + QStringLiteral(": ") + failure.message;
                setState(next);
            });
    }

    // Taps on one row's button: one at a time per row and not again within 300 ms of the last accepted tap.
    QCoro::Task<bool> tap(const QString &row, Completer<int> remote)
    {
        return runKeyedAction(row, std::chrono::milliseconds(300), [this, remote](ScreenAction &action) -> QCoro::Task<void> {
            auto step = remote.future();
            const int value = co_await action.wait(std::move(step));
            DemoScreenState next = state();
            next.steps += value;
            setState(next);
        });
    }

    using ScreenStateHolder::resetActionInterval;
    using ScreenStateHolder::setActionScope;

protected:
    // Receives the failure text of submit, peek and tap. open has its own handler.
    void showActionError(const QString &message) override
    {
        DemoScreenState next = state();
        next.message = message;
        setState(next);
    }
};

class ScreenStateHolderTest : public ::testing::Test {
protected:
    // Declared before the holder, which keeps pointers to both fields, so they are destroyed after
    // it.
    SessionIdentity identity { 1, QStringLiteral("7") };
    qint64 clock = 10'000;
    std::unique_ptr<DemoScreenHolder> holder = std::make_unique<DemoScreenHolder>(&identity, &clock);
};

TEST_F(ScreenStateHolderTest, RunsOneActionAtATimeAndHonoursTheInterval)
{
    Completer<int> first;
    auto running = holder->submit(first);
    EXPECT_TRUE(holder->actionRunning());

    Completer<int> second;
    // Completed in advance: if the action were accepted it would finish at once and add 5.
    second.complete(5);
    // Refused because the first action is still waiting, whatever the interval says.
    EXPECT_FALSE(runTask(holder->submit(second)));

    first.complete(2);
    EXPECT_TRUE(runTask(std::move(running)));
    EXPECT_EQ(holder->state().steps, 2);
    EXPECT_FALSE(holder->actionRunning());

    // Within 500 ms of the accepted start a new one is refused, after it (or after a reset) accepted.
    EXPECT_FALSE(runTask(holder->submit(second)));
    // The clock now stands exactly 500 ms after the accepted start, which is already enough.
    clock += 500;
    EXPECT_TRUE(runTask(holder->submit(second)));
    holder->resetActionInterval();
    EXPECT_TRUE(runTask(holder->submit(second)));
    // 2 from the first action and 5 from each of the two accepted later ones; the two refused
    // calls added nothing.
    EXPECT_EQ(holder->state().steps, 12);
}

// Errors whose text is meant for users keep it: API, chat and user-facing client errors. Anything
// else gets the general text, so internal wording such as "boom" does not reach the screen.
TEST_F(ScreenStateHolderTest, FailuresBecomeTheStateMessage)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        QString expected;
    };
    const Case cases[] = {
        { "api", std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("手机号已注册"), 40001)),
            QStringLiteral("手机号已注册") },
        { "other", std::make_exception_ptr(std::runtime_error("boom")), QStringLiteral("操作失败，请稍后重试") },
        { "chat", std::make_exception_ptr(ImClientException(QStringLiteral("发送失败（错误码：80001）"), 80001,
                      ImFailureKind::Unknown)),
            QStringLiteral("发送失败（错误码：80001）") },
        { "user-facing client error", std::make_exception_ptr(ClientError::mediaFormat(QStringLiteral("图片格式不支持"))),
            QStringLiteral("图片格式不支持") },
        { "internal client error", std::make_exception_ptr(ClientError::sessionState(QStringLiteral("no session"))),
            QStringLiteral("操作失败，请稍后重试") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The clock stands still in this test, so without the reset the second case would be
        // refused by the interval.
        holder->resetActionInterval();
        Completer<int> remote;
        remote.fail(c.error);
        // True although the remote step failed: the failure was handled and shown, so the action
        // counts as run.
        EXPECT_TRUE(runTask(holder->submit(remote)));
        EXPECT_EQ(holder->state().message, c.expected);
        // The failed wait ends the coroutine before it adds to steps.
        EXPECT_EQ(holder->state().steps, 0);
        EXPECT_FALSE(holder->actionRunning());
    }
}

TEST_F(ScreenStateHolderTest, ASessionChangeDuringAWaitAbandonsTheActionSilently)
{
    // Success and failure are both tried, because neither a late value nor a late error may reach
    // the new session's screen.
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails);
        holder->resetActionInterval();
        // Puts back the identity that the previous round replaced.
        identity = SessionIdentity { 1, QStringLiteral("7") };
        Completer<int> remote;
        auto running = holder->submit(remote);
        // Changed after the start and before the answer, so the identity noted at the start no
        // longer matches.
        identity = SessionIdentity { 2, QStringLiteral("8") };
        if (fails)
            remote.fail(std::runtime_error("late"));
        else
            remote.complete(3);
        EXPECT_FALSE(runTask(std::move(running)));
        EXPECT_EQ(holder->state(), DemoScreenState {});
        EXPECT_FALSE(holder->actionRunning());
    }
}

TEST_F(ScreenStateHolderTest, ACancelledActionEndsSilentlyWhicheverWayItRan)
{
    using Start = std::function<QCoro::Task<bool>(DemoScreenHolder &, Completer<int>)>;
    // The three kinds of run share one signature here, so the same checks apply to each.
    const std::pair<const char *, Start> runs[] = {
        { "one action", [](DemoScreenHolder &h, Completer<int> remote) { return h.submit(remote); } },
        { "side action", [](DemoScreenHolder &h, Completer<int> remote) { return h.peek(remote); } },
        { "keyed action", [](DemoScreenHolder &h, Completer<int> remote) { return h.open(QStringLiteral("a"), remote); } },
    };
    for (const auto &[name, start] : runs) {
        SCOPED_TRACE(name);
        holder->resetActionInterval();
        Completer<int> remote;
        auto running = start(*holder, remote);
        // Cancelling is no failure to the user: no message, no steps, and the run returns false.
        remote.fail(std::make_exception_ptr(CancelledError(QStringLiteral("called off"))));
        EXPECT_FALSE(runTask(std::move(running)));
        EXPECT_EQ(holder->state(), DemoScreenState {});
        EXPECT_FALSE(holder->actionRunning());
        // The key must be released as well, or its row could not be opened again.
        EXPECT_FALSE(holder->keyedActionRunning(QStringLiteral("a")));
        // The next failure of the same kind of run still shows.
        holder->resetActionInterval();
        Completer<int> failing;
        failing.fail(std::make_exception_ptr(std::runtime_error("boom")));
        EXPECT_TRUE(runTask(start(*holder, failing)));
        EXPECT_FALSE(holder->state().message.isEmpty());
        // The message just shown would stay in the state and break the next round's comparison
        // with an empty state.
        holder = std::make_unique<DemoScreenHolder>(&identity, &clock);
    }
}

TEST_F(ScreenStateHolderTest, ASideActionRunsBesideTheOneActionWithTheSameChecks)
{
    Completer<int> first;
    auto running = holder->submit(first);
    Completer<int> side;
    side.complete(1);
    // Accepted while submit is still waiting, and finishing it does not end the main action.
    EXPECT_TRUE(runTask(holder->peek(side)));
    EXPECT_EQ(holder->state().steps, 100);
    EXPECT_TRUE(holder->actionRunning());

    // Its own fallback text for a failure outside the API; an API failure keeps its message.
    Completer<int> failing;
    failing.fail(std::make_exception_ptr(std::runtime_error("clipboard")));
    EXPECT_TRUE(runTask(holder->peek(failing)));
    EXPECT_EQ(holder->state().message, QStringLiteral("复制失败，请重试"));
    Completer<int> business;
    business.fail(std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("太频繁"), 42900)));
    EXPECT_TRUE(runTask(holder->peek(business)));
    EXPECT_EQ(holder->state().message, QStringLiteral("太频繁"));

    // A session change during its wait abandons it silently.
    Completer<int> late;
    auto peeking = holder->peek(late);
    // Ends the side action only. The main action is still waiting and has not compared identities
    // yet.
    identity = SessionIdentity { 2, QStringLiteral("8") };
    late.complete(5);
    EXPECT_FALSE(runTask(std::move(peeking)));
    EXPECT_EQ(holder->state().steps, 100);
    // The identity is back before the main action resumes. The comparison is made when the wait
    // ends, so a change that was undone in between does not abandon it.
    identity = SessionIdentity { 1, QStringLiteral("7") };
    first.complete(2);
    EXPECT_TRUE(runTask(std::move(running)));
}

TEST_F(ScreenStateHolderTest, KeyedActionsRunOnePerKeyBesideTheOneAction)
{
    Completer<int> submitting;
    auto running = holder->submit(submitting);
    Completer<int> first;
    auto opening = holder->open(QStringLiteral("a"), first);
    EXPECT_TRUE(holder->keyedActionRunning(QStringLiteral("a")));
    Completer<int> again;
    again.complete(9);
    // Key "a" is still open, so the second call is refused and its 9,000 steps never appear.
    EXPECT_FALSE(runTask(holder->open(QStringLiteral("a"), again)));
    Completer<int> other;
    other.complete(2);
    // Another key does not wait for "a": 2 × 1000 steps are added while both "a" and the main
    // action are open.
    EXPECT_TRUE(runTask(holder->open(QStringLiteral("b"), other)));
    EXPECT_EQ(holder->state().steps, 2000);

    first.complete(1);
    EXPECT_TRUE(runTask(std::move(opening)));
    EXPECT_FALSE(holder->keyedActionRunning(QStringLiteral("a")));
    // 2000 from "b" plus 1000 from "a".
    EXPECT_EQ(holder->state().steps, 3000);

    // Its own failure handler, with the mapped text.
    Completer<int> failing;
    failing.fail(std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("已失效"), 40401)));
    EXPECT_TRUE(runTask(holder->open(QStringLiteral("a"), failing)));
    EXPECT_EQ(holder->state().message, QStringLiteral("a: 已失效"));
    // A failure under one key leaves the main action running.
    EXPECT_TRUE(holder->actionRunning());
    submitting.complete(0);
    EXPECT_TRUE(runTask(std::move(running)));
}

TEST_F(ScreenStateHolderTest, AKeyedIntervalRefusesARepeatedTapOfOneKeyUntilItHasPassed)
{
    Completer<int> held;
    auto running = holder->tap(QStringLiteral("a"), held);
    Completer<int> done;
    // One completed Completer serves several calls; each accepted one adds 1.
    done.complete(1);
    // Refused while the key's tap runs, even once the interval passed; other keys and the one action go on.
    clock += 1000;
    // The clock has moved 1,000 ms past the start, well over the interval of 300, so this refusal
    // comes from the running tap alone.
    EXPECT_FALSE(runTask(holder->tap(QStringLiteral("a"), done)));
    EXPECT_TRUE(runTask(holder->tap(QStringLiteral("b"), done)));
    EXPECT_TRUE(runTask(holder->submit(done)));
    held.complete(10);
    EXPECT_TRUE(runTask(std::move(running)));
    // 1 from "b", 1 from submit and 10 from the held tap.
    EXPECT_EQ(holder->state().steps, 12);

    // The interval counts from the last accepted start of the key: 1,000 ms ago for "a", none for "b".
    EXPECT_TRUE(runTask(holder->tap(QStringLiteral("a"), done)));
    // The tap on "b" was accepted at the current clock time, so no time has passed for it.
    EXPECT_FALSE(runTask(holder->tap(QStringLiteral("b"), done)));
    clock += 299;
    // At 299 ms the key is still refused; one more millisecond makes 300 and is accepted. The
    // refused taps did not restart the interval.
    EXPECT_FALSE(runTask(holder->tap(QStringLiteral("a"), done)));
    clock += 1;
    EXPECT_TRUE(runTask(holder->tap(QStringLiteral("a"), done)));
    // 12 from before plus the two accepted taps on "a".
    EXPECT_EQ(holder->state().steps, 14);
}

TEST_F(ScreenStateHolderTest, AScopeThatMovesOnAbandonsTheActionLikeASessionChange)
{
    for (const bool moves : { false, true }) {
        SCOPED_TRACE(moves);
        int scopeKey = 1;
        // A new holder starts with an empty message and no earlier start to count an interval
        // from.
        holder = std::make_unique<DemoScreenHolder>(&identity, &clock);
        // The value is noted when an action starts and compared after its wait, so raising
        // scopeKey from 1 to 2 has the same effect as a new session.
        holder->setActionScope(ScreenAction::scopeOf<int>([&scopeKey] { return scopeKey; }));
        Completer<int> remote;
        auto running = holder->submit(remote);
        if (moves)
            ++scopeKey;
        remote.fail(std::runtime_error("late"));
        // Without a move the failure is shown and the run returns true. With one it returns false
        // and the message stays empty.
        EXPECT_EQ(runTask(std::move(running)), !moves);
        EXPECT_EQ(holder->state().message.isEmpty(), moves);
        EXPECT_FALSE(holder->actionRunning());
    }
}

TEST_F(ScreenStateHolderTest, AHolderDestroyedDuringAWaitIsNotTouched)
{
    Completer<int> remote;
    auto running = holder->submit(remote);
    // The coroutine still holds a pointer to the holder. The wait must notice that it is gone and
    // end without resuming the body, which would call state() on a destroyed object.
    holder.reset();
    remote.complete(4);
    EXPECT_FALSE(runTask(std::move(running)));
}

} // namespace

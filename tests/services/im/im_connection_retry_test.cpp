#include "services/im/im_connection_retry.h"

#include "services/im/im_connection_host.h"
#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using namespace std::chrono_literals;

namespace {

// A connection that lets the retry go on unless told otherwise, and records what a fired retry asked for.
class RetryHost final : public ImConnectionHost {
public:
    [[nodiscard]] qint64 generation() const override { return currentGeneration; }
    [[nodiscard]] bool isCurrent(qint64 generation) const override
    {
        return signedIn && generation == currentGeneration;
    }
    [[nodiscard]] bool isDisposed() const override { return false; }
    [[nodiscard]] bool inForeground() const override { return foreground; }
    [[nodiscard]] const std::optional<ImClientException> &terminalFailure() const override { return terminal; }
    [[nodiscard]] bool isSettled() const override { return false; }
    [[nodiscard]] ImConnectionState connectionState() const override { return ImConnectionState::Reconnecting; }
    [[nodiscard]] const std::optional<ImSession> &heldTicket() const override { return ticket; }
    [[nodiscard]] qint64 credentialEpoch() const override { return 0; }
    [[nodiscard]] bool loginRunning() const override { return running; }
    [[nodiscard]] QCoro::Task<void> joinLogin() override { co_return; }
    void recoverSilently(bool forceRefresh, bool) override
    {
        fired << (forceRefresh ? QStringLiteral("recover forced") : QStringLiteral("recover"));
    }
    void inspectTransportFailure() override { fired << QStringLiteral("probe"); }
    void hardResetSilently(qint64) override { }
    void showReconnecting() override { }

    qint64 currentGeneration = 1;
    bool foreground = true;
    bool signedIn = true;
    bool running = false;
    std::optional<ImClientException> terminal;
    std::optional<ImSession> ticket;
    QStringList fired;
};

class ImConnectionRetryTest : public ::testing::Test {
protected:
    RetryHost host;
    testsupport::FakeClock clock;
    ImConnectionRetry retry { host, clock };
};

// Each retry waits 1, 3, 10, 30 and 60 seconds after the one before; a sixth is not scheduled.
TEST_F(ImConnectionRetryTest, RetriesFiveTimesOnTheGrowingDelays)
{
    const QList<std::chrono::seconds> delays { 1s, 3s, 10s, 30s, 60s };
    for (const std::chrono::seconds delay : delays) {
        SCOPED_TRACE(delay.count());
        const qsizetype before = host.fired.size();
        retry.schedule(true);
        clock.advance(delay - 1ms);
        EXPECT_EQ(host.fired.size(), before);
        clock.advance(1ms);
        ASSERT_EQ(host.fired.size(), before + 1);
        EXPECT_EQ(host.fired.last(), QStringLiteral("recover forced"));
    }
    EXPECT_EQ(retry.attempt(), ImConnectionRetry::kMaxRetries);
    retry.schedule(true);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    retry.resetAttempts();
    retry.schedule(false, true);
    clock.advance(1s);
    EXPECT_EQ(host.fired.last(), QStringLiteral("probe"));
}

// A retry that is cancelled, or fires after the app went to the background or the session moved on, does nothing;
// none is scheduled while one is set or after a terminal failure.
TEST_F(ImConnectionRetryTest, AStaleRetryDoesNothing)
{
    const QList<std::pair<const char *, std::function<void()>>> stale {
        { "cancelled", [this] { retry.cancel(); } },
        { "in the background", [this] { host.foreground = false; } },
        { "another session", [this] { host.currentGeneration = 2; } },
    };
    for (const auto &[name, makeStale] : stale) {
        SCOPED_TRACE(name);
        host.foreground = true;
        host.currentGeneration = 1;
        retry.resetAttempts();
        retry.schedule(true);
        makeStale();
        clock.advance(60s);
        EXPECT_TRUE(host.fired.isEmpty());
    }
    host.foreground = true;
    host.currentGeneration = 1;
    retry.resetAttempts();
    retry.schedule(true);
    retry.schedule(true);
    EXPECT_EQ(retry.attempt(), 1);
    retry.cancel();
    host.terminal = ImClientException(QStringLiteral("聊天服务暂不可用"), 1, ImFailureKind::Configuration);
    retry.schedule(true);
    EXPECT_EQ(retry.attempt(), 1);
}

// Lets the five retries fire, then asks for a sixth.
void spendAllRetries(ImConnectionRetry &retry, testsupport::FakeClock &clock)
{
    for (int i = 0; i < ImConnectionRetry::kMaxRetries; ++i) {
        retry.schedule(true);
        clock.advance(60s);
    }
    retry.schedule(true);
}

// Given delays replace the standard ones; the retries are spent only when one more was wanted after the five. A sign
// that the platform answers then starts one recovery at once and a new count; more signs start nothing.
TEST_F(ImConnectionRetryTest, ASignThatThePlatformAnswersResumesSpentRetriesOnce)
{
    ImConnectionRetry quick { host, clock, { 10ms, 20ms, 30ms, 40ms, 50ms } };
    for (int i = 0; i < ImConnectionRetry::kMaxRetries; ++i) {
        SCOPED_TRACE(i);
        quick.schedule(true);
        clock.advance(std::chrono::milliseconds(10 * i + 9)); // each waits 10 ms more
        EXPECT_EQ(host.fired.size(), i);
        clock.advance(1ms);
        EXPECT_EQ(host.fired.size(), i + 1);
        EXPECT_FALSE(quick.spent());
    }
    quick.resumeSpent();
    EXPECT_EQ(host.fired.size(), ImConnectionRetry::kMaxRetries);

    quick.schedule(true);
    EXPECT_TRUE(quick.spent());
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    quick.resumeSpent();
    quick.resumeSpent();
    ASSERT_EQ(host.fired.size(), ImConnectionRetry::kMaxRetries + 1);
    EXPECT_EQ(host.fired.last(), QStringLiteral("recover forced"));
    EXPECT_FALSE(quick.spent());
    EXPECT_EQ(quick.attempt(), 0);
    quick.schedule(true);
    clock.advance(10ms);
    EXPECT_EQ(host.fired.size(), ImConnectionRetry::kMaxRetries + 2);
}

// With the retries spent, a sign starts nothing in the background, after sign-out, after a terminal failure or
// while a login runs, and keeps them spent for a later sign; a return to the foreground's new count ends it.
TEST_F(ImConnectionRetryTest, ASignStartsNothingWhileTheConnectionMayNotGoOn)
{
    const QList<std::pair<const char *, std::function<void()>>> blocked {
        { "in the background", [this] { host.foreground = false; } },
        { "signed out", [this] { host.signedIn = false; } },
        { "a terminal failure",
            [this] { host.terminal = ImClientException(QStringLiteral("聊天服务暂不可用"), 1, ImFailureKind::Configuration); } },
        { "a login running", [this] { host.running = true; } },
    };
    for (const auto &[name, block] : blocked) {
        SCOPED_TRACE(name);
        host.foreground = true;
        host.signedIn = true;
        host.terminal.reset();
        host.running = false;
        retry.resetAttempts();
        spendAllRetries(retry, clock);
        ASSERT_TRUE(retry.spent());
        const qsizetype before = host.fired.size();
        block();
        retry.resumeSpent();
        EXPECT_EQ(host.fired.size(), before);
        EXPECT_TRUE(retry.spent());
    }
    retry.resetAttempts();
    EXPECT_FALSE(retry.spent());
}

} // namespace

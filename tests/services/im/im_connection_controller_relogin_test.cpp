#include "services/im/im_connection_fixture.h"

#include "api/client/server_answers.h"
#include "platform/lifecycle/app_foreground.h"

#include <gtest/gtest.h>

namespace {

using namespace imconnectiontest;
using testsupport::FakeResponse;
using testsupport::runUntil;

// A platform that is down (every ticket request answered 503) until it is back, and the five retries run out.
struct SpentRetriesFixture : ImConnectionFixture {
    bool platformBack = false;

    SpentRetriesFixture()
    {
        ticketAnswer = [this](int request) {
            return platformBack ? FakeResponse::envelope(ticketJson(request))
                                : FakeResponse::json(503, Json { { "code", 50300 }, { "message", "unavailable" } });
        };
    }

    // Through the first failure and its five retries, to where the controller waits for an outside trigger.
    void spendRetries()
    {
        start();
        (void)connectFailure(*controller);
        runOutRetries();
        ASSERT_EQ(ticketRequests(), 6);
        ASSERT_EQ(controller->state(), ImConnectionState::Reconnecting);
    }

    // Each of the five retries after its delay, each answered 503; then nothing more is asked by itself.
    void runOutRetries()
    {
        for (const std::chrono::seconds delay : { 1s, 3s, 10s, 30s, 60s }) {
            SCOPED_TRACE(delay.count());
            const int failures = logCount(QStringLiteral("session"));
            advance(delay);
            runUntil([this, failures] { return logCount(QStringLiteral("session")) == failures + 1; });
        }
        runUntil([this] { return controller->retriesSpent(); });
        const int asked = ticketRequests();
        advance(600s);
        EXPECT_EQ(ticketRequests(), asked);
    }

    void reportAnswers(int count)
    {
        for (int i = 0; i < count; ++i)
            container->read(serverAnswersProvider)->report();
        testsupport::runUntilSettled();
    }
};

// The platform is back after the retries ran out: the next REST answer, a burst of them as well, logs in once, and
// the connection counts its retries from the start again.
TEST(ImConnectionControllerReloginTest, ARestAnswerAfterTheRetriesRanOutLogsInOnce)
{
    SpentRetriesFixture f;
    f.spendRetries();

    f.platformBack = true;
    f.reportAnswers(3);
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.ticketRequests(), 7);
    EXPECT_EQ(f.client->callCount(QStringLiteral("initialize")), 1);
    EXPECT_FALSE(f.controller->retriesSpent());
    f.reportAnswers(2);
    EXPECT_EQ(f.ticketRequests(), 7);
}

// A REST answer that comes back into a down platform's retries again spends a new round of five, and no more.
TEST(ImConnectionControllerReloginTest, AnAnswerWhileTheChatStaysDownStartsOneNewRoundOfRetries)
{
    SpentRetriesFixture f;
    f.spendRetries();

    f.reportAnswers(1);
    runUntil([&f] { return f.logCount(QStringLiteral("session")) == 7; });
    EXPECT_FALSE(f.controller->retriesSpent());
    f.runOutRetries();
    EXPECT_EQ(f.ticketRequests(), 12);
}

// An answer starts nothing while a retry is still due, after sign-out, or in the background; the return to the
// foreground logs in after spent retries by itself.
TEST(ImConnectionControllerReloginTest, AnAnswerStartsNothingWhileRetriesRemainAfterSignOutOrInTheBackground)
{
    {
        SCOPED_TRACE("a retry still due");
        SpentRetriesFixture f;
        f.start();
        (void)connectFailure(*f.controller);
        f.platformBack = true;
        f.reportAnswers(1);
        EXPECT_EQ(f.ticketRequests(), 1);
        f.advance(1s);
        f.waitForState(ImConnectionState::Connected);
        EXPECT_EQ(f.ticketRequests(), 2);
    }
    {
        SCOPED_TRACE("signed out");
        SpentRetriesFixture f;
        f.spendRetries();
        f.platformBack = true;
        f.session().clear();
        testsupport::runUntilSettled();
        f.reportAnswers(1);
        f.advance(600s);
        EXPECT_EQ(f.ticketRequests(), 6);
        EXPECT_EQ(f.controller->state(), ImConnectionState::Disconnected);
    }
    {
        SCOPED_TRACE("in the background, then back");
        SpentRetriesFixture f;
        f.spendRetries();
        f.platformBack = true;
        Q_EMIT AppForeground::instance().wentToBackground();
        f.reportAnswers(1);
        f.advance(600s);
        EXPECT_EQ(f.ticketRequests(), 6);
        Q_EMIT AppForeground::instance().resumed();
        f.waitForState(ImConnectionState::Connected);
        EXPECT_EQ(f.ticketRequests(), 7);
    }
}

} // namespace

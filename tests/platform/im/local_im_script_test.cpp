/*
 * A client's script can replace, delay or drop the answer to a call chosen by method name, and
 * these tests show how callers experience each. A rule is set before the call it should affect.
 * The last two tests hold a call open in a watcher coroutine and check flags while it waits.
 */
#include "local_im_test_fixture.h"

#include "async/cancelled_error.h"

using namespace std::chrono_literals;

namespace {

class LocalImScriptTest : public LocalImFixture {};

TEST_F(LocalImScriptTest, ScriptedCodeAnswersWithoutDoingTheWork)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    // The rule answers with this code in place of the real work, and its final 1 limits it to a
    // single call. Bob therefore gets nothing until the same message is sent again.
    alice->sdk->script().set(QStringLiteral("sendMessage"), {80001, 0ms, false, 1});
    const auto text = await(alice->sdk->createTextMessage(QStringLiteral("敏感"))).data.message;
    ImSdkSendParams params;
    params.message = text;
    params.receiver = QStringLiteral("bob");
    EXPECT_EQ(await(alice->sdk->sendMessage(params, {})).code, 80001);
    testsupport::drainEvents();
    EXPECT_TRUE(bob->listener.received.isEmpty());
    // The rule applied once only.
    EXPECT_EQ(await(alice->sdk->sendMessage(params, {})).code, 0);
}

TEST_F(LocalImScriptTest, DelayedAnswerWaitsForTheClockAndReportsLoggingIn)
{
    auto alice = connect(QStringLiteral("alice"), false);
    // No code is given, so the real login still runs, only 5 seconds later on the test clock.
    alice->sdk->script().set(QStringLiteral("login"), {std::nullopt, 5000ms, false, -1});
    auto login = alice->sdk->login(QStringLiteral("alice"), service.issueUserSig(QStringLiteral("alice"), 1h));
    bool done = false;
    // Named, so the closure outlives the coroutine: its captures are read after the first wait.
    const auto watch = [&]() -> QCoro::Task<void> {
        co_await std::move(login);
        done = true;
    };
    auto watcher = watch();
    testsupport::runUntilIdle();
    EXPECT_FALSE(done);
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggingIn));
    clock.advance(5s);
    // The clock makes the answer due, but the coroutine resumes through the event loop.
    testsupport::runUntil([&] { return done; });
    EXPECT_EQ(await(alice->sdk->getLoginStatus()).data, static_cast<int>(ImSdkLoginStatusCode::LoggedIn));
}

TEST_F(LocalImScriptTest, DroppedCallIsNeverAnsweredUntilTheSdkGoes)
{
    auto alice = connect(QStringLiteral("alice"));
    alice->sdk->script().set(QStringLiteral("getConversationList"), {std::nullopt, 0ms, true, 1});
    auto pending = alice->sdk->getConversationList(QStringLiteral("0"));
    bool done = false;
    bool cancelled = false;
    // Named, so the closure outlives the coroutine: its captures are read after the first wait.
    const auto watch = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(pending);
        } catch (const CancelledError &) {
            cancelled = true;
        }
        // Reached with or without the exception, so the wait below ends either way and cancelled
        // tells which it was.
        done = true;
    };
    auto watcher = watch();
    testsupport::runUntilIdle();
    EXPECT_FALSE(done);
    EXPECT_EQ(alice->sdk->pendingDroppedCalls(), 1);
    EXPECT_EQ(await(alice->sdk->getConversationList(QStringLiteral("0"))).code, 0);

    // Destroying the sdk releases the dropped call with a CancelledError.
    alice->sdk.reset();
    testsupport::runUntil([&] { return done; });
    EXPECT_TRUE(cancelled);
}

} // namespace

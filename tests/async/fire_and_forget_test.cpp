/*
 * Tests starting a task that nobody awaits. It must still run to its end, and a failure must go to
 * the given handler or, without one, to a Qt warning. Warnings are caught through a process-wide
 * message handler that the fixture installs and takes out again, so they can be counted and read.
 */
#include "async/fire_and_forget.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <exception>
#include <memory>
#include <stdexcept>

using testsupport::runUntil;

namespace {

// Global because a Qt message handler is a plain function pointer and can't carry state of its
// own.
QStringList g_warnings;

// Keeps warnings and drops other messages; nothing is forwarded to the earlier handler.
void captureWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings.append(message);
}

// Installs the capturing handler for one test.
class FireAndForgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list outlives each test, so leftovers from the one before would upset the counts.
        g_warnings.clear();
        m_previous = qInstallMessageHandler(captureWarnings);
    }
    // Puts the old handler back, or later tests would go on losing their messages.
    void TearDown() override { qInstallMessageHandler(m_previous); }

    QtMessageHandler m_previous = nullptr;
};

QCoro::Task<int> gatedWork(Completer<int> gate, std::shared_ptr<int> seen)
{
    *seen = co_await gate.future();
    co_return *seen;
}

} // namespace

TEST_F(FireAndForgetTest, TaskRunsToItsEndWithNobodyHoldingIt)
{
    Completer<int> gate;
    auto seen = std::make_shared<int>(0);
    // The returned task isn't kept anywhere, so the coroutine has to stay alive by itself until
    // the gate opens.
    fireAndForget(gatedWork(gate, seen));
    gate.complete(4);
    runUntil([&] { return *seen == 4; });
    EXPECT_TRUE(g_warnings.isEmpty());
}

TEST_F(FireAndForgetTest, FailureGoesToTheHandlerOrToAWarning)
{
    Completer<void> withHandler;
    std::exception_ptr handled;
    fireAndForget(withHandler.future(), [&handled](std::exception_ptr error) { handled = error; });
    withHandler.fail(std::runtime_error("handled"));
    runUntil([&] { return handled != nullptr; });
    // A failure that a handler received must not be reported a second time as a warning.
    EXPECT_TRUE(g_warnings.isEmpty());

    Completer<void> unhandled;
    fireAndForget(unhandled.future());
    unhandled.fail(std::runtime_error("nobody listens"));
    runUntil([&] { return !g_warnings.isEmpty(); });
    // The warning carries the exception's message, which makes a lost failure traceable.
    EXPECT_TRUE(g_warnings.constFirst().contains(QStringLiteral("nobody listens")));

    Completer<void> throwingHandler;
    fireAndForget(throwingHandler.future(), [](std::exception_ptr) { throw std::logic_error("handler broke"); });
    throwingHandler.fail(std::runtime_error("first"));
    // One warning is left from the step above, so the second must come from the throwing handler.
    // Its exception is reported instead of escaping into the event loop.
    runUntil([&] { return g_warnings.size() == 2; });
    EXPECT_TRUE(g_warnings.constLast().contains(QStringLiteral("handler broke")));
}

#include "async/event_loop.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

// The settling helper the tests look through: a reply often arrives while it waits for its condition, and what the
// reply's handler posts (the rest of a coroutine, a redraw) has run by the time it returns.
TEST(RunUntilIdleTest, WhatTheEventThatMadeTheConditionHoldPostedRunsBeforeItReturns)
{
    for (const std::chrono::milliseconds delay : { 1ms, 5ms, 20ms }) {
        SCOPED_TRACE(delay.count());
        bool answered = false;
        const auto handled = std::make_shared<QStringList>();
        QTimer reply;
        reply.setSingleShot(true);
        QObject::connect(&reply, &QTimer::timeout, [&] {
            answered = true;
            postToLoop(nullptr, [handled] {
                handled->append(QStringLiteral("resumed"));
                postToLoop(nullptr, [handled] { handled->append(QStringLiteral("redrawn")); });
            });
        });
        reply.start(delay);
        testsupport::runUntilIdle([&] { return answered; });
        EXPECT_EQ(handled->join(u' ').toStdString(), "resumed redrawn");
    }
}

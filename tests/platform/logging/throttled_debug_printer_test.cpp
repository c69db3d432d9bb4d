#include "platform/logging/throttled_debug_printer.h"

#include "support/run_task.h"

#include <QElapsedTimer>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A burst past the budget: what fits goes out at once, the rest in order once a period has passed; nothing is lost.
TEST(ThrottledDebugPrinterTest, ABurstPastTheBudgetWaitsForTheNextPeriodInOrder)
{
    QStringList written;
    QElapsedTimer clock;
    clock.start();
    qint64 lastAt = 0;
    ThrottledDebugPrinter printer(
        [&](const QString &line) {
            written.append(line);
            lastAt = clock.elapsed();
        },
        10, 60ms);
    // Each line costs its length and a line break: two fit in the budget of 10.
    for (const char *line : { "aaaa", "bbbb", "cccc", "dddddddddddddddd", "eeee" })
        printer.print(QString::fromLatin1(line));
    EXPECT_EQ(written, (QStringList { QStringLiteral("aaaa"), QStringLiteral("bbbb") }));
    EXPECT_EQ(printer.waiting(), 3);

    testsupport::runUntil([&] { return printer.waiting() == 0; });
    EXPECT_EQ(written,
        (QStringList { QStringLiteral("aaaa"), QStringLiteral("bbbb"), QStringLiteral("cccc"),
            QStringLiteral("dddddddddddddddd"), QStringLiteral("eeee") }))
        << "a line longer than the budget goes out alone";
    EXPECT_GE(lastAt, 3 * 60) << "the last two lines took a period each";
}

TEST(ThrottledDebugPrinterTest, WhatStillWaitsIsWrittenWhenThePrinterEnds)
{
    QStringList written;
    {
        ThrottledDebugPrinter printer([&](const QString &line) { written.append(line); }, 5, 1h);
        printer.print(QStringLiteral("one"));
        printer.print(QStringLiteral("two"));
        EXPECT_EQ(written.size(), 1);
    }
    EXPECT_EQ(written, (QStringList { QStringLiteral("one"), QStringLiteral("two") }));
}

} // namespace

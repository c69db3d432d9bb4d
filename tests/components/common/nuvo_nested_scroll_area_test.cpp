/*
 * Checks how a header and a scrolling list share one wheel inside a nested scroll area. The outer
 * scroll bar moves the header and the list's own bar moves its rows. Each test reads both
 * positions, through headerOffset and inner, to see which one took a wheel turn.
 */
#include "components/common/nuvo_nested_scroll_area.h"

#include "support/run_task.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A negative angle scrolls down, a positive one up, and 120 is one notch. The event goes to the
// given viewport synchronously, so positions can be read right after the call.
void nestedScrollWheel(QWidget *viewport, int angle)
{
    const QPointF at = QRectF(viewport->rect()).center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
}

class NuvoNestedScrollAreaTest : public ::testing::Test {
protected:
    NuvoNestedScrollAreaTest()
    {
        header = new QWidget;
        header->setFixedHeight(120);
        list = new QListWidget;
        for (int row = 0; row < 100; ++row)
            list->addItem(QStringLiteral("第 %1 行").arg(row));
        // The area takes both widgets; the fixture keeps plain pointers to them and deletes only
        // the area.
        area = std::make_unique<NuvoNestedScrollArea>(header, list);
        area->followInner(list);
        area->resize(360, 400);
        area->show();
        testsupport::runUntilIdle();
    }

    [[nodiscard]] int inner() const { return list->verticalScrollBar()->value(); }

    QWidget *header = nullptr;
    QListWidget *list = nullptr;
    std::unique_ptr<NuvoNestedScrollArea> area;
};

TEST_F(NuvoNestedScrollAreaTest, TheBodyFillsTheViewAndTheHeaderIsWhatScrolls)
{
    EXPECT_EQ(list->height(), area->viewport()->height());
    // The content is the header plus a list as tall as the viewport, so the range is the header's
    // 120 at either window height.
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 120);
    area->resize(360, 300);
    testsupport::runUntilIdle();
    EXPECT_EQ(list->height(), area->viewport()->height());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 120);
}

TEST_F(NuvoNestedScrollAreaTest, DownScrollsTheHeaderAwayFirstAndUpBringsTheListToItsTopFirst)
{
    // Down: the header goes, the list stays at its top until the header is gone.
    int turns = 0;
    // The cap of 50 turns ends the loop if the header stops moving; the check after it then fails
    // instead of the test hanging.
    while (area->headerOffset() < 120 && turns++ < 50) {
        nestedScrollWheel(list->viewport(), -120);
        EXPECT_EQ(inner(), 0);
    }
    EXPECT_EQ(area->headerOffset(), 120);
    nestedScrollWheel(list->viewport(), -120);
    EXPECT_GT(inner(), 0);
    EXPECT_EQ(area->headerOffset(), 120);
    nestedScrollWheel(list->viewport(), -120);
    const int scrolled = inner();

    // Up: the list first, the header only once the list is back at its top.
    turns = 0;
    while (inner() > 0 && turns++ < 50) {
        nestedScrollWheel(list->viewport(), 120);
        EXPECT_EQ(area->headerOffset(), 120);
    }
    // Shows the upward loop began with a scrolled list; from 0 it would have checked nothing.
    EXPECT_GT(scrolled, 0);
    EXPECT_EQ(inner(), 0);
    turns = 0;
    while (area->headerOffset() > 0 && turns++ < 50)
        nestedScrollWheel(list->viewport(), 120);
    EXPECT_EQ(area->headerOffset(), 0);
    EXPECT_EQ(inner(), 0);
}

} // namespace

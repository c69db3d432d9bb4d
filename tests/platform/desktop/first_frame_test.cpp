#include "platform/desktop/first_frame.h"

#include "support/run_task.h"

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class PaintCount final : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// What is put in a window already on screen is drawn before the work waiting for the window's next paint runs,
// and that work runs once.
TEST(FirstFrameTest, AfterNextPaintRunsOnceWhatWasJustPutInTheWindowIsDrawn)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    testsupport::runUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); });
    settle();

    auto *content = new PaintCount(&window);
    content->resize(200, 100);
    content->show();
    int runs = 0;
    int paintsWhenRun = -1;
    FirstFrame::afterNextPaint(&window, [&] {
        ++runs;
        paintsWhenRun = content->paints;
    });
    EXPECT_EQ(runs, 0) << "not before the loop turns";
    testsupport::runUntil([&] { return runs > 0; });
    EXPECT_GE(paintsWhenRun, 1);
    settle();
    EXPECT_EQ(runs, 1);
}

} // namespace

/*
 * Checks when a requested scroll to the end of the timeline really happens, and whether it jumps
 * or glides. The fixture fills a view 600 pixels high with 60 messages and parks it at the top, so
 * a scroll shows as a change in distanceFromEnd(). A request is only scheduled at first, so each
 * test drains the events before it reads the position.
 */
#include "components/messages/message_timeline_bottom_scroller.h"
#include "components/messages/message_timeline_view.h"

#include "message_timeline_test_messages.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QApplication>
#include <QPropertyAnimation>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace timelinetest;

class MessageTimelineBottomScrollerTest : public ::testing::Test {
protected:
    testsupport::FakeClock clock { beijing(2024, 3, 6, 9, 0) };
    MessageTimelineView view { kShanghai, clock };
    MessageTimelineBottomScroller scroller { &view };
    bool glide = false;

    void SetUp() override
    {
        view.resize(390, 600);
        view.show();
        // Asked through the captured fixture, so a test switches gliding on by setting the flag
        // between two requests.
        scroller.setGlide([this] { return glide; });
        MessageTimelineInput input;
        for (int i = 0; i < 60; ++i)
            input.messages.append(textMessage(QStringLiteral("b%1").arg(i), beijing(2024, 3, 1, 8, 0) + std::chrono::minutes(i),
                QStringLiteral("alice"), false, QStringLiteral("第 %1 条").arg(i).repeated(1 + i % 3)));
        view.setInput(input);
        QApplication::processEvents();
        view.verticalScrollBar()->setValue(0);
    }
};

TEST_F(MessageTimelineBottomScrollerTest, OpeningJumpsToTheEndOnceLaidOutUnlessThePageStoppedShowingTheList)
{
    bool active = false;
    scroller.setActive([&active] { return active; });
    scroller.scrollToBottom(true);
    testsupport::drainEvents();
    EXPECT_GT(view.distanceFromEnd(), 0) << "a page that is loading or shows an error is left alone";

    active = true;
    scroller.scrollToBottom(true);
    testsupport::drainEvents();
    EXPECT_EQ(view.distanceFromEnd(), 0);
}

TEST_F(MessageTimelineBottomScrollerTest, OneRequestPerLayoutGlidesOnlyWhenAllowed)
{
    scroller.scrollToBottom(false);
    // The second request comes while the first is still scheduled; one drain settles both.
    scroller.scrollToBottom(false);
    EXPECT_TRUE(scroller.isScheduled());
    testsupport::drainEvents();
    EXPECT_FALSE(scroller.isScheduled());
    EXPECT_EQ(view.distanceFromEnd(), 0) << "the window just changed: a jump";

    view.verticalScrollBar()->setValue(0);
    glide = true;
    scroller.scrollToBottom(false);
    testsupport::drainEvents();
    auto *animation = view.findChild<QPropertyAnimation *>();
    ASSERT_NE(animation, nullptr);
    // Still running after the drain tells a glide from a jump, which would already have arrived.
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    testsupport::runUntil([this] { return view.distanceFromEnd() == 0; });
}

} // namespace

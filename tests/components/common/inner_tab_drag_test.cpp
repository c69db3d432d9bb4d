/*
 * Feeds hand-made mouse events to the drag detector and checks when a press and release make a tab
 * swipe. The detector remembers one press between calls, so each release is judged against the
 * press fed before it, and release or reset clears it.
 */
#include "components/common/inner_tab_drag.h"

#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// All three positions are the same point, so the result does not depend on which of them the
// detector reads.
QMouseEvent innerDragMouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    return QMouseEvent(type, QPointF(at), QPointF(at), QPointF(at), button, button, Qt::NoModifier);
}

TEST(InnerTabDragTest, ADragFarEnoughAcrossIsASwipeTowardsTheNeighbouringTab)
{
    struct Case {
        const char *name;
        QPoint release;
        std::optional<PrimaryTabSwipeDirection> swipe;
    };
    // Each press is at (200, 200). A release at x 128 is 72 across and counts, 129 is 71 and does
    // not. Moving 80 across also fails with 80 or 90 down: across must be strictly larger.
    const std::vector<Case> cases = {
        { "72 to the left", { 128, 200 }, PrimaryTabSwipeDirection::left },
        { "72 to the right", { 272, 200 }, PrimaryTabSwipeDirection::right },
        { "71 across", { 129, 200 }, std::nullopt },
        { "more down than across", { 120, 290 }, std::nullopt },
        { "as much down as across", { 120, 280 }, std::nullopt },
    };
    QWidget page;
    auto *area = new QWidget(&page);
    auto *child = new QWidget(area);
    page.show();
    InnerTabDrag drag(&page, area);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QMouseEvent press = innerDragMouse(QEvent::MouseButtonPress, { 200, 200 });
        const InnerTabDrag::Step pressed = drag.feed(child, &press);
        EXPECT_TRUE(pressed.pressed);
        // True on each pass only because the release before it cleared the recorded press.
        EXPECT_TRUE(pressed.firstPress);
        QMouseEvent release = innerDragMouse(QEvent::MouseButtonRelease, c.release);
        EXPECT_EQ(drag.feed(child, &release).swipe, c.swipe);
        EXPECT_FALSE(drag.isPressed());
    }
}

TEST(InnerTabDragTest, PressesOutsideTheAreaOrWithAnotherButtonOrWhileHiddenDoNotCount)
{
    QWidget page;
    auto *area = new QWidget(&page);
    auto *outside = new QWidget(&page);
    page.show();
    InnerTabDrag drag(&page, area);

    QMouseEvent press = innerDragMouse(QEvent::MouseButtonPress, { 200, 200 });
    QMouseEvent release = innerDragMouse(QEvent::MouseButtonRelease, { 50, 200 });
    EXPECT_FALSE(drag.feed(outside, &press).pressed);
    EXPECT_FALSE(drag.feed(area, &release).swipe) << "no press was recorded";

    QMouseEvent right = innerDragMouse(QEvent::MouseButtonPress, { 200, 200 }, Qt::RightButton);
    EXPECT_FALSE(drag.feed(area, &right).pressed);

    EXPECT_TRUE(drag.feed(area, &press).pressed);
    // No release came in between, so the press is still held and this one is not a first press.
    EXPECT_FALSE(drag.feed(area, &press).firstPress) << "a second press replaces the first";
    drag.reset();
    EXPECT_FALSE(drag.feed(area, &release).swipe) << "reset forgets the press";

    // Hiding the page hides the area inside it as well, and the same press that counted above is
    // now ignored.
    page.hide();
    EXPECT_FALSE(drag.feed(area, &press).pressed);
}

} // namespace

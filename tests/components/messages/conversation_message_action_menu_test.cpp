/*
 * Checks the pop-up menu of message actions, from the arithmetic that places it to the run of a
 * clicked action. The controller holds whether a menu is showing, and the presenter turns that
 * into a menu widget inside the window, so the tests call show or dismiss on the controller, let
 * events run and then look at the presenter's menu. Real widgets are used, and clicks go to the
 * cells or to the area around the panel. The order of closing the menu and running the action is
 * what several of these tests protect.
 */
#include "components/messages/conversation_message_action_menu.h"
#include "components/messages/conversation_message_action_menu_presenter.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"

#include "support/run_task.h"

#include <QApplication>
#include <QFrame>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ConversationMessageActionMenuTest, PlacesTheMenuNextToThePointerInsideTheWindow)
{
    struct Case {
        const char *name;
        int actions;
        QPointF pointer;
        int width;
        int columns;
        int rows;
        QRect panel;
    };
    // Cells are 58 px square, the side margin is 12 and the gap to the pointer 18. With four
    // actions at (300, 500) the panel is 4 * 58 = 232 wide, so left is 300 - 116 = 184 and top is
    // 500 - 18 - 58 = 424. At x = 795 the centred left of 708 is pulled back to 800 - 12 - 174 =
    // 614. In a window 40 wide no cell fits, yet one column is kept and the left margin wins.
    const QList<Case> cases = {
        // floor(176 / 58) = 3 columns, two rows; above would start at -34, so the menu opens below.
        { "narrow window, press near the top", 4, { 100, 100 }, 200, 3, 2, { 13, 118, 174, 116 } },
        { "room above", 4, { 300, 500 }, 800, 4, 1, { 184, 424, 232, 58 } },
        { "near the right edge", 3, { 795, 500 }, 800, 3, 1, { 614, 424, 174, 58 } },
        { "near the left edge", 3, { 2, 500 }, 800, 3, 1, { 12, 424, 174, 58 } },
        { "narrower than one cell", 2, { 20, 500 }, 40, 1, 2, { 12, 366, 58, 116 } },
        { "not a number", 1, { 100, std::numeric_limits<double>::quiet_NaN() }, 800, 1, 1, {} },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const auto geometry = ConversationMessageActionMenuGeometry::place(row.actions, row.pointer, row.width);
        EXPECT_EQ(geometry.columns, row.columns);
        EXPECT_EQ(geometry.rows, row.rows);
        // Columns and rows depend only on the action count and the width, so they are still
        // checked for a NaN pointer; its position has no expected value.
        if (!std::isnan(row.pointer.y()))
            EXPECT_EQ(geometry.panel, row.panel);
    }
    // No actions gives 0 columns, unlike the narrow window, which is raised to 1.
    EXPECT_EQ(ConversationMessageActionMenuGeometry::place(0, { 1, 1 }, 800).columns, 0);
}

TEST(ConversationMessageActionMenuTest, ACellClosesTheMenuFirstThenRunsItsActionAndTheBarrierRunsNothing)
{
    QWidget window;
    window.resize(600, 800);
    window.show();
    ConversationMessageActionOverlayController controller;
    const ConversationMessageActionMenuPresenter presenter(controller, &window);
    QStringList ran;
    // Starts as true so that the check below fails if the copy action does not run at all.
    bool menuOpenWhileRunning = true;
    const QList<ConversationMessageAction> actions = {
        { ConversationMessageActionIcon::Copy, QStringLiteral("复制"),
            [&] {
                ran << QStringLiteral("copy");
                menuOpenWhileRunning = controller.isShowing();
            } },
        { ConversationMessageActionIcon::Reply, QStringLiteral("回复"), [&] { ran << QStringLiteral("reply"); } },
    };

    // show takes a global position, while the panel's geometry further down is relative to its
    // parent.
    controller.show(actions, window.mapToGlobal(QPoint(300, 400)));
    QApplication::processEvents();
    ASSERT_NE(presenter.menu(), nullptr);
    const QList<QToolButton *> cells = presenter.menu()->panel()->findChildren<QToolButton *>();
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(cells[0]->text(), QStringLiteral("复制"));
    // Two cells make 116 px: left is 300 - 58 = 242 and top is 400 - 18 - 58 = 324.
    EXPECT_EQ(presenter.menu()->panel()->geometry(), QRect(242, 324, 116, 58));
    cells[0]->click();
    testsupport::drainEvents();
    EXPECT_EQ(ran, QStringList { QStringLiteral("copy") });
    EXPECT_FALSE(menuOpenWhileRunning);
    EXPECT_EQ(presenter.menu(), nullptr);

    // A second show replaces the first; a click on the barrier closes without running anything.
    controller.show(actions, window.mapToGlobal(QPoint(300, 400)));
    controller.show(actions, window.mapToGlobal(QPoint(100, 100)));
    testsupport::drainEvents();
    // Counts menu widgets in the window rather than asking the presenter, so a replaced menu left
    // behind would show up.
    EXPECT_EQ(window.findChildren<ConversationMessageActionMenu *>().size(), 1);
    // The point is in the menu's own coordinates, near the bottom right corner and far from the
    // panel opened around (100, 100).
    QTest::mouseClick(presenter.menu(), Qt::LeftButton, {}, QPoint(590, 790));
    testsupport::drainEvents();
    EXPECT_FALSE(controller.isShowing());
    // The one entry is the copy from the first click, so the barrier added nothing.
    EXPECT_EQ(ran.size(), 1);

    // An empty list shows nothing and closes what was open.
    controller.show(actions, window.mapToGlobal(QPoint(300, 400)));
    controller.show({}, window.mapToGlobal(QPoint(300, 400)));
    testsupport::drainEvents();
    EXPECT_FALSE(controller.isShowing());
    EXPECT_TRUE(window.findChildren<ConversationMessageActionMenu *>().isEmpty());
}

TEST(ConversationMessageActionMenuTest, TheFailedCopysLongestLabelShowsWholeInEveryCell)
{
    QWidget window;
    window.resize(440, 800);
    window.show();
    ConversationMessageActionOverlayController controller;
    const ConversationMessageActionMenuPresenter presenter(controller, &window);
    const QList<ConversationMessageAction> actions = {
        { ConversationMessageActionIcon::Copy, QStringLiteral("复制"), [] { } },
        { ConversationMessageActionIcon::Copy, QStringLiteral("重试"), [] { } },
        { ConversationMessageActionIcon::Copy, QStringLiteral("移除本地记录"), [] { } },
    };
    controller.show(actions, window.mapToGlobal(QPoint(220, 400)));
    QApplication::processEvents();
    ASSERT_NE(presenter.menu(), nullptr);
    const QList<QToolButton *> cells = presenter.menu()->panel()->findChildren<QToolButton *>();
    ASSERT_EQ(cells.size(), 3);
    for (QToolButton *cell : cells) {
        SCOPED_TRACE(cell->text().toStdString());
        // A cell narrower than its size hint would cut the label, so the fixed 58 px holds for the
        // height only.
        EXPECT_GE(cell->width(), cell->sizeHint().width());
        EXPECT_EQ(cell->height(), 58);
    }
    // The wider cells still keep the menu inside the window's margins.
    const QRect panel = presenter.menu()->panel()->geometry();
    EXPECT_GE(panel.left(), 12);
    EXPECT_LE(panel.right(), 440 - 12);
    // A panel three cells wide means the entries stay in one row. The margins leave 440 - 24 = 416
    // px, so a cell can grow to 138 px before that breaks.
    EXPECT_EQ(panel.width(), 3 * cells.first()->width());
}

TEST(ConversationMessageActionMenuTest, AClickedEntryRunsEvenWhenAnUpdateQueuedBeforeTheClickClosesTheMenu)
{
    QWidget window;
    window.resize(600, 800);
    window.show();
    ConversationMessageActionOverlayController controller;
    const ConversationMessageActionMenuPresenter presenter(controller, &window);
    QStringList ran;
    const QList<ConversationMessageAction> actions = {
        { ConversationMessageActionIcon::Copy, QStringLiteral("复制"), [&] { ran << QStringLiteral("copy"); } },
        { ConversationMessageActionIcon::Reply, QStringLiteral("回复"), [&] { ran << QStringLiteral("reply"); } },
    };
    controller.show(actions, window.mapToGlobal(QPoint(300, 400)));
    QApplication::processEvents();
    ASSERT_NE(presenter.menu(), nullptr);
    const QList<QToolButton *> cells = presenter.menu()->panel()->findChildren<QToolButton *>();
    ASSERT_EQ(cells.size(), 2);

    // A group's members or receipts arrive (or the opening jump to the newest message runs) in the turn after
    // the click: the list moves, which closes any menu still shown.
    QTimer::singleShot(0, &controller, [&controller] { controller.dismiss(); });
    cells[1]->click();
    testsupport::drainEvents();
    EXPECT_EQ(ran, QStringList { QStringLiteral("reply") });
    EXPECT_FALSE(controller.isShowing());
    EXPECT_EQ(presenter.menu(), nullptr);

    // A close that comes before the click still wins: the menu is gone and nothing runs.
    controller.show(actions, window.mapToGlobal(QPoint(300, 400)));
    QApplication::processEvents();
    // Dismissing may delete the menu, and a QPointer then turns null instead of dangling. The
    // check below accepts a deleted menu or one that is finished but still alive.
    const QPointer<ConversationMessageActionMenu> menu = presenter.menu();
    ASSERT_NE(menu, nullptr);
    controller.dismiss();
    testsupport::drainEvents();
    EXPECT_TRUE(menu.isNull() || menu->isFinished());
    EXPECT_EQ(ran.size(), 1);
}

} // namespace

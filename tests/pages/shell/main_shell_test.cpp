#include "pages/shell/main_shell.h"

#include "pages/shell/main_tab_bar_style.h"

#include "pages/shell/main_tab_bar.h"
#include "pages/shell/message_tab_badge.h"
#include "pages/shell/primary_tab_swipe_scope.h"
#include "pages/shell/shell_navigation.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "support/run_task.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>

#include <QElapsedTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using Direction = PrimaryTabSwipeDirection;

// Records what the shell asks of the router.
class RecordingNavigation final : public ShellNavigation {
public:
    // The shell reads this back through currentBranchIndex, so a test can change it directly to
    // act as if the router had moved by itself.
    int current = 0;
    QList<std::pair<int, bool>> switches;

    [[nodiscard]] int currentBranchIndex() const override { return current; }
    void goBranch(int index, bool initialLocation) override
    {
        switches.append({ index, initialLocation });
        // Following the request is what lets a second tap on the same tab count as a tap on the
        // selected one.
        current = index;
    }
};

class MainShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Inside a window, as in the router's root stack: a window would hold its layout's minimum size.
        shell.setParent(&host);
        host.resize(390, 800);
        shell.resize(390, 800);
        shell.setLocation(QStringLiteral("/home"));
    }

    // The distance goes in as two equal steps that the shell has to add up: 72 arrives as 36 and
    // 36, so neither step alone reaches the limit. A positive distance is a drag to the right,
    // towards the lower index.
    void dragOn(int tab, double distance)
    {
        navigation.current = tab;
        shell.setLocation(MainShellTestRoots().at(tab));
        shell.beginDrag();
        shell.updateDrag(distance / 2);
        shell.updateDrag(distance / 2);
        shell.endDrag();
    }

    // The position in this list is the branch index, so 3 is the messages tab and 4 is mine.
    static QStringList MainShellTestRoots()
    {
        return { QStringLiteral("/home"), QStringLiteral("/discover"), QStringLiteral("/groups"),
            QStringLiteral("/messages"), QStringLiteral("/mine") };
    }

    // The order of these members matters. The shell is a child of host but is held by value, so it
    // must be destroyed before host, which would otherwise delete it as a child. It also refers to
    // navigation and refresh, which therefore come before it.
    QWidget host;
    RecordingNavigation navigation;
    qint64 now = 0;
    // Reads now at each call, so time stands still until a test sets it.
    PrimaryTabRefresh refresh { [this] { return now; } };
    MainShell shell { navigation, &refresh };
};

TEST_F(MainShellTest, BadgeShowsTheCountUpTo99)
{
    struct Row {
        int count;
        const char *text;
        bool visible;
    };
    // 99 and 100 are the two sides of the limit: 99 is written out and 100 becomes 99+. Zero
    // leaves an empty text and a hidden badge.
    for (const Row &row : { Row { 0, "", false }, Row { 1, "1", true }, Row { 99, "99", true }, Row { 100, "99+", true },
             Row { 12345, "99+", true } }) {
        SCOPED_TRACE(row.count);
        shell.setUnreadBadgeCount(row.count);
        EXPECT_EQ(shell.tabBar()->badge()->text(), QString::fromUtf8(row.text));
        // The host is not shown in this test, so isVisible would be false for each row;
        // isVisibleTo asks only whether the badge itself is hidden within the bar.
        EXPECT_EQ(shell.tabBar()->badge()->isVisibleTo(shell.tabBar()), row.visible);
    }
    EXPECT_EQ(MainTabBar::labels(),
        QStringList({ QStringLiteral("首页"), QStringLiteral("社区"), QStringLiteral("社群"), QStringLiteral("消息"),
            QStringLiteral("我的") }));
}

// Pixels of the colour in the upper half of the widget, where a tab draws its icon above the label.
int MainShellIconPixels(QWidget *widget, const QColor &color)
{
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height() / 2; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The differences of the three channels are added up, which lets slightly blended edge
            // pixels count. A pixel off by 7 in each channel gives 21 and counts; one off by 8 in
            // each gives 24 and does not.
            const int distance = std::abs(pixel.red() - color.red()) + std::abs(pixel.green() - color.green())
                + std::abs(pixel.blue() - color.blue());
            if (distance < 24)
                ++count;
        }
    }
    return count;
}

TEST_F(MainShellTest, EachTabDrawsItsOwnIconFilledInBrandGreenOnlyWhileSelected)
{
    const MainTabBarStyle style = MainTabBarStyle::fromTheme();
    QList<QImage> outlines;
    for (int i = 0; i < 5; ++i) {
        const QIcon icon = shell.tabBar()->button(i)->icon();
        ASSERT_FALSE(icon.isNull()) << i;
        outlines << icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::Off).toImage();
        EXPECT_NE(outlines.back(), icon.pixmap(QSize(24, 24), QIcon::Normal, QIcon::On).toImage()) << i;
        // Compares with the earlier tabs only, so each of the ten pairs is looked at once.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(outlines.at(j), outlines.back()) << j << " and " << i;
    }

    // Showing the window and draining its events lets the layout give the buttons their sizes
    // before they are grabbed.
    host.show();
    testsupport::drainEvents();
    for (const int selected : { 0, 3 }) {
        SCOPED_TRACE(selected);
        shell.tabBar()->setCurrentIndex(selected);
        for (int i = 0; i < 5; ++i) {
            QWidget *button = shell.tabBar()->button(i);
            const int green = MainShellIconPixels(button, style.selectedLabel);
            const int grey = MainShellIconPixels(button, style.unselectedLabel);
            // The wanted colour needs a minimum number of pixels, while the other colour must be
            // absent altogether. An icon that is only partly recoloured therefore fails.
            if (i == selected) {
                EXPECT_GT(green, 40) << i;
                EXPECT_EQ(grey, 0) << i;
            } else {
                EXPECT_EQ(green, 0) << i;
                EXPECT_GT(grey, 20) << i;
            }
        }
    }
}

TEST_F(MainShellTest, TheTabBarShowsOnlyOnTabRootsAndInRoomyWindows)
{
    for (const QString &root : MainShellTestRoots())
        EXPECT_TRUE(MainShell::shouldShowTabBar(root)) << root.toStdString();
    // A path below a root is not a root itself, even though it belongs to the same tab.
    EXPECT_FALSE(MainShell::shouldShowTabBar(QStringLiteral("/mine/settings")));
    EXPECT_FALSE(MainShell::shouldShowTabBar(QStringLiteral("/home/hall-of-fame")));

    EXPECT_TRUE(shell.tabBar()->isVisibleTo(&shell));
    shell.setLocation(QStringLiteral("/mine/settings"));
    EXPECT_FALSE(shell.tabBar()->isVisibleTo(&shell));
    navigation.current = 4;
    shell.beginDrag();
    // 200 pixels is far beyond the 72 that switch tabs, and tab 4 has a neighbour on this side, so
    // the hidden bar is what stops the switch.
    shell.updateDrag(200);
    shell.endDrag();
    EXPECT_TRUE(navigation.switches.isEmpty()) << "no swipe where the tab bar is hidden";

    // Back on a root path, so that the height of 58 is the one reason left for the bar to be
    // hidden.
    shell.setLocation(QStringLiteral("/home"));
    host.show();
    shell.resize(390, 58);
    testsupport::drainEvents();
    EXPECT_FALSE(shell.tabBar()->isVisibleTo(&shell));
}

TEST_F(MainShellTest, SwipeTargetsStopAtTheEnds)
{
    // A swipe to the left raises the index and one to the right lowers it. There is no wrapping: 4
    // going left and 0 going right have no target. With the last argument true even tab 1, which
    // has a neighbour at 0, gets none.
    EXPECT_EQ(MainShell::primarySwipeTarget(0, Direction::left, false), 1);
    EXPECT_EQ(MainShell::primarySwipeTarget(3, Direction::left, false), 4);
    EXPECT_EQ(MainShell::primarySwipeTarget(4, Direction::left, false), std::nullopt);
    EXPECT_EQ(MainShell::primarySwipeTarget(0, Direction::right, false), std::nullopt);
    EXPECT_EQ(MainShell::primarySwipeTarget(1, Direction::right, false), 0);
    EXPECT_EQ(MainShell::primarySwipeTarget(1, Direction::right, true), std::nullopt);
}

TEST_F(MainShellTest, DragsOf72PixelsMoveToTheNeighbouringTab)
{
    // 71.9 stays just under the limit and 72 reaches it, so the limit itself counts as a swipe.
    dragOn(1, 71.9);
    EXPECT_TRUE(navigation.switches.isEmpty());
    dragOn(1, 72);
    ASSERT_EQ(navigation.switches.size(), 1);
    EXPECT_EQ(navigation.switches.last(), std::make_pair(0, false));
    dragOn(4, -72);
    EXPECT_EQ(navigation.switches.size(), 1) << "nothing to the right of mine";
    dragOn(2, -100);
    EXPECT_EQ(navigation.switches.last(), std::make_pair(3, false));

    // The discover screen keeps the swipe while it is not on its first inner tab.
    bool firstInnerTab = false;
    // Returning true keeps the swipe for the screen, so the shell does not switch. The flag is
    // captured by reference, which lets the test change the answer without registering again.
    const auto registration = shell.swipeController().registerConsumer(
        1, [&](Direction direction) { return direction == Direction::right && !firstInnerTab; });
    navigation.switches.clear();
    dragOn(1, 80);
    EXPECT_TRUE(navigation.switches.isEmpty());
    firstInnerTab = true;
    dragOn(1, 80);
    EXPECT_EQ(navigation.switches.size(), 1);
    // The consumer refers to a local variable while the shell lives on after the test body, so it
    // has to be removed here.
    shell.swipeController().unregisterConsumer(1, registration);
}

TEST_F(MainShellTest, ADragEndingOnAnotherTabOrWhileEditingDoesNothing)
{
    navigation.current = 1;
    shell.setLocation(QStringLiteral("/discover"));
    shell.beginDrag();
    // Far enough to move from tab 1 to tab 0, had the drag ended on the tab where it began.
    shell.updateDrag(100);
    navigation.current = 2; // a tap switched the tab meanwhile
    shell.endDrag();
    EXPECT_TRUE(navigation.switches.isEmpty());

    auto *field = new QLineEdit(&host);
    host.show();
    host.activateWindow();
    // A field gets the keyboard focus only in the active window, so activation is awaited before
    // the focus is set.
    testsupport::runUntil([&] { return QApplication::activeWindow() == &host; }, std::chrono::seconds(2));
    field->setFocus();
    testsupport::runUntil([&] { return field->hasFocus(); }, std::chrono::seconds(2));
    dragOn(1, 100);
    // The direct request is tried as well as the drag, since both have to respect the focused
    // field.
    shell.requestPrimaryTabSwipe(1, Direction::right);
    EXPECT_TRUE(navigation.switches.isEmpty());
}

TEST_F(MainShellTest, TabTapsRefreshTheSelectedTabAndTheMessageSummary)
{
    int summaryRefreshes = 0;
    shell.setMessageSummaryRefresh([&] { ++summaryRefreshes; });
    now = 1000;
    // The recorder starts on 0, so this tap moves to 3 with false. The same tap again finds 3
    // already current and asks for its initial location with true. The summary is refreshed both
    // times.
    shell.selectDestination(3);
    EXPECT_EQ(summaryRefreshes, 1);
    EXPECT_EQ(navigation.switches.last(), std::make_pair(3, false));
    EXPECT_TRUE(refresh.state().isEmpty()) << "moving to another tab is no refresh";
    shell.selectDestination(3);
    EXPECT_EQ(summaryRefreshes, 2);
    EXPECT_EQ(navigation.switches.last(), std::make_pair(3, true));
    EXPECT_TRUE(refresh.state().isEmpty()) << "the messages tab takes no refresh request";
    shell.selectDestination(0);
    // The first tap on 0 only moves there from 3; the second one raises the generation to 1.
    shell.selectDestination(0);
    EXPECT_EQ(refresh.generation(0), 1);
    EXPECT_EQ(navigation.switches.last(), std::make_pair(0, true));
}

TEST_F(MainShellTest, TabScreensFindTheShellsSwipeController)
{
    // A child of a branch stack, like a real tab screen, so the lookup can climb the parents to
    // the shell. A widget with no parent finds nothing and gets null.
    QWidget screen(shell.branchStack(2));
    EXPECT_EQ(PrimaryTabSwipeScope::maybeOf(&screen), &shell.swipeController());
    QWidget outside;
    EXPECT_EQ(PrimaryTabSwipeScope::maybeOf(&outside), nullptr);
}

TEST_F(MainShellTest, ATabChangeSlidesToTheBranchInAQuarterSecondAndWheelsDoNotMoveIt)
{
    host.show();
    QWidget *home = shell.branchStack(0);
    QWidget *messages = shell.branchStack(3);
    testsupport::runUntil([&] { return home->isVisible(); });
    EXPECT_EQ(home->geometry().topLeft(), QPoint(0, 0));
    EXPECT_FALSE(messages->isVisible());

    // Started before showBranch so that the measured time covers the whole slide.
    QElapsedTimer clock;
    clock.start();
    shell.showBranch(3);
    EXPECT_EQ(shell.tabBar()->currentIndex(), 3);
    // Under way the branches move together: some branch shows away from its resting place.
    testsupport::runUntil([&] {
        for (int i = 0; i < MainShell::kBranchCount; ++i) {
            QWidget *stack = shell.branchStack(i);
            if (stack->isVisible() && stack->x() != 0)
                return true;
        }
        return false;
    });
    // The slide is over only when the new branch rests at 0 and the old one is hidden; position
    // alone would not show that the old page is gone.
    testsupport::runUntil([&] { return messages->isVisible() && messages->x() == 0 && !home->isVisible(); });
    // The limit is 200 rather than the full 250 milliseconds, which leaves room for coarse timers
    // yet still fails on an instant change.
    EXPECT_GE(clock.elapsed(), 200) << "the slide takes its time";

    // A horizontal wheel over the shell does not leave the branch.
    auto *pages = shell.findChild<QWidget *>(QStringLiteral("primary-branch-page-view"));
    ASSERT_TRUE(pages);
    // Both deltas are purely horizontal, and sendEvent delivers the event before it returns, so
    // the position can be checked directly afterwards.
    QWheelEvent wheel(QPointF(50, 50), pages->mapToGlobal(QPointF(50, 50)), QPoint(-200, 0), QPoint(-240, 0),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pages, &wheel);
    EXPECT_EQ(messages->x(), 0) << "a swipe would move the pages at once";
    EXPECT_TRUE(messages->isVisible());
}

} // namespace

/*
 * Exercises the friends tab as a shown widget over a fixture filled with many friends. The first
 * test follows the list, the alphabet rail and the search field as they affect one another:
 * jumping or scrolling moves the marked letter, and typing filters the sections and hides the
 * rail. The second checks the refresh keys. Loading and scrolling finish asynchronously, so the
 * tests run the event loop until the state they need appears.
 */
#include "pages/messages/friends_tab.h"

#include "pages/messages/friends_alphabet_rail.h"
#include "pages/messages/friends_tab_delegate.h"
#include "pages/messages/friends_tab_model.h"
#include "viewmodels/messages/friends_tab_fixture.h"
#include "viewmodels/messages/friends_tab_state.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTest>

namespace {

using friendstabtest::FriendsTabFixture;
using friendstabtest::manyFriends;
using testsupport::drainEvents;
using testsupport::runUntil;

TEST(FriendsTabWidgetTest, ListsSectionsAndJumpsToALetterFromTheRail)
{
    // Zero and an unknown count both give no badge; 99 is still written out, while 120 is cut to
    // 99+.
    EXPECT_EQ(FriendsTabDelegate::badgeText(0), QString());
    EXPECT_EQ(FriendsTabDelegate::badgeText(std::nullopt), QString());
    EXPECT_EQ(FriendsTabDelegate::badgeText(99), QStringLiteral("99"));
    EXPECT_EQ(FriendsTabDelegate::badgeText(120), QStringLiteral("99+"));

    FriendsTabFixture f(manyFriends());
    FriendsTab tab(new FriendsTabState(*f.container));
    tab.resize(420, 640);
    tab.show();
    // The # section closes the list, so its header having a row shows that the friends are loaded.
    // A letter without a header gives -1.
    runUntil([&tab] { return tab.model()->headerRow(QStringLiteral("#")) > 0; });
    // A look at the tab under a real display when FRIENDS_SHOTS_DIR names a folder.
    if (const QString folder = qEnvironmentVariable("FRIENDS_SHOTS_DIR"); !folder.isEmpty()) {
        tab.state()->setShortcutCounts(3, 120);
        for (const QSize size : { QSize(420, 640), QSize(1200, 800) }) {
            tab.resize(size);
            drainEvents();
            tab.grab().save(folder + QStringLiteral("/friends-%1.png").arg(size.width()));
        }
        // Restores the first size, since the position checks below depend on the viewport.
        tab.resize(420, 640);
        drainEvents();
    }
    // Two fixed cards take rows 0 and 1, so the first letter header is at row 2.
    EXPECT_EQ(tab.model()->rowAt(0).cardId, FriendsTabModel::kNewFriendsCard);
    EXPECT_EQ(tab.model()->rowAt(1).cardId, FriendsTabModel::kGroupNotificationsCard);
    EXPECT_EQ(tab.model()->rowAt(2).letter, QStringLiteral("A"));
    EXPECT_TRUE(tab.rail()->isVisible());
    EXPECT_EQ(tab.rail()->markedLetter(), QStringLiteral("A"));

    tab.jumpToLetter(QStringLiteral("M"));
    // The rail marks the target at once, before the scroll has finished.
    EXPECT_EQ(tab.rail()->markedLetter(), QStringLiteral("M"));
    runUntil([&tab] { return !tab.state()->isJumping(); });
    drainEvents();
    const QRect header = tab.list()->visualRect(tab.model()->index(tab.model()->headerRow(QStringLiteral("M"))));
    // The header comes to rest 4% below the top, within 2 pixels: a viewport 500 high would put it
    // at 20, and 18 to 22 pass.
    EXPECT_NEAR(header.top(), tab.list()->viewport()->height() * 0.04, 2);
    EXPECT_EQ(tab.rail()->markedLetter(), QStringLiteral("M"));

    // Scrolled to the end, the last section is marked.
    tab.list()->verticalScrollBar()->setValue(tab.list()->verticalScrollBar()->maximum());
    runUntil([&tab] { return tab.rail()->markedLetter() == QStringLiteral("#"); });

    EXPECT_FALSE(tab.clearAction()->isVisible());
    // A lone space does not count as typed text, so the clear action stays hidden.
    tab.searchField()->setText(QStringLiteral(" "));
    EXPECT_FALSE(tab.clearAction()->isVisible());
    tab.searchField()->setText(QStringLiteral("M友"));
    EXPECT_TRUE(tab.clearAction()->isVisible());
    // The clear action reacts immediately, but the rail is checked only after pending events have
    // run.
    drainEvents();
    EXPECT_FALSE(tab.rail()->isVisible());
    EXPECT_GE(tab.model()->headerRow(QStringLiteral("M")), 0);
    EXPECT_EQ(tab.model()->headerRow(QStringLiteral("A")), -1);
}

// F5 and Ctrl+R pull to refresh while the search field is being typed in.
TEST(FriendsTabWidgetTest, F5OrCtrlRRefreshesWhileTheSearchFieldHasTheFocus)
{
    FriendsTabFixture f(manyFriends());
    auto *state = new FriendsTabState(*f.container);
    // Declared before the tab, so the counter outlives the callback that holds a reference to it.
    int pulls = 0;
    state->setSummaryRefresh([&pulls]() -> QCoro::Task<void> {
        ++pulls;
        co_return;
    });
    FriendsTab tab(state);
    tab.resize(420, 640);
    tab.show();
    tab.activateWindow();
    // Keyboard focus needs an active window, so the test stops here if activation fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tab));
    tab.searchField()->setFocus();
    ASSERT_TRUE(tab.searchField()->hasFocus());
    // The key goes to the search field itself, which proves that the field does not swallow it.
    QTest::keyClick(tab.searchField(), Qt::Key_F5);
    EXPECT_EQ(pulls, 1);
    QTest::keyClick(tab.searchField(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(pulls, 2);
    runUntil([&tab] { return tab.model()->headerRow(QStringLiteral("#")) > 0; });
}

} // namespace

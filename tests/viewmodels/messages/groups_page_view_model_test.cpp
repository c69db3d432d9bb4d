/*
 * Checks the page's answers about swipes between its tabs and about the shared search text. Both
 * depend on the holder's state, so a test first changes the page or the query and then asks.
 */
#include "viewmodels/messages/groups_page_view_model.h"

#include <gtest/gtest.h>

namespace {

TEST(GroupsPageViewModelTest, OnlyTheEdgeTabsPassASwipeOnToTheShell)
{
    struct Row {
        GroupsTabKind tab;
        PrimaryTabSwipeDirection direction;
        bool passes;
    };
    const QList<Row> rows {
        { GroupsTabKind::joined, PrimaryTabSwipeDirection::right, true },
        { GroupsTabKind::joined, PrimaryTabSwipeDirection::left, false },
        { GroupsTabKind::managed, PrimaryTabSwipeDirection::right, false },
        { GroupsTabKind::managed, PrimaryTabSwipeDirection::left, false },
        { GroupsTabKind::recommended, PrimaryTabSwipeDirection::left, true },
        { GroupsTabKind::recommended, PrimaryTabSwipeDirection::right, false },
    };
    // Each row gets a fresh holder, so no tab carries over. Passing a swipe on and consuming it
    // must be opposites: on joined, a right swipe leaves the page while a left one stays inside.
    for (const Row &row : rows) {
        // Puts the tab in the tens and the direction in the units, so a failure names its row.
        SCOPED_TRACE(int(row.tab) * 10 + int(row.direction));
        GroupsPageViewModel holder;
        holder.pageChanged(int(row.tab));
        EXPECT_EQ(holder.passesBoundarySwipe(row.direction), row.passes);
        EXPECT_EQ(holder.canConsumeInnerTabSwipe(row.direction), !row.passes);
    }
}

TEST(GroupsPageViewModelTest, TheSearchTextIsSharedAndKeptAsTyped)
{
    GroupsPageViewModel holder;
    holder.setQuery(QStringLiteral("   "));
    EXPECT_FALSE(holder.showsClear()) << "blanks show no clear button";
    EXPECT_EQ(holder.state().query, QStringLiteral("   "));
    holder.setQuery(QStringLiteral(" 摄影 "));
    // Changing the page must leave the query alone, spaces included, while the hint follows the
    // new tab.
    holder.pageChanged(2);
    EXPECT_EQ(holder.state().query, QStringLiteral(" 摄影 "));
    EXPECT_EQ(GroupsPageViewModel::searchHint(holder.state().currentTab), QStringLiteral("搜索推荐社群"));
    EXPECT_TRUE(holder.showsClear());
    holder.clearQuery();
    EXPECT_EQ(holder.state().query, QString());
}

} // namespace

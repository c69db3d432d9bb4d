/*
 * Checks how PrimaryTabRefresh counts refresh requests per tab, which requests it drops and how it
 * marks a generation as background. Time comes from the fixture's own number, so it passes only
 * when a test adds to now, and the 500 ms window can be tested exactly. An accepted request raises
 * the tab's generation by one, and the tests read the result through generation(), state() and the
 * change signals.
 */
#include "stores/navigation/primary_tab_refresh.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

struct RefreshFixture {
    qint64 now = 10'000;
    // The clock reads now through this, and now is declared first, so it has its value before
    // refresh is constructed.
    PrimaryTabRefresh refresh { [this] { return now; } };
};

TEST(PrimaryTabRefreshTest, OnlyTabsThatTakeRequestsChange)
{
    RefreshFixture f;
    QSignalSpy changes(&f.refresh, &PrimaryTabRefresh::stateChanged);
    // Both kinds are tried on each tab, since a background request must not get past the tab check
    // either.
    for (const int tab : { 3, 5, -1 }) {
        f.refresh.requestRefresh(tab);
        f.refresh.requestRefresh(tab, true);
    }
    EXPECT_TRUE(f.refresh.state().isEmpty());
    EXPECT_EQ(changes.count(), 0);

    for (const int tab : { 0, 1, 2, 4 })
        f.refresh.requestRefresh(tab);
    EXPECT_EQ(f.refresh.state(), (QMap<int, qint64> { { 0, 1 }, { 1, 1 }, { 2, 1 }, { 4, 1 } }));
    // A tab without an entry in the map reads as generation 0.
    EXPECT_EQ(f.refresh.generation(3), 0);
    EXPECT_EQ(changes.count(), 4);
}

TEST(PrimaryTabRefreshTest, ForegroundWindowOfOneTab)
{
    // The window is open at its end: a second request at 10'499 is dropped, one at 10'500 is
    // accepted.
    const struct {
        qint64 later;
        qint64 generation;
    } cases[] = { { 0, 1 }, { 499, 1 }, { 500, 2 }, { 501, 2 } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.later);
        RefreshFixture f;
        f.refresh.requestRefresh(PrimaryTabRefresh::home);
        f.now += c.later;
        f.refresh.requestRefresh(PrimaryTabRefresh::home);
        EXPECT_EQ(f.refresh.generation(PrimaryTabRefresh::home), c.generation);
        // The window is per tab: another tab is never held back by it.
        f.refresh.requestRefresh(PrimaryTabRefresh::mine);
        EXPECT_EQ(f.refresh.generation(PrimaryTabRefresh::mine), 1);
    }
}

TEST(PrimaryTabRefreshTest, BackgroundGenerations)
{
    RefreshFixture f;
    QSignalSpy generations(&f.refresh, &PrimaryTabRefresh::generationChanged);
    const int groups = PrimaryTabRefresh::groups;
    // The clock stands still here, so all four requests fall in the same millisecond and still
    // count.
    for (int i = 0; i < 4; ++i)
        f.refresh.requestRefresh(groups, true); // background requests are never dropped
    ASSERT_EQ(f.refresh.generation(groups), 4);

    f.refresh.requestRefresh(groups, true);
    EXPECT_EQ(f.refresh.generation(groups), 5);
    EXPECT_TRUE(f.refresh.isBackground(groups, 5));
    // Generation 4 was a background one too, but the mark belongs to the newest generation alone.
    EXPECT_FALSE(f.refresh.isBackground(groups, 4));
    EXPECT_EQ(generations.last(), (QList<QVariant> { groups, qint64(5), true }));

    f.now += 600;
    f.refresh.requestRefresh(groups);
    EXPECT_EQ(f.refresh.generation(groups), 6);
    EXPECT_FALSE(f.refresh.isBackground(groups, 6));
    EXPECT_FALSE(f.refresh.isBackground(groups, 5)) << "a foreground request removes the background mark";
    EXPECT_EQ(generations.last(), (QList<QVariant> { groups, qint64(6), false }));
}

TEST(PrimaryTabRefreshTest, KindsShareTheLastRequestTime)
{
    RefreshFixture f;
    const int discover = PrimaryTabRefresh::discover;
    f.refresh.requestRefresh(discover, true);
    f.now += 100;
    // The background request at 10'000 opened the window, so this one at 10'100 changes neither
    // the generation nor its mark.
    f.refresh.requestRefresh(discover);
    EXPECT_EQ(f.refresh.generation(discover), 1) << "foreground after background within 500 ms is dropped";
    EXPECT_TRUE(f.refresh.isBackground(discover, 1));

    // Now 10'600, clear of the window; the background request then follows at 10'700, inside the
    // new one.
    f.now += 500;
    f.refresh.requestRefresh(discover);
    f.now += 100;
    f.refresh.requestRefresh(discover, true);
    EXPECT_EQ(f.refresh.generation(discover), 3) << "background after foreground is accepted";
    EXPECT_TRUE(f.refresh.isBackground(discover, 3));
}

TEST(PrimaryTabRefreshTest, StateIsASnapshot)
{
    RefreshFixture f;
    f.refresh.requestRefresh(PrimaryTabRefresh::home);
    // Held by value, so the next request must not alter it.
    const QMap<int, qint64> before = f.refresh.state();
    f.now += 500;
    f.refresh.requestRefresh(PrimaryTabRefresh::home);
    EXPECT_EQ(before.value(PrimaryTabRefresh::home), 1);
    EXPECT_EQ(f.refresh.state().value(PrimaryTabRefresh::home), 2);
}

} // namespace

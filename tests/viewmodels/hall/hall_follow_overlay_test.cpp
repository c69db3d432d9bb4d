/*
 * Checks which source decides the creator shown on a hall card: the fetched page, a remembered
 * follow event or a write still running. An event carries a revision and a page carries the
 * revision known when its fetch began; the event applies only if its own is higher. A running
 * write goes before both until it ends, and clear() leaves just the fetched values.
 */
#include "viewmodels/hall/hall_follow_overlay.h"

#include <gtest/gtest.h>

namespace {

CreatorSummary overlayCreator(qint64 id, qint64 followers, bool following)
{
    CreatorSummary creator;
    creator.id = id;
    creator.followerCount = followers;
    creator.isFollowing = following;
    return creator;
}

CreatorFollowEvent overlayEvent(qint64 creatorId, bool following, std::optional<qint64> count, qint64 revision)
{
    CreatorFollowEvent event;
    event.creatorId = creatorId;
    event.isFollowing = following;
    event.followerCount = count;
    event.revision = revision;
    return event;
}

TEST(HallFollowOverlayTest, ARunningWriteWinsAndAnEventCountsOnlyForPagesFetchedBeforeIt)
{
    HallFollowOverlay overlay;
    overlay.remember(overlayEvent(1, true, 50, 3));
    // With no count in the event, the overlay works from the fetched one: 10 followers and a new
    // follow give 11.
    overlay.remember(overlayEvent(2, true, std::nullopt, 3));
    const CreatorSummary one = overlayCreator(1, 10, false);
    const CreatorSummary two = overlayCreator(2, 10, false);

    struct Row {
        const char *what;
        CreatorSummary fetched;
        qint64 fetchRevision;
        qint64 followers;
        bool following;
    };
    const Row rows[] = {
        { "fetched before the event: its count", one, 2, 50, true },
        { "fetched at or after it: as fetched", one, 3, 10, false },
        { "an event without a count moves the fetched one", two, 0, 11, true },
        { "a creator without anything laid over", overlayCreator(3, 7, true), 0, 7, true },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const CreatorSummary shown = overlay.overlaid(row.fetched, row.fetchRevision);
        EXPECT_EQ(shown.followerCount, row.followers);
        EXPECT_EQ(shown.isFollowing, row.following);
    }

    // The write's values, 9 and not following, hide the remembered event without erasing it, so
    // ending the write brings 50 back.
    overlay.startWrite(1, 9, false);
    EXPECT_EQ(overlay.overlaid(one, 0).followerCount, 9) << "the write covers even an older event";
    overlay.endWrite(1);
    EXPECT_EQ(overlay.overlaid(one, 0).followerCount, 50);
    overlay.clear();
    EXPECT_EQ(overlay.overlaid(one, 0).followerCount, 10);
}

} // namespace

/*
 * Checks the record of groups hidden after leaving and of ended groups being removed. hide()
 * returns a reference, and holds() tells whether it is still the one in force, so that slow work
 * can notice it was overtaken. restore() drops the record and leaves a mark that takeRestored()
 * uses up.
 */
#include "viewmodels/messages/im_left_groups.h"

#include <gtest/gtest.h>

TEST(ImLeftGroupsTest, ARejoinRestoresOnceAndOnlyGroupsThatMayBeRejoined)
{
    ImLeftGroups groups;
    const QString left = ImConversationKey::group(QStringLiteral("g1")).value();
    const QString dissolved = ImConversationKey::group(QStringLiteral("g2")).value();
    const ImLeftGroups::GroupRef record = groups.hide(left, 1, QStringLiteral("g1"), true);
    // The last argument says whether the group may be rejoined: "g2" is listed again below just
    // like "g1", yet it is no candidate.
    groups.hide(dissolved, 2, QStringLiteral("g2"), false);
    ImConversation shownAgain;
    shownAgain.key = ImConversationKey::group(QStringLiteral("g1"));
    ImConversation dissolvedShown;
    dissolvedShown.key = ImConversationKey::group(QStringLiteral("g2"));

    const auto candidates = groups.rejoinCandidates({ shownAgain, dissolvedShown });
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates.first().first, left);
    // Asking for candidates changes nothing; the record goes only with restore().
    EXPECT_TRUE(groups.holds(left, record));

    groups.restore(left);
    EXPECT_FALSE(groups.contains(left));
    EXPECT_FALSE(groups.holds(left, record));
    EXPECT_TRUE(groups.takeRestored(left));
    EXPECT_FALSE(groups.takeRestored(left));

    // Leaving again replaces the old record: a cleanup still holding it no longer counts.
    const ImLeftGroups::GroupRef again = groups.hide(left, 1, QStringLiteral("g1"), true);
    EXPECT_FALSE(groups.holds(left, record));
    EXPECT_TRUE(groups.holds(left, again));
}

TEST(ImLeftGroupsTest, AnEndedGroupIsTakenOffTheListOncePerRecord)
{
    ImLeftGroups groups;
    const GroupAccessEndRef end = std::make_shared<const GroupAccessEnd>();
    // Without an end there is nothing to remove, so null is refused.
    EXPECT_FALSE(groups.beginEndedRemoval(nullptr));
    EXPECT_TRUE(groups.beginEndedRemoval(end));
    EXPECT_FALSE(groups.beginEndedRemoval(end)); // running
    groups.finishEndedRemoval(end, false);
    EXPECT_TRUE(groups.beginEndedRemoval(end)); // failed: tried again
    groups.finishEndedRemoval(end, true);
    EXPECT_FALSE(groups.beginEndedRemoval(end)); // done
    groups.clear();
    EXPECT_TRUE(groups.beginEndedRemoval(end)); // a new scope tries again
}

/*
 * Checks how a draft of the group order takes edits and a newer snapshot. A draft starts from a
 * snapshot's ids, reorder and move edit its list, and reconcile swaps in a new base while an
 * edited order is carried over.
 */
#include "stores/bookmark/bookmark_group_order_draft.h"

#include "api/bookmark/bookmark_groups_snapshot.h"

#include <gtest/gtest.h>

namespace {

BookmarkGroupsSnapshot snapshotOf(const QStringList &ids)
{
    BookmarkGroupsSnapshot snapshot;
    for (const QString &id : ids)
        snapshot.groups.append(BookmarkGroup { id, id, true, std::nullopt });
    return snapshot;
}

TEST(BookmarkGroupOrderDraftTest, ReconcileKeepsAnEditedOrderAndAppendsNewGroups)
{
    BookmarkGroupOrderDraft edited(snapshotOf({ "a", "b", "c" }));
    // The target is a gap counted before the removal, so 3 puts a behind c and gives b, c, a.
    edited.reorder(0, 3);
    edited.reorder(1, 0);
    EXPECT_EQ(edited.draftIds(), QStringList({ "c", "b", "a" }));
    // c is missing from the new snapshot and drops out, b and a keep their edited order, and d
    // goes to the end.
    edited.reconcile(snapshotOf({ "a", "b", "d" }));
    EXPECT_EQ(edited.baseIds(), QStringList({ "a", "b", "d" }));
    EXPECT_EQ(edited.draftIds(), QStringList({ "b", "a", "d" }));
    EXPECT_TRUE(edited.dirty());

    BookmarkGroupOrderDraft untouched(snapshotOf({ "a", "b", "c" }));
    untouched.reconcile(snapshotOf({ "a", "b", "d" }));
    EXPECT_EQ(untouched.draftIds(), QStringList({ "a", "b", "d" }));
    EXPECT_FALSE(untouched.dirty());
}

TEST(BookmarkGroupOrderDraftTest, ReorderAndMoveIgnoreOutOfRangeRequests)
{
    BookmarkGroupOrderDraft draft(snapshotOf({ "a", "b", "c" }));
    draft.reorder(0, 3);
    EXPECT_EQ(draft.draftIds(), QStringList({ "b", "c", "a" }));
    draft.reorder(2, 0);
    EXPECT_EQ(draft.draftIds(), QStringList({ "a", "b", "c" }));
    // With three groups, from may be 0 to 2 and to may be 0 to 3, so each pair lies one step
    // outside one bound.
    for (const auto &[from, to] : std::vector<std::pair<int, int>> { { -1, 0 }, { 3, 0 }, { 0, -1 }, { 0, 4 } })
        draft.reorder(from, to);
    draft.move(QStringLiteral("a"), -1);
    draft.move(QStringLiteral("c"), 1);
    draft.move(QStringLiteral("x"), 1);
    EXPECT_EQ(draft.draftIds(), QStringList({ "a", "b", "c" }));
    draft.move(QStringLiteral("a"), 1);
    EXPECT_EQ(draft.draftIds(), QStringList({ "b", "a", "c" }));
}

} // namespace

/*
 * Holds an editable copy of the snapshot's group ids beside the ids it started from; the draft
 * counts as edited while the two lists differ. Both ways of moving a group change only the draft,
 * while a newer snapshot replaces the base and is merged into the draft.
 */
#include "stores/bookmark/bookmark_group_order_draft.h"

#include "api/bookmark/bookmark_groups_snapshot.h"

BookmarkGroupOrderDraft::BookmarkGroupOrderDraft(const BookmarkGroupsSnapshot &snapshot)
    : m_baseIds(snapshot.groupIds())
    , m_draftIds(snapshot.groupIds())
{
}

void BookmarkGroupOrderDraft::reconcile(const BookmarkGroupsSnapshot &snapshot)
{
    const QStringList next = snapshot.groupIds();
    // Compares against the old base, so m_baseIds may be replaced only after this test.
    if (dirty()) {
        QStringList draft;
        for (const QString &id : m_draftIds) {
            if (next.contains(id))
                draft.append(id);
        }
        for (const QString &id : next) {
            if (!m_draftIds.contains(id))
                draft.append(id);
        }
        m_draftIds = draft;
    } else {
        m_draftIds = next;
    }
    m_baseIds = next;
}

void BookmarkGroupOrderDraft::reorder(int oldIndex, int newIndex)
{
    const int length = static_cast<int>(m_draftIds.size());
    if (oldIndex < 0 || oldIndex >= length || newIndex < 0 || newIndex > length)
        return;
    const QString id = m_draftIds.takeAt(oldIndex);
    // Taking the id out shifts later positions down by one: in A, B, C, reorder(0, 2) inserts A at
    // 1 and gives B, A, C.
    m_draftIds.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, id);
}

void BookmarkGroupOrderDraft::move(const QString &groupId, int delta)
{
    const int index = static_cast<int>(m_draftIds.indexOf(groupId));
    const int target = index + delta;
    // An unknown id has index -1, which with delta 1 makes target 0, so index needs its own test.
    if (index < 0 || target < 0 || target >= m_draftIds.size())
        return;
    m_draftIds.removeAt(index);
    m_draftIds.insert(target, groupId);
}

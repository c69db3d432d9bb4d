#pragma once

#include <QStringList>

struct BookmarkGroupsSnapshot;

// The group order being edited on the management screen, kept apart from the snapshot it was made from.
class BookmarkGroupOrderDraft final {
public:
    explicit BookmarkGroupOrderDraft(const BookmarkGroupsSnapshot &snapshot);

    [[nodiscard]] const QStringList &baseIds() const { return m_baseIds; }
    [[nodiscard]] const QStringList &draftIds() const { return m_draftIds; }
    [[nodiscard]] bool dirty() const { return m_baseIds != m_draftIds; }

    // A newer snapshot arrived: an edited order keeps its surviving ids and gets the new ones appended.
    void reconcile(const BookmarkGroupsSnapshot &snapshot);
    // A list drag: newIndex counts positions before the removal.
    void reorder(int oldIndex, int newIndex);
    // The up and down buttons (delta -1 or +1).
    void move(const QString &groupId, int delta);

private:
    QStringList m_baseIds;
    QStringList m_draftIds;
};

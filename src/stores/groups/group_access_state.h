#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// That a group conversation can no longer be opened: the group is gone (`dissolved`) or only the user's
// membership ended. A new record is made for every end, so holders compare entries by identity.
struct GroupAccessEnd final {
    bool dissolved = false;
};

using GroupAccessEndRef = std::shared_ptr<const GroupAccessEnd>;

// The ended groups of the session by trimmed chat group id, in insertion order (a replaced entry keeps its place).
class GroupAccessState final {
public:
    using Entry = QPair<QString, GroupAccessEndRef>;

    // The entry of the id, or null.
    [[nodiscard]] GroupAccessEndRef entry(const QString &imGroupId) const;
    [[nodiscard]] bool contains(const QString &imGroupId) const { return entry(imGroupId) != nullptr; }
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }

    void put(const QString &imGroupId, GroupAccessEndRef entry);
    void remove(const QString &imGroupId);

    // Same ids in the same order with the very same entry objects.
    friend bool operator==(const GroupAccessState &, const GroupAccessState &) = default;

private:
    QList<Entry> m_entries;
};

/*
 * Keeps the ended groups in a list searched one by one for the exact id, so callers must pass ids
 * already trimmed.
 */
#include "stores/groups/group_access_state.h"

GroupAccessEndRef GroupAccessState::entry(const QString &imGroupId) const
{
    for (const Entry &entry : m_entries) {
        if (entry.first == imGroupId)
            return entry.second;
    }
    return nullptr;
}

void GroupAccessState::put(const QString &imGroupId, GroupAccessEndRef entry)
{
    for (Entry &existing : m_entries) {
        if (existing.first == imGroupId) {
            // Overwritten in place, because operator== also compares positions and a re-appended
            // entry would change the order.
            existing.second = std::move(entry);
            return;
        }
    }
    m_entries.append({ imGroupId, std::move(entry) });
}

void GroupAccessState::remove(const QString &imGroupId)
{
    m_entries.removeIf([&imGroupId](const Entry &entry) { return entry.first == imGroupId; });
}

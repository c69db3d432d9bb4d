/*
 * Moves conversation keys between hidden and restored: hide files a record, rejoinCandidates
 * matches the records against a list, and restore drops the record and leaves a mark. Separately,
 * beginEndedRemoval claims an ended record and finishEndedRemoval releases it. The two parts meet
 * only in clear.
 */
#include "viewmodels/messages/im_left_groups.h"

ImLeftGroups::GroupRef ImLeftGroups::hide(const QString &key, qint64 id, const QString &providerGroupId, bool canRejoin)
{
    auto group = std::make_shared<Group>(Group { id, providerGroupId, canRejoin, true, false });
    m_hidden.insert(key, group);
    // Leaving again drops an unused mark, so a key is never both hidden and restored.
    m_restored.remove(key);
    return group;
}

QList<QPair<QString, ImLeftGroups::GroupRef>> ImLeftGroups::rejoinCandidates(const QList<ImConversation> &list) const
{
    QSet<QString> listed;
    for (const ImConversation &conversation : list)
        listed.insert(conversation.key.value());
    QList<QPair<QString, GroupRef>> candidates;
    for (auto it = m_hidden.cbegin(); it != m_hidden.cend(); ++it) {
        if (it.value()->canRejoin && listed.contains(it.key()))
            candidates.append({ it.key(), it.value() });
    }
    return candidates;
}

void ImLeftGroups::restore(const QString &key)
{
    m_hidden.remove(key);
    m_restored.insert(key);
}

bool ImLeftGroups::beginEndedRemoval(const GroupAccessEndRef &end)
{
    if (!end || m_removedEnded.contains(end) || m_endedRemovals.contains(end))
        return false;
    m_endedRemovals.append(end);
    return true;
}

void ImLeftGroups::finishEndedRemoval(const GroupAccessEndRef &end, bool removed)
{
    // A failed removal is only released, so a later begin can try it again.
    if (removed)
        m_removedEnded.append(end);
    m_endedRemovals.removeAll(end);
}

void ImLeftGroups::clear()
{
    m_hidden.clear();
    m_restored.clear();
    // m_endedRemovals stays, so a running removal can't be started twice.
    m_removedEnded.clear();
}

#pragma once

#include "models/im/im_conversation.h"
#include "stores/groups/group_access_state.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>

// The groups this device left or saw end, for the conversation list: the ones hidden until the server shows them
// joined again, the ones restored after a rejoin (whose next deletion event is the stale one from leaving), and
// the ended-group records whose conversation was taken off the chat service's list. Owned by
// ImConversationsController, cleared with its scope; keys are conversation keys.
class ImLeftGroups final {
public:
    struct Group {
        qint64 id = 0;
        QString providerGroupId;
        bool canRejoin = true;
        bool cleanupRunning = true;
        bool refreshAfterCleanup = false;
    };
    using GroupRef = std::shared_ptr<Group>;

    // Hides a group the user left (or dissolved: no rejoin); replaces an earlier record of it.
    GroupRef hide(const QString &key, qint64 id, const QString &providerGroupId, bool canRejoin);
    [[nodiscard]] bool contains(const QString &key) const { return m_hidden.contains(key); }
    [[nodiscard]] bool isEmpty() const { return m_hidden.isEmpty(); }
    // True while `group` is still the record for `key` (not replaced, restored or cleared).
    [[nodiscard]] bool holds(const QString &key, const GroupRef &group) const { return m_hidden.value(key) == group; }
    // The hidden groups that may be rejoined and that `list` shows again.
    [[nodiscard]] QList<QPair<QString, GroupRef>> rejoinCandidates(const QList<ImConversation> &list) const;
    // The server shows the group joined again: it shows in the list.
    void restore(const QString &key);
    // Consumes the restored mark of a group: true when it had one.
    bool takeRestored(const QString &key) { return m_restored.remove(key); }

    // Starts taking an ended group's conversation off the chat service's list; false when that is done or
    // running for this record already.
    bool beginEndedRemoval(const GroupAccessEndRef &end);
    void finishEndedRemoval(const GroupAccessEndRef &end, bool removed);

    // A new scope: forgets what the previous one hid and removed (running removals finish on their own).
    void clear();

private:
    QHash<QString, GroupRef> m_hidden;
    QSet<QString> m_restored;
    // Compared by identity; held so that a freed record's address can never match a new one.
    QList<GroupAccessEndRef> m_endedRemovals;
    QList<GroupAccessEndRef> m_removedEnded;
};

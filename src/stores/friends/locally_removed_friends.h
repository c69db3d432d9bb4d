#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QtGlobal>

// The friends removed on this device in this session: friend user id to the C2C guard snapshot's afterId at the
// moment of removal. A removed friend shows again only after a newer "relationship_reopened" guard event.
class LocallyRemovedFriends final : public StateHolder<QHash<qint64, qint64>> {
    Q_OBJECT

public:
    LocallyRemovedFriends() = default;

    void markRemoved(qint64 friendUserId, qint64 guardMark);
};

// Lives for the process; empty again at every session identity.
extern const NotifierProvider<LocallyRemovedFriends> locallyRemovedFriendsProvider;

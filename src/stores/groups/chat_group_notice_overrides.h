#pragma once

#include "providers/state_holder.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

struct ChatGroupDetail;

// The newest known pinned notice of each group by its platform id; an empty text is a notice that was removed.
class ChatGroupNoticeOverrides final : public StateHolder<QHash<qint64, QString>> {
    Q_OBJECT

public:
    ChatGroupNoticeOverrides() = default;

    // Always writes, so an emptied notice replaces an older one.
    void cache(const ChatGroupDetail &detail);
};

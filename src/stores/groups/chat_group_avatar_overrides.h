#pragma once

#include "providers/state_holder.h"

#include <QHash>
#include <QString>

struct ChatGroupDetail;

// The newest known avatar URL of each group, under ChatGroupTitleOverrides' "local:" and "provider:" keys, so
// every view of a group conversation shows the REST side's picture rather than the chat service's.
class ChatGroupAvatarOverrides final : public StateHolder<QHash<QString, QString>> {
    Q_OBJECT

public:
    ChatGroupAvatarOverrides() = default;

    // A blank avatar URL keeps the override there is; a blank chat group id sets only the "local:" key.
    void cache(const ChatGroupDetail &detail);
};

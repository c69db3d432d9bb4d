#pragma once

#include "providers/state_holder.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class ChatGroupAvatarOverrides;
class ChatGroupNoticeOverrides;
struct ChatGroupDetail;

// The newest known name of each group, under "local:" + platform group id and "provider:" + trimmed chat group id.
// Every group detail the conversation screen, the group settings or the message center fetches goes through
// cache(), which also refreshes the notice and avatar overrides. Not tied to the session identity: the sign-out
// invalidates it.
class ChatGroupTitleOverrides final : public StateHolder<QHash<QString, QString>> {
    Q_OBJECT

public:
    // Read at each cache() call, so a rebuilt store is the one written.
    struct Siblings {
        std::function<std::shared_ptr<ChatGroupNoticeOverrides>()> notices;
        std::function<std::shared_ptr<ChatGroupAvatarOverrides>()> avatars;
    };

    explicit ChatGroupTitleOverrides(Siblings siblings = {});

    [[nodiscard]] static QString localKey(qint64 chatGroupId);
    [[nodiscard]] static QString providerKey(const QString &imGroupId);

    // Notice, then avatar, then the trimmed name (a blank name keeps the override there is).
    void cache(const ChatGroupDetail &detail);

private:
    Siblings m_siblings;
};

#pragma once

#include "models/chat/chat_group_summary.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QString>

#include <optional>

// The group summaries refetched after a membership change, by trimmed chat group id: conversation lists lay them
// over the profile map (a refreshed summary wins) until the group changes again. One store per session identity.
class ChatGroupMembershipProfileRefreshes final : public StateHolder<QHash<QString, ChatGroupSummary>> {
    Q_OBJECT

public:
    ChatGroupMembershipProfileRefreshes() = default;

    // Ignored without a chat group id or a positive group id.
    void cache(const ChatGroupSummary &summary);
    // With `expected`, only while the stored summary is still that one, so a newer summary stays.
    void remove(const QString &imGroupId, const std::optional<ChatGroupSummary> &expected = std::nullopt);
    // Every summary of one platform group.
    void removeGroup(qint64 chatGroupId);
    void clear();
};

#pragma once

#include "models/chat/chat_group_summary.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QHash>
#include <QString>

#include <memory>

class ChatGroupRepository;
class GroupGovernanceRepository;

// Rebuilt with the network client; holds no account data.
extern const Provider<std::shared_ptr<ChatGroupRepository>> chatGroupRepositoryProvider;
extern const Provider<std::shared_ptr<GroupGovernanceRepository>> groupGovernanceRepositoryProvider;
// The signed-in user's active groups by trimmed chat group id (conversation lists name and draw group chats with
// them); empty when signed out. Rebuilt with the access token, and read again on its stale change (StaleChange of
// kChatGroupProfilesKind): a group was created, joined, left or changed hands, or a list was pulled to refresh.
// One failing page fails the load.
extern const AsyncProvider<QHash<QString, ChatGroupSummary>> chatGroupConversationProfilesProvider;

inline const QString kChatGroupProfilesKind = QStringLiteral("chat_group_profiles");

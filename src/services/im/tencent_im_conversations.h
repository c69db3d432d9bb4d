#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_local_c2c_cleanup_result.h"
#include "utils/instant.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class TencentImAccount;

// The chat client's conversation list, the per-conversation settings the service keeps (notifications, pins), the
// own chat profile, and the page-by-page local clean-up of ended one-to-one conversations.
class TencentImConversations final {
public:
    explicit TencentImConversations(TencentImAccount &account);

    [[nodiscard]] QCoro::Task<QList<ImConversation>> loadConversations();
    [[nodiscard]] QCoro::Task<void> removeConversationFromList(ImConversationKey key);
    [[nodiscard]] QCoro::Task<ImLocalC2cCleanupResult> cleanLocalC2cBefore(
        ImConversationKey key, Instant cutoff, std::optional<QString> cursor);
    [[nodiscard]] QCoro::Task<void> setC2cNotificationsEnabled(bool enabled, QString peerImUserId);
    [[nodiscard]] QCoro::Task<QHash<QString, bool>> loadConversationPinStates();
    [[nodiscard]] QCoro::Task<void> setConversationPinned(ImConversationKey key, bool pinned);
    [[nodiscard]] QCoro::Task<void> updateSelfProfile(QString avatarUrl, QString nickname);

private:
    TencentImAccount &m_account;
};

#pragma once

#include "models/im/im_conversation_key.h"
#include "models/im/im_history_page.h"
#include "models/im/im_message.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class TencentImAccount;

// The chat client's history loads, oldest first: the newest messages, a page before a message, and group messages
// by sequence number. Each answer's SDK handles are remembered and the page goes to the read cache.
class TencentImHistory final {
public:
    explicit TencentImHistory(TencentImAccount &account);

    [[nodiscard]] QCoro::Task<QList<ImMessage>> loadMessages(ImConversationKey key, qint64 limit);
    [[nodiscard]] QCoro::Task<ImHistoryPage> loadHistoryPage(
        ImConversationKey key, std::optional<QString> beforeMessageId, qint64 limit);
    [[nodiscard]] QCoro::Task<QList<ImMessage>> loadGroupMessagesBySequence(ImConversationKey key, QList<qint64> sequences);

private:
    TencentImAccount &m_account;
};

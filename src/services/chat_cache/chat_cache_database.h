#pragma once

#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "models/im/im_message.h"
#include "utils/instant.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ChatCacheStore;
class ChatCacheWorker;

// The SQLite store of one chat binding: sealed message rows, tombstones, group read receipts and clear
// barriers. Every operation runs on the database's own worker thread and completes back on the caller's
// thread; a failure (SQLite, a row that does not unseal or decode, a refused merge) fails the operation, and
// inside a transaction none of its changes remain. Operations are called one at a time by the cache front.
class ChatCacheDatabase final {
public:
    // Nothing touches the disk until the first operation.
    ChatCacheDatabase(QString directory, QString cacheNamespace, QByteArray key);
    ~ChatCacheDatabase();
    ChatCacheDatabase(const ChatCacheDatabase &) = delete;
    ChatCacheDatabase &operator=(const ChatCacheDatabase &) = delete;

    [[nodiscard]] const QString &cacheNamespace() const { return m_namespace; }

    // Opens or creates the file and checks it: "SELECT namespace FROM cache_meta".
    [[nodiscard]] QCoro::Task<QString> storedNamespace();
    [[nodiscard]] QCoro::Task<void> put(QList<ImMessage> messages);
    [[nodiscard]] QCoro::Task<QList<ImMessage>> read(
        ImConversationKey key, std::optional<ImMessage> before, qint64 limit);
    [[nodiscard]] QCoro::Task<QList<ImGroupReadReceipt>> receipts(ImConversationKey key);
    [[nodiscard]] QCoro::Task<void> groupReceipt(ImGroupReadReceipt receipt);
    [[nodiscard]] QCoro::Task<void> peerRead(QString peerImUserId, Instant time);
    [[nodiscard]] QCoro::Task<void> recall(QString messageId, std::optional<ImConversationKey> key);
    [[nodiscard]] QCoro::Task<void> hideMessage(ImConversationKey key, QString messageId);
    [[nodiscard]] QCoro::Task<void> clear(ImConversationKey key, Instant time);
    [[nodiscard]] QCoro::Task<void> clearBefore(ImConversationKey key, Instant time);
    [[nodiscard]] QCoro::Task<void> close();

private:
    QString m_namespace;
    std::shared_ptr<ChatCacheStore> m_store; // used on the worker thread only
    std::unique_ptr<ChatCacheWorker> m_worker; // declared last: destroyed first, after its jobs ran
};

#pragma once

#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "models/im/im_message.h"
#include "services/chat_cache/chat_row_cipher.h"
#include "services/chat_cache/sqlite_connection.h"
#include "utils/instant.h"

#include <QList>
#include <QString>

#include <optional>

class SqliteRow;

// The chat cache database of one binding, synchronous: every call runs on the database's worker thread
// (ChatCacheDatabase hands them there). The file is opened, created or checked on first use.
//
// Tombstones and clear barriers act by removing rows when they are set and by refusing rows at every later
// put, so a message that was deleted, recalled before caching or cleared never comes back from a later
// history load.
class ChatCacheStore final {
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr qint64 kMaxPage = 200;

    // `directory` is created (with its parents) on first use; the file in it is "messages.sqlite".
    ChatCacheStore(QString directory, QString cacheNamespace, QByteArray key);

    // The namespace the file was created for ("SELECT namespace FROM cache_meta").
    [[nodiscard]] QString storedNamespace();

    void put(const QList<ImMessage> &messages);
    // The newest messages shown before `before` (imMessageOrderedBefore, then the id for messages it does not tell
    // apart), at most `limit` (1 to 200), oldest first.
    [[nodiscard]] QList<ImMessage> read(
        const ImConversationKey &key, const std::optional<ImMessage> &before, qint64 limit);
    // The receipts of the conversation's newest 200 cached messages.
    [[nodiscard]] QList<ImGroupReadReceipt> receipts(const ImConversationKey &key);
    void groupReceipt(const ImGroupReadReceipt &receipt);
    // Marks the user's own messages up to `time` read by the peer.
    void peerRead(const QString &peerImUserId, Instant time);
    void recall(const QString &messageId, const std::optional<ImConversationKey> &key);
    void hideMessage(const ImConversationKey &key, const QString &messageId);
    void clear(const ImConversationKey &key, Instant time);
    void clearBefore(const ImConversationKey &key, Instant time);

    void close();

private:
    void prepare();
    void create();
    void raiseBarrier(const QString &conversation, qint64 time);
    [[nodiscard]] QList<ImMessage> openRows(const QList<SqliteRow> &rows) const;

    QString m_directory;
    QString m_namespace;
    ChatRowCipher m_cipher;
    SqliteConnection m_connection;
    bool m_prepared = false;
};

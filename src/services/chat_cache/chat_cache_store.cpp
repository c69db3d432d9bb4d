/*
 * Keeps one binding's messages in SQLite as sealed rows, with conversation, id and time beside
 * them for SQL to filter and sort by. Operations first go through prepare(), which opens and
 * checks the file once, until close() resets it. Message rows are written only by put():
 * peerRead() and recall() read rows, change the messages and send them back through it, so its
 * filters and its merge apply to them too. hideMessage(), clear() and clearBefore() leave the
 * tombstones and barriers that put() consults.
 */
#include "services/chat_cache/chat_cache_store.h"

#include "models/im/im_message_merge.h"
#include "services/chat_cache/chat_message_codec.h"
#include "utils/client_error.h"

#include <QDir>

#include <algorithm>
#include <utility>

namespace {

// The schema of version 1, in order; the second statement takes the namespace.
const char *const kCreateStatements[] = {
    "CREATE TABLE cache_meta (namespace TEXT NOT NULL)",
    "INSERT INTO cache_meta VALUES (?)",
    "CREATE TABLE messages (conversation TEXT NOT NULL, id TEXT NOT NULL, time INTEGER NOT NULL, payload BLOB NOT "
    "NULL, nonce BLOB NOT NULL, mac BLOB NOT NULL, PRIMARY KEY(conversation,id))",
    "CREATE INDEX timeline ON messages(conversation,time,id)",
    "CREATE TABLE tombstones (conversation TEXT NOT NULL, id TEXT NOT NULL, PRIMARY KEY(conversation,id))",
    "CREATE TABLE receipts (conversation TEXT NOT NULL, id TEXT NOT NULL, reads INTEGER NOT NULL, unreads INTEGER "
    "NOT NULL, PRIMARY KEY(conversation,id))",
    "CREATE TABLE clear_barriers (conversation TEXT PRIMARY KEY, time INTEGER NOT NULL)",
};

QString sql(const char *text)
{
    return QString::fromLatin1(text);
}

// Columns are fetched by name, so this does not depend on their order in the table, unlike the
// INSERT in put().
ChatSealedRow sealedRow(const SqliteRow &row)
{
    return { row.text(QStringLiteral("conversation")), row.text(QStringLiteral("id")),
        row.integer(QStringLiteral("time")), row.blob(QStringLiteral("payload")), row.blob(QStringLiteral("nonce")),
        row.blob(QStringLiteral("mac")) };
}

} // namespace

ChatCacheStore::ChatCacheStore(QString directory, QString cacheNamespace, QByteArray key)
    : m_directory(std::move(directory))
    , m_namespace(cacheNamespace)
    , m_cipher(std::move(cacheNamespace), std::move(key))
{
}

// Any failure after the open closes the connection and leaves m_prepared false, so the next
// operation starts again from the beginning instead of using an unchecked file.
void ChatCacheStore::prepare()
{
    if (m_prepared)
        return;
    // mkpath() also succeeds when the directory is already there.
    if (!QDir().mkpath(m_directory))
        throw ClientError::chatCache(
            ClientError::Kind::Storage, QStringLiteral("cannot create the chat cache directory"));
    m_connection.open(QDir(m_directory).filePath(QStringLiteral("messages.sqlite")));
    try {
        // SQLite reports user_version 0 for a new file, and create() sets it to 1. A file that
        // says 2, for instance, is refused and left as it is.
        const int version = m_connection.userVersion();
        if (version == 0)
            create();
        else if (version != kSchemaVersion)
            throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Unsupported chat cache migration"));
        // Runs for a file just created as well as for an old one. Exactly one row is accepted, so
        // an empty table fails like a foreign namespace does.
        const QList<SqliteRow> meta = m_connection.query(sql("SELECT namespace FROM cache_meta"));
        if (meta.size() != 1 || meta.first().text(QStringLiteral("namespace")) != m_namespace)
            throw ClientError::chatCache(ClientError::Kind::State, QStringLiteral("Chat cache namespace mismatch"));
        // Makes SQLite overwrite deleted content with zeros. The setting belongs to the
        // connection, not to the file, so it is needed after every open.
        m_connection.execute(sql("PRAGMA secure_delete = ON"));
    } catch (...) {
        m_connection.close();
        throw;
    }
    m_prepared = true;
}

// Tables and version number are committed together. If a statement fails, the file keeps version 0
// and the next prepare() creates the schema afresh, rather than meeting half of it.
void ChatCacheStore::create()
{
    m_connection.transaction([this]() {
        for (const char *statement : kCreateStatements) {
            // The placeholder in the text decides whether the namespace is bound, so another
            // statement with a "?" would receive the namespace too.
            if (QByteArrayView(statement).contains('?'))
                m_connection.execute(sql(statement), { m_namespace });
            else
                m_connection.execute(sql(statement));
        }
        m_connection.setUserVersion(kSchemaVersion);
    });
}

QString ChatCacheStore::storedNamespace()
{
    prepare();
    const QList<SqliteRow> rows = m_connection.query(sql("SELECT namespace FROM cache_meta"));
    if (rows.isEmpty())
        throw ClientError::chatCache(ClientError::Kind::State, QStringLiteral("Chat cache namespace mismatch"));
    return rows.first().text(QStringLiteral("namespace"));
}

// One row that cannot be opened fails the whole list; it is not skipped.
QList<ImMessage> ChatCacheStore::openRows(const QList<SqliteRow> &rows) const
{
    QList<ImMessage> messages;
    messages.reserve(rows.size());
    for (const SqliteRow &row : rows)
        messages.append(m_cipher.open(sealedRow(row)));
    return messages;
}

// Messages that may not be cached are passed over silently, while an exception rolls back the
// whole batch, including messages already written in it.
void ChatCacheStore::put(const QList<ImMessage> &messages)
{
    prepare();
    m_connection.transaction([&]() {
        for (const ImMessage &incoming : messages) {
            if (!ChatMessageCodec::canPersist(incoming))
                continue;
            const QString conversation = incoming.conversationKey.value();
            if (!m_connection
                     .query(
                         sql("SELECT id FROM tombstones WHERE conversation=? AND id=?"), { conversation, incoming.id })
                     .isEmpty())
                continue;
            const QList<SqliteRow> barrier
                = m_connection.query(sql("SELECT time FROM clear_barriers WHERE conversation=?"), { conversation });
            // The barrier is inclusive, like the DELETE in clearBefore(): with a barrier at 5000,
            // a message sent at 5000 is refused and one sent at 5001 is stored.
            if (!barrier.isEmpty() && barrier.first().integer(QStringLiteral("time")) >= incoming.sentAt.toMillis())
                continue;

            ImMessage message = incoming;
            const QList<SqliteRow> stored = m_connection.query(
                sql("SELECT * FROM messages WHERE conversation=? AND id=?"), { conversation, incoming.id });
            // A message cached before is merged with the incoming copy instead of being
            // overwritten by it. Both share conversation and id, so anything but one result is an
            // error.
            if (!stored.isEmpty()) {
                const QList<ImMessage> merged = mergeImMessages(openRows(stored), { incoming });
                if (merged.size() != 1)
                    throw ClientError::chatCache(
                        ClientError::Kind::State, QStringLiteral("Chat cache merge did not give one message"));
                message = merged.first();
            }
            const ChatSealedRow row = m_cipher.seal(message);
            // The primary key is (conversation, id), so this replaces the stored copy. The values
            // are bound by position and must follow the column order of CREATE TABLE.
            m_connection.execute(sql("INSERT OR REPLACE INTO messages VALUES (?,?,?,?,?,?)"),
                { row.conversation, row.id, row.time, row.payload, row.nonce, row.mac });
        }
    });
}

// With limit 2 and stored times 30, 20, 20, 20, the first query gives 30 and one of the 20s. That
// 20 is dropped, all three are fetched, and after sorting the front is cut back to the two newest
// in display order.
QList<ImMessage> ChatCacheStore::read(
    const ImConversationKey &key, const std::optional<ImMessage> &before, qint64 limit)
{
    prepare();
    const qint64 count = std::clamp<qint64>(limit, 1, kMaxPage);
    const QString conversation = key.value();
    // Rows are found by millisecond; the messages' own order (imMessageOrderedBefore, then the id for messages it
    // does not tell apart) decides within one. So every row of the oldest millisecond read and of `before`'s is
    // taken, and the page is cut in that order.
    QString statement = sql("SELECT * FROM messages WHERE conversation=? ");
    QList<SqliteValue> parameters { conversation };
    const std::optional<qint64> beforeTime = before ? std::optional(before->sentAt.toMillis()) : std::nullopt;
    if (beforeTime) {
        // Strictly older, because the cursor's own millisecond is fetched whole further down; "<="
        // would bring its rows in twice.
        statement += sql("AND time < ? ");
        parameters << *beforeTime;
    }
    statement += sql("ORDER BY time DESC,id DESC LIMIT ?");
    parameters << count;
    QList<SqliteRow> rows = m_connection.query(statement, parameters);
    const QString sameTime = sql("SELECT * FROM messages WHERE conversation=? AND time=?");
    // Only a full result can have cut a millisecond in two. With fewer rows than asked for,
    // nothing older is left.
    if (rows.size() == count) {
        const qint64 oldest = rows.last().integer(QStringLiteral("time"));
        rows.removeIf([oldest](const SqliteRow &row) { return row.integer(QStringLiteral("time")) == oldest; });
        rows += m_connection.query(sameTime, { conversation, oldest });
    }
    if (beforeTime)
        rows += m_connection.query(sameTime, { conversation, *beforeTime });
    // Gives sortImMessages() its input in time and id order, whatever order the separate queries
    // returned.
    std::sort(rows.begin(), rows.end(), [](const SqliteRow &a, const SqliteRow &b) {
        const qint64 at = a.integer(QStringLiteral("time"));
        const qint64 bt = b.integer(QStringLiteral("time"));
        return at != bt ? at < bt : a.text(QStringLiteral("id")) < b.text(QStringLiteral("id"));
    });
    QList<ImMessage> page = openRows(rows);
    // The cursor's millisecond also holds the cursor itself and perhaps later messages. The cursor
    // ties with itself and its id is not smaller than its own, so it is dropped too.
    if (before) {
        const auto older = [&before](const ImMessage &message) {
            if (imMessageOrderedBefore(message, *before) || imMessageOrderedBefore(*before, message))
                return imMessageOrderedBefore(message, *before);
            return message.id < before->id;
        };
        page.removeIf([&older](const ImMessage &message) { return !older(message); });
    }
    sortImMessages(page);
    // The page is oldest first, so the surplus is taken from the front and the messages nearest to
    // the cursor stay.
    if (page.size() > count)
        page.remove(0, page.size() - count);
    return page;
}

// The subquery ties receipts to cached messages: one whose message was hidden or has not been
// cached yet stays in the table but is not returned.
QList<ImGroupReadReceipt> ChatCacheStore::receipts(const ImConversationKey &key)
{
    prepare();
    const QString conversation = key.value();
    const QList<SqliteRow> rows = m_connection.query(sql("SELECT * FROM receipts WHERE conversation=? AND id IN "
                                                         "(SELECT id FROM messages WHERE conversation=? ORDER BY "
                                                         "time DESC,id DESC LIMIT 200)"),
        { conversation, conversation });
    QList<ImGroupReadReceipt> receipts;
    for (const SqliteRow &row : rows) {
        receipts.append({ key.targetId, row.text(QStringLiteral("id")), row.integer(QStringLiteral("reads")),
            row.integer(QStringLiteral("unreads")) });
    }
    return receipts;
}

// Counts below zero are ignored without an error. A later receipt for the same message replaces
// the earlier one, and the message need not be cached.
void ChatCacheStore::groupReceipt(const ImGroupReadReceipt &receipt)
{
    prepare();
    if (receipt.readCount < 0 || receipt.unreadCount < 0)
        return;
    m_connection.execute(sql("INSERT OR REPLACE INTO receipts VALUES (?,?,?,?)"),
        { ImConversationKey::group(receipt.groupId).value(), receipt.messageId, receipt.readCount,
            receipt.unreadCount });
}

// Whether a message is the user's own is known only after opening the row, so each row up to and
// including `time` is opened and filtered here, not in SQL.
void ChatCacheStore::peerRead(const QString &peerImUserId, Instant time)
{
    prepare();
    const QList<SqliteRow> rows = m_connection.query(sql("SELECT * FROM messages WHERE conversation=? AND time<=?"),
        { ImConversationKey::c2c(peerImUserId).value(), time.toMillis() });
    QList<ImMessage> read;
    for (const ImMessage &message : openRows(rows)) {
        if (message.isMine)
            read.append(message.withPeerRead(true));
    }
    put(read);
}

// Without a key the id is looked up in all conversations and may match several rows. If nothing is
// cached and no key is given, nothing is recorded, since a tombstone needs its conversation.
void ChatCacheStore::recall(const QString &messageId, const std::optional<ImConversationKey> &key)
{
    prepare();
    QString statement = sql("SELECT * FROM messages WHERE id=? ");
    QList<SqliteValue> parameters { messageId };
    if (key) {
        statement += sql("AND conversation=?");
        parameters << key->value();
    }
    QList<ImMessage> recalled;
    for (const ImMessage &message : openRows(m_connection.query(statement, parameters)))
        recalled.append(message.asRecalled());
    if (!recalled.isEmpty())
        put(recalled);
    else if (key)
        hideMessage(*key, messageId); // so that the unrecalled form can never be cached later
}

void ChatCacheStore::hideMessage(const ImConversationKey &key, const QString &messageId)
{
    prepare();
    const QString conversation = key.value();
    // Tombstone and deletion take effect together. Hiding the same message twice is harmless, as
    // the second insert is ignored.
    m_connection.transaction([&]() {
        m_connection.execute(sql("INSERT OR IGNORE INTO tombstones VALUES (?,?)"), { conversation, messageId });
        m_connection.execute(sql("DELETE FROM messages WHERE conversation=? AND id=?"), { conversation, messageId });
    });
}

// A barrier only moves forward: after 5000, a call with 3000 leaves it at 5000. Callers run this
// in the transaction that deletes the rows.
void ChatCacheStore::raiseBarrier(const QString &conversation, qint64 time)
{
    m_connection.execute(sql("INSERT INTO clear_barriers VALUES (?,?) ON CONFLICT(conversation) DO UPDATE SET "
                             "time=MAX(time,excluded.time)"),
        { conversation, time });
}

// Removes every cached message of the conversation, even those later than `time`; the barrier
// itself refuses only messages up to `time`.
void ChatCacheStore::clear(const ImConversationKey &key, Instant time)
{
    prepare();
    const QString conversation = key.value();
    m_connection.transaction([&]() {
        raiseBarrier(conversation, time.toMillis());
        m_connection.execute(sql("DELETE FROM messages WHERE conversation=?"), { conversation });
        m_connection.execute(sql("DELETE FROM tombstones WHERE conversation=?"), { conversation });
        m_connection.execute(sql("DELETE FROM receipts WHERE conversation=?"), { conversation });
    });
}

// Messages later than `time` stay, and so do the conversation's tombstones and receipts, which
// those messages may still need.
void ChatCacheStore::clearBefore(const ImConversationKey &key, Instant time)
{
    prepare();
    const QString conversation = key.value();
    m_connection.transaction([&]() {
        raiseBarrier(conversation, time.toMillis());
        m_connection.execute(
            sql("DELETE FROM messages WHERE conversation=? AND time<=?"), { conversation, time.toMillis() });
    });
}

// Resetting the flag makes the next operation open and check the file again.
void ChatCacheStore::close()
{
    m_connection.close();
    m_prepared = false;
}

/*
 * Keeps the chat's accounts, login signatures, groups, messages, conversations, receive options
 * and uploads in SQLite tables. createSchema has to run before the other methods, which each turn
 * a request into one or a few statements and the rows into plain structs; messages and
 * conversations share two row readers for that. Chat accounts are made on demand from the
 * platform's accounts. Sequence numbers come from the message table, while order keys are counted
 * in memory after one first read. Callers that need several writes to land together wrap them in
 * transaction.
 */
#include "chat/chat_store.h"

#include <algorithm>

#include "chat/chat_ids.h"
#include "core/server_context.h"
#include "store/account_store.h"
#include "store/database.h"

namespace {

// Reads columns by name, so a query feeding it has to select them all; the ones here use SELECT *.
// Flags are stored as integers, with anything but 0 taken as true.
ChatMessage chatMessageOf(const SqlRow &row)
{
    ChatMessage message;
    message.msgId = row.text("msg_id");
    message.thread = row.text("thread");
    message.seq = row.integer("seq");
    message.sender = row.text("sender");
    message.receiver = row.text("receiver");
    message.groupId = row.text("group_id");
    message.sentAtMs = row.integer("sent_at_ms");
    message.revoked = row.integer("revoked") != 0;
    message.peerRead = row.integer("peer_read") != 0;
    message.needReadReceipt = row.integer("need_receipt") != 0;
    message.body = row.json("body");
    // A body that is not a JSON object becomes an empty one, so callers can look up keys without
    // checking its type.
    if (!message.body.is_object())
        message.body = Json::object();
    return message;
}

ChatConversationState chatConversationOf(const SqlRow &row)
{
    ChatConversationState state;
    state.conversationId = row.text("conversation_id");
    state.unread = static_cast<int>(row.integer("unread"));
    state.pinned = row.integer("pinned") != 0;
    state.deleted = row.integer("deleted") != 0;
    state.orderKey = row.integer("order_key");
    // Most conversations mention nobody: nothing to parse then.
    state.atInfos = row.text("at_infos") == QLatin1String("[]") ? Json::array() : row.json("at_infos");
    // As with a message body, a value of the wrong type becomes an empty list instead of reaching
    // the callers.
    if (!state.atInfos.is_array())
        state.atInfos = Json::array();
    return state;
}

// A user's tiny id is this base plus the platform id: platform id 42 gives 144115000000000042.
// Platform ids used here are above 0, so the base itself and the numbers below it stay free of
// users.
constexpr qint64 kChatTinyIdBase = 144115000000000000LL;

} // namespace

// Gives 0 for someone who is not a member, the same answer as ChatStore::roleOf, but from the
// members already loaded.
int ChatGroup::roleOf(const QString &userId) const
{
    for (const auto &member : members)
        if (member.userId == userId)
            return member.role;
    return 0;
}

QStringList ChatGroup::memberIds() const
{
    QStringList ids;
    for (const auto &member : members)
        ids.append(member.userId);
    return ids;
}

// The first element decides the type, whatever follows it: elements of types 1 and 4 give 1. A
// body with no elements, or a first one without a readable type, gives 0.
int ChatMessage::elemType() const
{
    const auto elems = body.find("message_elem_array");
    if (elems == body.end() || !elems->is_array() || elems->empty())
        return 0;
    return static_cast<int>(json::integer(elems->front(), "elem_type").value_or(0));
}

ChatStore::ChatStore(ServerContext &context)
    : m_context(context)
    , m_db(context.db)
{
}

QString ChatStore::absoluteUrl(const QString &path) const
{
    return m_context.absoluteUrl(path);
}

// ChatSessions runs each operation inside one of these, so the store calls an operation makes are
// committed as one.
void ChatStore::transaction(const std::function<void()> &fn)
{
    m_db.transaction(fn);
}

// Can run at each start: tables and indexes that exist are left alone, and the column is added
// after a look at the table. SQLite adds a NOT NULL column only with a default that is not null,
// hence the empty text.
void ChatStore::createSchema()
{
    // Several keys carry rules that the methods lean on. The unique index on thread and seq keeps
    // two messages from taking one number and serves the paging queries. The key of
    // im_message_reads counts a reader once per message. The index on conversation_id is there for
    // conversationStates, which searches without the owner that leads the primary key.
    m_db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS im_accounts (
            user_id TEXT PRIMARY KEY, nick_name TEXT NOT NULL, face_url TEXT NOT NULL, tiny_id INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS im_user_sigs (
            digest TEXT PRIMARY KEY, user_id TEXT NOT NULL, expires_at_ms INTEGER NOT NULL,
            session_id TEXT NOT NULL DEFAULT '');
        CREATE TABLE IF NOT EXISTS im_groups (
            group_id TEXT PRIMARY KEY, group_type TEXT NOT NULL, name TEXT NOT NULL, introduction TEXT NOT NULL,
            notification TEXT NOT NULL, face_url TEXT NOT NULL);
        CREATE TABLE IF NOT EXISTS im_group_members (
            group_id TEXT NOT NULL, user_id TEXT NOT NULL, role INTEGER NOT NULL, name_card TEXT NOT NULL,
            position INTEGER NOT NULL, PRIMARY KEY (group_id, user_id));
        CREATE TABLE IF NOT EXISTS im_messages (
            msg_id TEXT PRIMARY KEY, thread TEXT NOT NULL, seq INTEGER NOT NULL, sender TEXT NOT NULL,
            receiver TEXT NOT NULL, group_id TEXT NOT NULL, sent_at_ms INTEGER NOT NULL, revoked INTEGER NOT NULL,
            peer_read INTEGER NOT NULL, need_receipt INTEGER NOT NULL, body TEXT NOT NULL);
        CREATE UNIQUE INDEX IF NOT EXISTS im_messages_thread_seq ON im_messages (thread, seq);
        CREATE TABLE IF NOT EXISTS im_message_reads (
            msg_id TEXT NOT NULL, user_id TEXT NOT NULL, PRIMARY KEY (msg_id, user_id));
        CREATE TABLE IF NOT EXISTS im_conversations (
            owner TEXT NOT NULL, conversation_id TEXT NOT NULL, unread INTEGER NOT NULL, pinned INTEGER NOT NULL,
            deleted INTEGER NOT NULL, order_key INTEGER NOT NULL, at_infos TEXT NOT NULL,
            PRIMARY KEY (owner, conversation_id));
        CREATE INDEX IF NOT EXISTS im_conversations_by_conversation ON im_conversations (conversation_id);
        CREATE TABLE IF NOT EXISTS im_receive_opts (
            owner TEXT NOT NULL, peer TEXT NOT NULL, opt INTEGER NOT NULL, PRIMARY KEY (owner, peer));
        CREATE TABLE IF NOT EXISTS im_uploads (
            uuid TEXT PRIMARY KEY, owner TEXT NOT NULL, kind TEXT NOT NULL, path TEXT NOT NULL, file_name TEXT NOT NULL,
            size INTEGER NOT NULL, width INTEGER NOT NULL, height INTEGER NOT NULL, thumb_path TEXT NOT NULL,
            thumb_width INTEGER NOT NULL, thumb_height INTEGER NOT NULL);
    )sql");
    // A database made before signatures named their session: its signatures keep working until they expire.
    if (m_db.scalar(0, "SELECT COUNT(*) FROM pragma_table_info('im_user_sigs') WHERE name = 'session_id'") == 0)
        m_db.exec("ALTER TABLE im_user_sigs ADD COLUMN session_id TEXT NOT NULL DEFAULT ''");
}

// Returns the stored account or, for a platform user seen for the first time, makes and stores
// one. The name and picture are copied at that moment; later changes on the platform do not show
// here until setProfile writes them.
std::optional<ChatAccount> ChatStore::account(const QString &userId)
{
    if (const auto row = m_db.row("SELECT * FROM im_accounts WHERE user_id = ?", userId))
        return ChatAccount{row->text("user_id"), row->text("nick_name"), row->text("face_url"), row->integer("tiny_id")};
    // An id that does not map to a positive platform id is looked up no further and counts as not
    // found.
    const qint64 platformId = chatIds::userIdOf(userId);
    const std::optional<Account> platformUser = platformId > 0 ? m_context.accounts.byId(platformId) : std::nullopt;
    if (!platformUser)
        return std::nullopt;
    const ChatAccount made{userId, platformUser->nickname, m_context.absoluteUrl(platformUser->avatarPath),
        kChatTinyIdBase + platformId};
    m_db.run("INSERT INTO im_accounts (user_id, nick_name, face_url, tiny_id) VALUES (?, ?, ?, ?)", made.userId,
        made.nickName, made.faceUrl, made.tinyId);
    return made;
}

// Builds the profile from the platform's present data without reading or writing im_accounts, so
// it can differ from what account returns after a user changes name or picture.
std::optional<ChatAccount> ChatStore::platformProfile(const QString &userId) const
{
    const qint64 platformId = chatIds::userIdOf(userId);
    const std::optional<Account> platformUser = platformId > 0 ? m_context.accounts.byId(platformId) : std::nullopt;
    if (!platformUser)
        return std::nullopt;
    return ChatAccount{userId, platformUser->nickname, m_context.absoluteUrl(platformUser->avatarPath),
        kChatTinyIdBase + platformId};
}

// Can be repeated: an existing row is ignored and keeps its name. The tiny id is one below the
// base, 144114999999999999, which no platform user can have.
void ChatStore::ensureServiceAccount(const QString &userId, const QString &nickName)
{
    m_db.run("INSERT OR IGNORE INTO im_accounts (user_id, nick_name, face_url, tiny_id) VALUES (?, ?, '', ?)", userId,
        nickName, kChatTinyIdBase - 1);
}

// Changes an existing row and leaves its tiny id alone. For a user without a chat account it does
// nothing, so account has to have made one first.
void ChatStore::setProfile(const QString &userId, const QString &nickName, const QString &faceUrl)
{
    m_db.run("UPDATE im_accounts SET nick_name = ?, face_url = ? WHERE user_id = ?", nickName, faceUrl, userId);
}

// Expects the digest, not the signature, and it must be made the way ChatSessions::login makes it,
// with secrets::digest, or the login will not find it. Saving the same digest again replaces its
// user, expiry and session.
void ChatStore::saveUserSig(const QString &digest, const QString &userId, qint64 expiresAtMs, const QString &sessionId)
{
    m_db.run("INSERT OR REPLACE INTO im_user_sigs (digest, user_id, expires_at_ms, session_id) VALUES (?, ?, ?, ?)",
        digest, userId, expiresAtMs, sessionId);
}

// Returns expired signatures too while their rows last; the caller compares the expiry with the
// clock. The session id is empty for rows older than that column.
std::optional<ChatStore::UserSig> ChatStore::userSig(const QString &digest) const
{
    if (const auto row = m_db.row("SELECT user_id, expires_at_ms, session_id FROM im_user_sigs WHERE digest = ?", digest))
        return UserSig{row->text("user_id"), row->integer("expires_at_ms"), row->text("session_id")};
    return std::nullopt;
}

// Stops later logins with these signatures. Sockets already logged in with them are a separate
// matter, for ChatSessions::endLoginsOf.
void ChatStore::dropUserSigsOf(const QStringList &sessionIds)
{
    for (const QString &sessionId : sessionIds) {
        // Signatures without a session all carry the empty id, so one empty entry in the list
        // would delete every one of them.
        if (!sessionId.isEmpty())
            m_db.run("DELETE FROM im_user_sigs WHERE session_id = ?", sessionId);
    }
}

// A signature expiring at 5000 is still stored when this runs at 5000 and goes at 5001. Login
// refuses it from 5000 on, so no usable signature is deleted.
void ChatStore::dropExpiredUserSigs(qint64 nowMs)
{
    m_db.run("DELETE FROM im_user_sigs WHERE expires_at_ms < ?", nowMs);
}

std::optional<ChatGroup> ChatStore::group(const QString &groupId) const
{
    const auto row = m_db.row("SELECT * FROM im_groups WHERE group_id = ?", groupId);
    if (!row)
        return std::nullopt;
    ChatGroup group{row->text("group_id"), row->text("group_type"), row->text("name"), row->text("introduction"),
        row->text("notification"), row->text("face_url"), {}};
    // position restores the order in which saveGroup received the members.
    for (const auto &member : m_db.rows(
             "SELECT user_id, role, name_card FROM im_group_members WHERE group_id = ? ORDER BY position", groupId))
        group.members.append({member.text("user_id"), static_cast<int>(member.integer("role")), member.text("name_card")});
    return group;
}

bool ChatStore::groupExists(const QString &groupId) const
{
    return m_db.scalar(0, "SELECT COUNT(*) FROM im_groups WHERE group_id = ?", groupId) > 0;
}

// Replaces the group and its whole member list, so the group passed in must be complete: a member
// left out of it is removed. The transaction keeps a failure halfway from leaving the group with
// no members or some of them.
void ChatStore::saveGroup(const ChatGroup &group)
{
    m_db.transaction([&] {
        m_db.run("INSERT OR REPLACE INTO im_groups (group_id, group_type, name, introduction, notification, face_url) "
                 "VALUES (?, ?, ?, ?, ?, ?)",
            group.groupId, group.groupType, group.name, group.introduction, group.notification, group.faceUrl);
        m_db.run("DELETE FROM im_group_members WHERE group_id = ?", group.groupId);
        // Positions are numbered afresh from 0: saving a, b, c and later a, c stores c first at 2,
        // then at 1.
        qint64 position = 0;
        for (const auto &member : group.members)
            m_db.run("INSERT INTO im_group_members (group_id, user_id, role, name_card, position) VALUES (?, ?, ?, ?, ?)",
                group.groupId, member.userId, member.role, member.nameCard, position++);
    });
}

// Removes the group and its memberships. Its messages and the members' conversation rows stay.
void ChatStore::deleteGroup(const QString &groupId)
{
    m_db.transaction([&] {
        m_db.run("DELETE FROM im_group_members WHERE group_id = ?", groupId);
        m_db.run("DELETE FROM im_groups WHERE group_id = ?", groupId);
    });
}

// Asks for the one row instead of loading the group; 0 means not a member, or no such group.
int ChatStore::roleOf(const QString &groupId, const QString &userId) const
{
    return static_cast<int>(
        m_db.scalar(0, "SELECT role FROM im_group_members WHERE group_id = ? AND user_id = ?", groupId, userId));
}

// An empty result may mean no group, no such member or a member without a name card; callers
// cannot tell them apart.
QString ChatStore::nameCard(const QString &groupId, const QString &userId) const
{
    if (groupId.isEmpty())
        return {};
    const auto row = m_db.row("SELECT name_card FROM im_group_members WHERE group_id = ? AND user_id = ?", groupId, userId);
    return row ? row->text("name_card") : QString();
}

// An empty thread starts at 1, and one whose highest number is 3 gets 4. The number is not
// reserved: the message has to be inserted before the next call for that thread, or both get the
// same one and the unique index rejects the second.
qint64 ChatStore::nextSeq(const QString &thread) const
{
    return m_db.scalar(0, "SELECT COALESCE(MAX(seq), 0) FROM im_messages WHERE thread = ?", thread) + 1;
}

// A plain INSERT, so a repeated message id or a sequence number already taken in the thread fails
// instead of overwriting a message.
void ChatStore::insertMessage(const ChatMessage &message)
{
    m_db.run("INSERT INTO im_messages (msg_id, thread, seq, sender, receiver, group_id, sent_at_ms, revoked, peer_read, "
             "need_receipt, body) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        message.msgId, message.thread, message.seq, message.sender, message.receiver, message.groupId, message.sentAtMs,
        message.revoked, message.peerRead, message.needReadReceipt, message.body);
}

// Writes both flags from the message passed in, so it must hold the current value of the one that
// is not being changed as well.
void ChatStore::updateMessageFlags(const ChatMessage &message)
{
    m_db.run("UPDATE im_messages SET revoked = ?, peer_read = ? WHERE msg_id = ?", message.revoked, message.peerRead,
        message.msgId);
}

std::optional<ChatMessage> ChatStore::message(const QString &msgId) const
{
    if (const auto row = m_db.row("SELECT * FROM im_messages WHERE msg_id = ?", msgId))
        return chatMessageOf(*row);
    return std::nullopt;
}

// The newest message by sequence number, not by time sent; a revoked one counts too.
std::optional<ChatMessage> ChatStore::lastMessage(const QString &thread) const
{
    if (const auto row = m_db.row("SELECT * FROM im_messages WHERE thread = ? ORDER BY seq DESC LIMIT 1", thread))
        return chatMessageOf(*row);
    return std::nullopt;
}

// Works in two ways, both newest first and without the hidden messages. With seqs it returns those
// numbers and ignores beforeSeq; otherwise it pages back from just below beforeSeq, or from the
// end of the thread when there is none.
QList<ChatMessage> ChatStore::messages(const QString &thread, std::optional<qint64> beforeSeq, const QList<qint64> &seqs,
    const QSet<QString> &hidden, int limit) const
{
    QList<ChatMessage> page;
    if (!seqs.isEmpty()) {
        // One query for the whole list, however long (it is capped where requests are read).
        Json wanted = Json::array();
        for (const qint64 seq : seqs)
            wanted.push_back(seq);
        const auto rows = m_db.rows("SELECT * FROM im_messages WHERE thread = ? AND seq IN (SELECT value FROM json_each(?))"
                                    " ORDER BY seq DESC",
            thread, wanted);
        for (const auto &row : rows) {
            // The limit is applied here, not in the query, so hidden messages do not use it up.
            if (page.size() >= limit)
                break;
            ChatMessage message = chatMessageOf(row);
            if (!hidden.contains(message.msgId))
                page.append(std::move(message));
        }
        return page;
    }
    // Hidden messages are skipped, so read in pages until the page is full or the thread ends.
    qint64 below = beforeSeq.value_or(std::numeric_limits<qint64>::max());
    // With limit 2, messages 5 to 1 and 5 and 4 hidden, the first query reads 5 and 4 and adds
    // nothing; the second reads below 4, finds 3 and 2 and fills the page. A limit of 0 runs no
    // query.
    while (page.size() < limit) {
        const auto rows = m_db.rows("SELECT * FROM im_messages WHERE thread = ? AND seq < ? ORDER BY seq DESC LIMIT ?",
            thread, below, limit);
        if (rows.empty())
            break;
        for (const auto &row : rows) {
            ChatMessage message = chatMessageOf(row);
            // Moved down for hidden rows too; otherwise a batch of hidden messages would be read
            // again without end.
            below = message.seq;
            if (!hidden.contains(message.msgId) && page.size() < limit)
                page.append(std::move(message));
        }
    }
    return page;
}

// Marks what the given sender wrote in the thread, so the sender is the one whose messages were
// read, not the reader. Rows already marked are not written again.
void ChatStore::markPeerRead(const QString &thread, const QString &sender)
{
    m_db.run("UPDATE im_messages SET peer_read = 1 WHERE thread = ? AND sender = ? AND peer_read = 0", thread, sender);
}

// Returns true the first time a user reads the message and false on repeats, so a caller can tell
// a new receipt from an old one.
bool ChatStore::addReader(const QString &msgId, const QString &userId)
{
    m_db.run("INSERT OR IGNORE INTO im_message_reads (msg_id, user_id) VALUES (?, ?)", msgId, userId);
    // Counts the rows of the latest statement, so no other write may come between the insert and
    // this line.
    return m_db.changes() > 0;
}

QSet<QString> ChatStore::readers(const QString &msgId) const
{
    QSet<QString> ids;
    for (const auto &row : m_db.rows("SELECT user_id FROM im_message_reads WHERE msg_id = ?", msgId))
        ids.insert(row.text("user_id"));
    return ids;
}

// Returns a conversation marked deleted as well, unlike conversations, so the caller has to look
// at the flag.
std::optional<ChatConversationState> ChatStore::conversation(const QString &owner, const QString &conversationId) const
{
    if (const auto row = m_db.row("SELECT * FROM im_conversations WHERE owner = ? AND conversation_id = ?", owner,
            conversationId))
        return chatConversationOf(*row);
    return std::nullopt;
}

// Pinned conversations come first, and within each group the highest order key leads.
QList<ChatConversationState> ChatStore::conversations(const QString &owner) const
{
    QList<ChatConversationState> states;
    for (const auto &row : m_db.rows("SELECT * FROM im_conversations WHERE owner = ? AND deleted = 0 "
                                     "ORDER BY pinned DESC, order_key DESC",
             owner))
        states.append(chatConversationOf(row));
    return states;
}

// Replaces the whole row, so the state must be complete. Deleting a conversation is a matter of
// its flag; the row stays.
void ChatStore::saveConversation(const QString &owner, const ChatConversationState &state)
{
    m_db.run("INSERT OR REPLACE INTO im_conversations (owner, conversation_id, unread, pinned, deleted, order_key, "
             "at_infos) VALUES (?, ?, ?, ?, ?, ?, ?)",
        owner, state.conversationId, state.unread, state.pinned, state.deleted, state.orderKey, state.atInfos);
}

// The bulk form of saveConversation, for states of different owners. Values go in by position, so
// their order must match the column list of the statement below, with flags turned into 0 or 1. An
// empty mention list is written as exactly [], the text chatConversationOf recognises without
// parsing.
void ChatStore::saveConversations(const QList<std::pair<QString, ChatConversationState>> &states)
{
    std::vector<std::vector<SqlValue>> rows;
    rows.reserve(size_t(states.size()));
    for (const auto &[owner, state] : states)
        rows.push_back({owner, state.conversationId, qint64(state.unread), qint64(state.pinned ? 1 : 0),
            qint64(state.deleted ? 1 : 0), state.orderKey,
            state.atInfos.empty() ? QStringLiteral("[]") : json::text(state.atInfos.dump())});
    m_db.runEach("INSERT OR REPLACE INTO im_conversations (owner, conversation_id, unread, pinned, deleted, order_key, "
                 "at_infos) VALUES (?, ?, ?, ?, ?, ?, ?)",
        rows);
}

// SUM over no rows is NULL, which COALESCE turns into 0.
qint64 ChatStore::totalUnread(const QString &owner) const
{
    return m_db.scalar(0, "SELECT COALESCE(SUM(unread), 0) FROM im_conversations WHERE owner = ? AND deleted = 0", owner);
}

// The state of one conversation for each owner who has it, those who deleted it included. The
// primary key allows one row per owner, so no entry overwrites another.
QHash<QString, ChatConversationState> ChatStore::conversationStates(const QString &conversationId) const
{
    QHash<QString, ChatConversationState> states;
    for (const auto &row : m_db.rows("SELECT * FROM im_conversations WHERE conversation_id = ?", conversationId))
        states.insert(row.text("owner"), chatConversationOf(row));
    return states;
}

QHash<QString, qint64> ChatStore::unreadTotals(const QStringList &owners) const
{
    // The owners travel as one JSON parameter, so the statement stays the same however many there
    // are.
    Json list = Json::array();
    for (const auto &owner : owners)
        list.push_back(json::utf8(owner));
    // An owner with no undeleted conversation forms no group and gets no entry, so an absent key
    // has to be read as 0.
    QHash<QString, qint64> totals;
    for (const auto &row : m_db.rows("SELECT owner, COALESCE(SUM(unread), 0) AS total FROM im_conversations"
                                     " WHERE deleted = 0 AND owner IN (SELECT value FROM json_each(?)) GROUP BY owner",
             list))
        totals.insert(row.text("owner"), row.integer("total"));
    return totals;
}

// Hands out keys that keep rising even when the clock does not. After 1000, a call at 1000 gives
// 1001, one at 5000 gives 5000, and one at 4000, with the clock set back, gives 5001.
qint64 ChatStore::nextOrderKey(qint64 atMs)
{
    // A negative value means the highest stored key has not been read yet. Starting from it keeps
    // keys rising across a restart.
    if (m_orderKey < 0)
        m_orderKey = m_db.scalar(0, "SELECT COALESCE(MAX(order_key), 0) FROM im_conversations");
    m_orderKey = std::max(m_orderKey + 1, atMs);
    return m_orderKey;
}

void ChatStore::setReceiveOpt(const QString &owner, const QString &peer, int opt)
{
    m_db.run("INSERT OR REPLACE INTO im_receive_opts (owner, peer, opt) VALUES (?, ?, ?)", owner, peer, opt);
}

// Gives 0 when the owner has set nothing for this peer.
int ChatStore::receiveOpt(const QString &owner, const QString &peer) const
{
    return static_cast<int>(m_db.scalar(0, "SELECT opt FROM im_receive_opts WHERE owner = ? AND peer = ?", owner, peer));
}

void ChatStore::saveUpload(const ChatUpload &upload)
{
    m_db.run("INSERT OR REPLACE INTO im_uploads (uuid, owner, kind, path, file_name, size, width, height, thumb_path, "
             "thumb_width, thumb_height) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        upload.uuid, upload.owner, upload.kind, upload.path, upload.fileName, upload.size, upload.width, upload.height,
        upload.thumbPath, upload.thumbWidth, upload.thumbHeight);
}

// The struct is filled by position, so the values must follow the order of its fields.
std::optional<ChatUpload> ChatStore::upload(const QString &uuid) const
{
    const auto row = m_db.row("SELECT * FROM im_uploads WHERE uuid = ?", uuid);
    if (!row)
        return std::nullopt;
    return ChatUpload{row->text("uuid"), row->text("owner"), row->text("kind"), row->text("path"), row->text("file_name"),
        row->integer("size"), row->integer("width"), row->integer("height"), row->text("thumb_path"),
        row->integer("thumb_width"), row->integer("thumb_height")};
}

/*
 * Turns stored chat state into what each user sees, and tells users when it changes. Messages live
 * in threads shared by their participants, while each user has conversation states of their own
 * that point at a thread through the conversation id; viewFor and conversationJson join the two
 * for one viewer. Operations load a state from the store, change it, save it and then push. Where
 * the unread total may change, it must be read before the save, because the push of the new total
 * depends on comparing both values. Status subscriptions are held in memory, in m_subscriptions.
 */
#include "chat/chat_service.h"

#include "chat/chat_frames.h"
#include "chat/chat_store.h"
#include "core/times.h"

#include <algorithm>

// The clock works from the start and can be replaced with setClock. The push and online functions
// begin empty, and the methods that use them check for that.
ChatService::ChatService(ChatStore &store)
    : m_store(store)
    , m_nowMs([] { return times::nowMs(); })
{
}

// The smaller id by string comparison goes first, so both sides reach the same thread: 10003 with
// 10001 and 10001 with 10003 both give "c2c:10001\n10003". Changing this form would cut stored
// messages off from their thread.
QString ChatService::c2cThread(const QString &a, const QString &b)
{
    return a < b ? QStringLiteral("c2c:%1\n%2").arg(a, b) : QStringLiteral("c2c:%1\n%2").arg(b, a);
}

QString ChatService::groupThread(const QString &groupId)
{
    return QStringLiteral("group:") + groupId;
}

// A C2C conversation is named after the other side, so one message has two ids: sent from 10001 to
// 10003, it belongs to c2c_10003 for the sender and c2c_10001 for the receiver. A group message
// has the same id for everyone.
QString ChatService::conversationIdFor(const ChatMessage &message, const QString &viewer)
{
    if (message.isGroup())
        return QStringLiteral("group_") + message.groupId;
    return QStringLiteral("c2c_") + (message.sender == viewer ? message.receiver : message.sender);
}

// Without a push function the change is still made, but nobody is told.
void ChatService::push(const QString &userId, const QString &op, const Json &data) const
{
    if (m_push)
        m_push(userId, op, data);
}

// Every user in the list receives the same data, so it must not hold fields that differ between
// these users.
void ChatService::pushMany(const QStringList &userIds, const QString &op, const Json &data) const
{
    if (userIds.isEmpty())
        return;
    if (!m_pushFrame) {
        for (const auto &userId : userIds)
            push(userId, op, data);
        return;
    }
    // Written once before the loop, so the cost of building the frame does not grow with the
    // number of users.
    const QString frame = chatFrames::push(op, data);
    for (const auto &userId : userIds)
        m_pushFrame(userId, frame);
}

// A message to oneself yields a single id, so that user is not handled twice. An unknown group
// yields nobody.
QStringList ChatService::participants(const ChatMessage &message) const
{
    if (!message.isGroup())
        return message.sender == message.receiver ? QStringList{message.sender} : QStringList{message.sender, message.receiver};
    const auto group = m_store.group(message.groupId);
    return group ? group->memberIds() : QStringList();
}

// For a group, the role held now decides, not the one held when the message was sent: someone who
// has quit can no longer see even their own messages there.
bool ChatService::canSee(const QString &userId, const ChatMessage &message) const
{
    if (!message.isGroup())
        return userId == message.sender || userId == message.receiver;
    return m_store.roleOf(message.groupId, userId) != 0;
}

// Works on a copy of the body, so the stored message keeps its content and each viewer gets their
// own fields.
Json ChatService::viewFor(const ChatMessage &message, const QString &viewer) const
{
    Json view = message.body;
    const bool self = message.sender == viewer;
    view["message_is_from_self"] = self;
    if (!message.isGroup()) {
        // A C2C message names the peer as the viewer sees it.
        view["message_conv_id"] = json::utf8(self ? message.receiver : message.sender);
        // Only the sender learns whether the peer has read the message; the receiver gets null,
        // not false.
        view["message_is_peer_read"] = self ? Json(message.peerRead) : Json(nullptr);
    }
    if (message.revoked) {
        // A recalled message keeps its place and kind, never its content.
        view["message_status"] = chatCode::kStatusLocalRevoked;
        // The whole element array is replaced by one element holding nothing but the type, so no
        // text or media field of a recalled message can remain in it.
        view["message_elem_array"] = Json::array({Json{{"elem_type", message.elemType()}}});
        view["message_cloud_custom_str"] = "";
    }
    if (!self)
        view["message_local_id"] = "";
    return view;
}

// An unknown account gives empty name and face fields instead of an error, so notices about such a
// user can still be built. The name card is looked up by group and user, so callers that remove a
// member call this before saving the removal.
Json ChatService::memberInfo(const QString &userId, const QString &groupId) const
{
    const auto account = m_store.account(userId);
    const QString nameCard = m_store.nameCard(groupId, userId);
    return Json{{"member_user_id", json::utf8(userId)},
        {"member_nick_name", json::utf8(account ? account->nickName : QString())},
        {"member_name_card", json::utf8(nameCard)},
        {"member_face_url", json::utf8(account ? account->faceUrl : QString())}};
}

// Profiles.

ChatResult ChatService::setSelfInfo(const QString &userId, const QString &nickName, const QString &faceUrl)
{
    // Both records are needed: the chat account that will be changed and the platform profile it
    // is compared with.
    const auto own = m_store.platformProfile(userId);
    if (!m_store.account(userId) || !own)
        return ChatResult::failure(chatCode::kAccountNotFound, QStringLiteral("account not found"));
    // The platform checked the nickname when the user set it (present, at most 20 characters); anything else is
    // a name the user does not hold there, perhaps another's.
    if (nickName.trimmed() != own->nickName)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("nickname is not the user's own"));
    // An empty face passes this check, but the platform's picture is stored below all the same.
    if (!faceUrl.trimmed().isEmpty() && faceUrl.trimmed() != own->faceUrl)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("face is not the user's own"));
    // Stores the platform's values, not the request's, so spaces around a nickname that passed the
    // trimmed comparison are not kept.
    m_store.setProfile(userId, own->nickName, own->faceUrl);
    push(userId, QStringLiteral("selfInfoUpdated"),
        Json{{"user", Json{{"user_id", json::utf8(userId)}, {"nick_name", json::utf8(own->nickName)},
                  {"face_url", json::utf8(own->faceUrl)}}}});
    return ChatResult::success();
}

// Unknown ids are left out, so the list can be shorter than the request and must be matched by
// user_id, not by position. userStatus differs: it returns an entry for every id.
ChatResult ChatService::usersInfo(const QStringList &userIds)
{
    Json users = Json::array();
    for (const auto &id : userIds)
        if (const auto account = m_store.account(id))
            users.push_back(Json{{"user_id", json::utf8(account->userId)}, {"nick_name", json::utf8(account->nickName)},
                {"face_url", json::utf8(account->faceUrl)}});
    return ChatResult::success(users);
}

// Presence.

int ChatService::statusOf(const QString &userId) const
{
    // A missing account is reported as unknown before presence is asked. Without an online
    // function, every existing account counts as not logged in.
    if (!m_store.account(userId))
        return chatCode::kStatusUnknown;
    return m_online && m_online(userId) ? chatCode::kStatusOnline : chatCode::kStatusUnLoggedIn;
}

ChatResult ChatService::subscribeStatus(const QString &userId, const QStringList &targets, bool subscribe)
{
    if (targets.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("no user"));
    // Creates an empty set on first use, even when unsubscribing. Being a set, it makes repeated
    // subscriptions harmless.
    auto &subscriptions = m_subscriptions[userId];
    for (const auto &target : targets) {
        if (subscribe)
            subscriptions.insert(target);
        else
            subscriptions.remove(target);
    }
    return ChatResult::success();
}

ChatResult ChatService::userStatus(const QStringList &userIds)
{
    Json statuses = Json::array();
    for (const auto &id : userIds)
        statuses.push_back(Json{{"user_id", json::utf8(id)}, {"status_type", statusOf(id)}, {"custom_status", ""}});
    return ChatResult::success(statuses);
}

// The status is asked for here, so the caller must have updated what the online function answers
// before calling. The loop visits every subscriber, and the push function must not add or remove
// subscriptions meanwhile, as that would invalidate the iterator.
void ChatService::statusChanged(const QString &userId)
{
    const Json data{{"statuses",
        Json::array({Json{{"user_id", json::utf8(userId)}, {"status_type", statusOf(userId)}, {"custom_status", ""}}})}};
    for (auto it = m_subscriptions.cbegin(); it != m_subscriptions.cend(); ++it)
        if (it.key() != userId && it->contains(userId))
            push(it.key(), QStringLiteral("userStatusChanged"), data);
}

// Conversations.

std::optional<Json> ChatService::conversationJson(const QString &userId, const ChatConversationState &state) const
{
    QString peer;
    QString groupId;
    QString thread;
    QString showName;
    QString faceUrl;
    // The prefix decides the kind and its length is cut off: 4 characters for "c2c_", 6 for
    // "group_". Seen by 10003, c2c_10001 gives peer 10001 and thread "c2c:10001\n10003". If the
    // account or group is missing, name and face stay empty but the conversation is still
    // returned.
    if (state.conversationId.startsWith(QLatin1String("c2c_"))) {
        peer = state.conversationId.mid(4);
        if (const auto account = m_store.account(peer)) {
            showName = account->nickName;
            faceUrl = account->faceUrl;
        }
        thread = c2cThread(userId, peer);
    } else if (state.conversationId.startsWith(QLatin1String("group_"))) {
        groupId = state.conversationId.mid(6);
        if (const auto group = m_store.group(groupId)) {
            showName = group->name;
            faceUrl = group->faceUrl;
        }
        thread = groupThread(groupId);
    } else {
        // An id with neither prefix has no thread to read; callers leave such a conversation out.
        return std::nullopt;
    }
    // Goes through viewFor, so a recalled last message shows no content in the conversation list
    // either. An empty thread gives null.
    const auto last = m_store.lastMessage(thread);
    return conversationFields(state, peer, groupId, showName, faceUrl, last ? viewFor(*last, userId) : Json(nullptr));
}

// Exactly one kind of target is filled in: a group has type 2 and an empty user_id, a C2C
// conversation has type 1 and an empty group_id. The choice rests only on whether groupId is
// empty.
Json ChatService::conversationIdentity(
    const QString &conversationId, const QString &peer, const QString &groupId, const QString &showName, const QString &faceUrl)
{
    const bool group = !groupId.isEmpty();
    return Json{{"conversation_id", json::utf8(conversationId)}, {"conversation_type", group ? 2 : 1},
        {"user_id", json::utf8(group ? QString() : peer)}, {"group_id", json::utf8(groupId)},
        {"show_name", json::utf8(showName)}, {"face_url", json::utf8(faceUrl)}};
}

Json ChatService::conversationFields(const ChatConversationState &state, const QString &peer, const QString &groupId,
    const QString &showName, const QString &faceUrl, Json lastMessage)
{
    Json conversation = conversationIdentity(state.conversationId, peer, groupId, showName, faceUrl);
    conversation["unread_count"] = state.unread;
    conversation["is_pinned"] = state.pinned;
    conversation["order_key"] = state.orderKey;
    conversation["last_message"] = std::move(lastMessage);
    conversation["group_at_info_list"] = state.atInfos;
    return conversation;
}

// Call this after saving, with the total read before the change. If the total was 5 and a
// conversation with 3 unread was cleared, the user hears the conversation first and then a total
// of 2. Passing the current total suppresses the second push.
void ChatService::pushConversation(const QString &userId, const QString &conversationId, bool isNew, qint64 unreadBefore)
{
    const auto state = m_store.conversation(userId, conversationId);
    if (!state)
        return;
    const auto conversation = conversationJson(userId, *state);
    if (!conversation)
        return;
    push(userId, isNew ? QStringLiteral("newConversation") : QStringLiteral("conversationChanged"),
        Json{{"conversations", Json::array({*conversation})}});
    const qint64 unreadAfter = m_store.totalUnread(userId);
    if (unreadAfter != unreadBefore)
        push(userId, QStringLiteral("totalUnreadChanged"), Json{{"total", unreadAfter}});
}

// The cursor is an offset written as text. With 250 conversations, "0" returns the first 100 and
// next "100", "100" leads to "200", and "200" returns the last 50 with next "0" and is_finished
// true. An empty cursor does not parse and is refused.
ChatResult ChatService::conversationPage(const QString &userId, const QString &nextSeq)
{
    constexpr qint64 kPageSize = 100;
    bool ok = false;
    const qint64 offset = nextSeq.trimmed().toLongLong(&ok);
    if (!ok || offset < 0)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("bad next seq"));
    const auto states = m_store.conversations(userId);
    Json list = Json::array();
    // Compared before adding: an offset near 2^63 would overflow the sum into a negative cursor.
    const qint64 size = states.size();
    // An offset at or past the end gives an empty, finished page instead of an error.
    const qint64 end = offset < size ? std::min(size, offset + kPageSize) : size;
    for (qint64 i = offset; i < end; ++i)
        if (auto conversation = conversationJson(userId, states.at(i)))
            list.push_back(std::move(*conversation));
    const bool finished = end >= size;
    return ChatResult::success(Json{{"conversation_list", list},
        {"next_seq", json::utf8(QString::number(finished ? 0 : end))}, {"is_finished", finished}});
}

// Each id gets its own result, so some may fail while others are deleted. An id listed twice
// succeeds once and is then reported as not found.
ChatResult ChatService::deleteConversations(const QString &userId, const QStringList &conversationIds)
{
    if (conversationIds.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("no conversation"));
    const qint64 unreadBefore = m_store.totalUnread(userId);
    Json results = Json::array();
    Json deleted = Json::array();
    for (const auto &id : conversationIds) {
        auto state = m_store.conversation(userId, id);
        if (!state || state->deleted) {
            results.push_back(Json{{"conversation_id", json::utf8(id)}, {"result_code", chatCode::kConversationNotFound},
                {"result_info", "conversation not found"}});
            continue;
        }
        // The state is marked, not removed. Unread count and mentions are cleared with it so that
        // they no longer weigh on the user's total.
        state->deleted = true;
        state->unread = 0;
        state->atInfos = Json::array();
        m_store.saveConversation(userId, *state);
        deleted.push_back(json::utf8(id));
        results.push_back(Json{{"conversation_id", json::utf8(id)}, {"result_code", 0}, {"result_info", ""}});
    }
    // One push covers all deleted ids, and the total below is compared once for the whole batch.
    if (!deleted.empty())
        push(userId, QStringLiteral("conversationDeleted"), Json{{"conversation_ids", deleted}});
    const qint64 unreadAfter = m_store.totalUnread(userId);
    if (unreadAfter != unreadBefore)
        push(userId, QStringLiteral("totalUnreadChanged"), Json{{"total", unreadAfter}});
    return ChatResult::success(results);
}

ChatResult ChatService::pinConversation(const QString &userId, const QString &conversationId, bool pinned)
{
    auto state = m_store.conversation(userId, conversationId);
    if (!state || state->deleted)
        return ChatResult::failure(chatCode::kConversationNotFound, QStringLiteral("conversation not found"));
    state->pinned = pinned;
    m_store.saveConversation(userId, *state);
    // Pinning leaves unread counts alone, so the current total is passed and no total push
    // follows.
    pushConversation(userId, conversationId, false, m_store.totalUnread(userId));
    return ChatResult::success();
}

ChatResult ChatService::clearUnread(const QString &userId, const QString &conversationId)
{
    auto state = m_store.conversation(userId, conversationId);
    if (!state)
        return ChatResult::failure(chatCode::kConversationNotFound, QStringLiteral("conversation not found"));
    // Must be read before the save, or pushConversation would see no difference and the user's
    // total would stay stale.
    const qint64 unreadBefore = m_store.totalUnread(userId);
    state->unread = 0;
    state->atInfos = Json::array();
    m_store.saveConversation(userId, *state);
    pushConversation(userId, conversationId, false, unreadBefore);
    if (conversationId.startsWith(QLatin1String("c2c_"))) {
        // The peer learns that what it sent was read.
        const QString peer = conversationId.mid(4);
        // Marks what the peer sent in the shared thread; viewFor then shows it to the peer as
        // message_is_peer_read.
        m_store.markPeerRead(c2cThread(userId, peer), peer);
        // The receipt goes to the peer but names the reader, with the time cut from milliseconds
        // to whole seconds: 5999 becomes 5. It is sent even if nothing was unread.
        push(peer, QStringLiteral("c2cReadReceipt"),
            Json{{"receipts", Json::array({Json{{"user_id", json::utf8(userId)}, {"timestamp", nowMs() / 1000}}})}});
    }
    return ChatResult::success();
}

// Pushes nothing and ignores a conversation that does not exist; a negative count becomes 0.
void ChatService::setUnread(const QString &userId, const QString &conversationId, int unread)
{
    auto state = m_store.conversation(userId, conversationId);
    if (!state)
        return;
    state->unread = std::max(0, unread);
    m_store.saveConversation(userId, *state);
}

ChatResult ChatService::totalUnread(const QString &userId)
{
    return ChatResult::success(m_store.totalUnread(userId));
}

ChatResult ChatService::setReceiveOpt(const QString &userId, const QStringList &peerIds, int opt)
{
    if (peerIds.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("no user"));
    // Checked before the loop, so an unknown option changes none of the peers.
    if (opt != chatCode::kReceiveAndNotify && opt != chatCode::kNotReceive && opt != chatCode::kReceiveNoNotify)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("unknown receive option"));
    for (const auto &peer : peerIds)
        m_store.setReceiveOpt(userId, peer, opt);
    return ChatResult::success();
}

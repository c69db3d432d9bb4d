/*
 * Turns a client's message into a stored, numbered record, spreads it to the people of its thread,
 * and serves recalls, history pages and read receipts from the same store. A send passes its
 * checks, has its element rebuilt, gets an id and a sequence number, is inserted and is then
 * fanned out, which saves conversation states before it pushes them. Imported messages and group
 * posts join that path at the stamping step. Requests that name a message id answer one the user
 * may not see like a missing one. Stamping must come before the insert, and the insert before a
 * counted fan-out.
 */
#include "chat/chat_service.h"

#include "chat/chat_frames.h"
#include "chat/chat_store.h"

#include <QRandomGenerator>

#include <algorithm>

// ChatService's messages: sending, recall, history and read receipts.

namespace {

// Reads an optional text field, giving an empty string where json::string finds none. The text
// element does not use it, because there a missing text must be refused rather than sent empty.
QString chatElemText(const Json &elem, const char *key)
{
    return json::string(elem, key).value_or(QString());
}

// Returns a reference into the message, so the message must outlive it. A missing, empty or
// malformed element array gives the shared empty object instead, which is static so that the
// reference stays valid. Elements after the first are ignored.
const Json &chatFirstElem(const Json &message)
{
    static const Json kNone = Json::object();
    const auto elems = message.find("message_elem_array");
    if (elems == message.end() || !elems->is_array() || elems->empty() || !elems->front().is_object())
        return kNone;
    return elems->front();
}

} // namespace

// Builds the stored element from fields picked one by one, so unknown keys a client adds are
// dropped. Refusals are thrown as ChatRefusal, and send does not catch them: its caller has to.
Json ChatService::elemFor(const QString &sender, const ChatSendRequest &request) const
{
    const Json &elem = chatFirstElem(request.message);
    const qint64 type = json::integer(elem, "elem_type").value_or(0);
    if (type == chatCode::kElemText) {
        const auto text = json::string(elem, "text_elem_content");
        if (!text)
            throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("text element without text"));
        // The limit counts UTF-8 bytes, not characters: a Chinese character usually takes three
        // bytes, so such a text reaches it with about a third of the characters of an ASCII one. A
        // text of exactly the limit passes.
        if (text->toUtf8().size() > chatCode::kMaxTextBytes)
            throw ChatRefusal(chatCode::kTextTooLong, QStringLiteral("text too long"));
        return Json{{"elem_type", chatCode::kElemText}, {"text_elem_content", json::utf8(*text)}};
    }
    if (type == chatCode::kElemCustom)
        return Json{{"elem_type", chatCode::kElemCustom}, {"custom_elem_data", json::utf8(chatElemText(elem, "custom_elem_data"))},
            {"custom_elem_desc", json::utf8(chatElemText(elem, "custom_elem_desc"))},
            {"custom_elem_ext", json::utf8(chatElemText(elem, "custom_elem_ext"))}};
    if (type != chatCode::kElemImage && type != chatCode::kElemFile)
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("unsupported element type"));
    const QString kind = type == chatCode::kElemImage ? QStringLiteral("image") : QStringLiteral("file");
    // An empty uuid skips the lookup and ends in the same refusal as an unknown one, so the client
    // cannot tell a missing upload from one owned by somebody else.
    const auto upload = request.uploadUuid.isEmpty() ? std::nullopt : m_store.upload(request.uploadUuid);
    // Only the uploader may send an upload, and only as what it was uploaded as.
    if (!upload || upload->owner != sender || upload->kind != kind)
        throw ChatRefusal(chatCode::kFileNotFound, QStringLiteral("upload not found"));
    // Of the client's media element just the file name is used; address, size and dimensions come
    // from the upload record. A name of blanks trims to empty, and mediaElem then falls back to
    // the upload's own name.
    return mediaElem(*upload, chatElemText(elem, "file_elem_name").trimmed());
}

// Makes a file element or, for an upload of another kind, an image element. It does not check the
// owner; elemFor does that before calling it. The file name has no effect on images.
Json ChatService::mediaElem(const ChatUpload &upload, const QString &fileName) const
{
    const QString url = m_store.absoluteUrl(upload.path);
    if (upload.kind == QLatin1String("file"))
        return Json{{"elem_type", chatCode::kElemFile}, {"file_elem_path", ""}, {"file_elem_uuid", json::utf8(upload.uuid)},
            {"file_elem_name", json::utf8(fileName.isEmpty() ? upload.fileName : fileName)}, {"file_elem_url", json::utf8(url)},
            {"file_elem_local_url", ""}, {"file_elem_size", upload.size}};
    // Without a thumbnail the thumb entry takes the address and dimensions of the full image, so a
    // client finds a usable picture in it either way. Its size stays null in both cases.
    const bool thumbed = !upload.thumbPath.isEmpty();
    const Json origin{{"image_uuid", json::utf8(upload.uuid)}, {"image_url", json::utf8(url)}, {"image_width", upload.width},
        {"image_height", upload.height}, {"image_size", upload.size}};
    Json thumb{{"image_uuid", json::utf8(upload.uuid)},
        {"image_url", json::utf8(thumbed ? m_store.absoluteUrl(upload.thumbPath) : url)},
        {"image_width", thumbed ? upload.thumbWidth : upload.width}, {"image_height", thumbed ? upload.thumbHeight : upload.height},
        {"image_size", nullptr}};
    Json images = Json::array();
    // The list has three entries: types 0 and 2 both carry the full image, and type 1 the
    // thumbnail.
    for (const auto &[type, image] : {std::pair{0, origin}, std::pair{1, thumb}, std::pair{2, origin}}) {
        Json entry{{"image_type", type}};
        entry.update(image);
        images.push_back(std::move(entry));
    }
    return Json{{"elem_type", chatCode::kElemImage}, {"image_elem_path", ""}, {"image_elem_list", images}};
}

// Fills in the message and its body but saves nothing; the caller inserts it. A non-empty groupId
// makes it a group message and leaves the receiver empty. The body is written from the sender's
// side, with the receiver or group as conversation and message_is_from_self true, so other people
// must get it through viewFor.
ChatMessage ChatService::stamp(const QString &sender, const QString &receiver, const QString &groupId, Json elem,
    qint64 sentAtMs, const Json &clientMessage) const
{
    const auto account = m_store.account(sender);
    ChatMessage message;
    message.sender = sender;
    message.receiver = groupId.isEmpty() ? receiver : QString();
    message.groupId = groupId;
    // The sender comes first here, while history passes the reader first, so c2cThread has to give
    // the same thread for both orders of a pair. Sequence numbers are asked for by thread, so they
    // compare only within one.
    message.thread = groupId.isEmpty() ? c2cThread(sender, receiver) : groupThread(groupId);
    message.seq = m_store.nextSeq(message.thread);
    message.sentAtMs = sentAtMs;
    const qint64 tinyId = account ? account->tinyId : 0;
    // The upper bound is exclusive, so the number runs from 1 to 2^30 - 1 and fits the eight hex
    // digits of the id. With tiny id 42, time 1700000000123 and random 255, the id is
    // 42-1700000000-000000ff. The same number goes into message_rand.
    const quint32 random = QRandomGenerator::system()->bounded(1u, 1u << 30);
    message.msgId = QStringLiteral("%1-%2-%3").arg(tinyId).arg(sentAtMs / 1000).arg(random, 8, 16, QLatin1Char('0'));
    const QString nameCard = m_store.nameCard(groupId, sender);
    Json atList = Json::array();
    // Mentions are kept for groups alone, and entries that are not strings are dropped. fanOut
    // reads this list back from the body, so a direct message cannot mark anyone as mentioned.
    if (!groupId.isEmpty())
        if (const auto list = clientMessage.find("message_group_at_user_array"); list != clientMessage.end() && list->is_array())
            for (const auto &entry : *list)
                if (entry.is_string())
                    atList.push_back(entry);
    const auto receiverAccount = groupId.isEmpty() ? m_store.account(receiver) : std::nullopt;
    message.body = Json{
        {"message_conv_type", groupId.isEmpty() ? 1 : 2},
        {"message_conv_id", json::utf8(groupId.isEmpty() ? receiver : groupId)},
        {"message_msg_id", json::utf8(message.msgId)},
        {"message_sender", json::utf8(sender)},
        {"message_sender_tiny_id", tinyId},
        {"message_receiver_tiny_id", receiverAccount ? Json(receiverAccount->tinyId) : Json(nullptr)},
        {"message_client_time", json::integer(clientMessage, "message_client_time").value_or(sentAtMs / 1000)},
        {"message_server_time", sentAtMs / 1000},
        {"message_is_from_self", true},
        {"message_platform", nullptr},
        {"message_status", chatCode::kStatusSendSucc},
        {"message_seq", message.seq},
        {"message_rand", random},
        {"message_local_id", json::utf8(json::string(clientMessage, "message_local_id").value_or(QString()))},
        {"message_sender_nick_name", json::utf8(account ? account->nickName : QString())},
        {"message_sender_name_card", json::utf8(nameCard)},
        {"message_sender_face_url", json::utf8(account ? account->faceUrl : QString())},
        {"message_cloud_custom_str", ""},
        {"message_is_peer_read", nullptr},
        {"message_need_read_receipt", false},
        {"message_group_at_user_array", atList},
        {"message_risk_type_identified", nullptr},
        {"message_elem_array", Json::array({std::move(elem)})},
    };
    return message;
}

// Delivers a message to its thread. With stored true it also updates each member's conversation
// and unread count, pushes those changes and tells the observer; with false, the hearers get just
// the newMessage push. The caller must have inserted a stored message first.
void ChatService::fanOut(const ChatMessage &message, bool stored)
{
    QStringList atUsers;
    for (const auto &entry : message.body.value("message_group_at_user_array", Json::array()))
        if (entry.is_string())
            atUsers.append(json::text(entry.get<std::string>()));
    const bool atAll = atUsers.contains(QLatin1String(chatCode::kAtAllUserId));
    const auto group = message.isGroup() ? m_store.group(message.groupId) : std::nullopt;
    // If the group can no longer be read, the member list is empty and nobody is updated or pushed
    // to.
    const QStringList members = message.isGroup() ? (group ? group->memberIds() : QStringList()) : participants(message);
    // Everybody but the sender sees the message alike; it is made once for them all.
    const Json othersView = viewFor(message, QString());
    QStringList hearers;
    // The receive option is looked up for direct messages only; in a group everyone but the sender
    // is a hearer. A receiver left out here still gets the conversation moved and pushed below,
    // just without a higher unread count.
    for (const auto &userId : members)
        // A receiver who chose not to receive this peer's messages neither hears nor counts them.
        if (userId != message.sender
            && (message.isGroup() || m_store.receiveOpt(userId, message.sender) != chatCode::kNotReceive))
            hearers.append(userId);
    const QSet<QString> hearing(hearers.cbegin(), hearers.cend());
    if (stored) {
        // One read of every member's state and unread total, one write of each state, and the pushes once all is
        // written: a group's fan-out costs no more per member than its own row.
        struct Change {
            // One member's conversation after this message, with the unread total on both sides of
            // the change. It is collected first so that saving and pushing can run as separate
            // passes.
            QString userId;
            ChatConversationState state;
            bool isNew = false;
            qint64 totalBefore = 0;
            qint64 totalAfter = 0;
        };
        // One key for the message: greater than every key before, so it moves each member's conversation first.
        const qint64 orderKey = m_store.nextOrderKey(message.sentAtMs);
        const QHash<QString, qint64> totals = m_store.unreadTotals(members);
        // Group conversation ids do not depend on the member, so an empty user id is enough to
        // read the states in one go. In a direct chat the id is worked out for each side, and the
        // states are looked up one at a time in the loop.
        const QHash<QString, ChatConversationState> groupStates = message.isGroup()
            ? m_store.conversationStates(conversationIdFor(message, QString()))
            : QHash<QString, ChatConversationState>();
        QList<Change> changes;
        changes.reserve(members.size());
        for (const auto &userId : members) {
            const QString conversationId = conversationIdFor(message, userId);
            std::optional<ChatConversationState> before;
            if (!message.isGroup())
                before = m_store.conversation(userId, conversationId);
            else if (const auto found = groupStates.constFind(userId); found != groupStates.constEnd())
                before = *found;
            // A deleted conversation counts as new for the client, which is sent newConversation,
            // yet its saved state is reused and keeps its unread count and mentions.
            Change change{userId, before.value_or(ChatConversationState{conversationId}), !before || before->deleted};
            change.totalBefore = totals.value(userId, 0);
            // What this conversation already contributes to the old total. A deleted one is taken
            // to contribute nothing, so its whole unread count enters the total when it comes
            // back.
            const int counted = before && !before->deleted ? before->unread : 0;
            ChatConversationState &state = change.state;
            state.deleted = false;
            state.orderKey = orderKey;
            if (hearing.contains(userId)) {
                ++state.unread;
                const bool atMe = atUsers.contains(userId);
                // A member named personally in a message that also addresses everybody gets the
                // combined type. Mentions pile up in the state with their sequence numbers; the
                // sender gets none, not being a hearer.
                if (atMe || atAll)
                    state.atInfos.push_back(Json{{"seq", message.seq},
                        {"at_type", atMe && atAll ? chatCode::kAtAllAndMe : atMe ? chatCode::kAtMe : chatCode::kAtAll}});
            }
            // Swaps the old share for the new one. With a total of 5 and 2 unread here, one more
            // message gives 5 - 2 + 3 = 6. Had the conversation been deleted with those 2 unread,
            // it would be 5 - 0 + 3 = 8.
            change.totalAfter = change.totalBefore - counted + state.unread;
            changes.append(std::move(change));
        }
        QList<std::pair<QString, ChatConversationState>> written;
        written.reserve(changes.size());
        for (const Change &change : std::as_const(changes))
            written.append({change.userId, change.state});
        m_store.saveConversations(written);
        // The views are written once; each member's conversation push takes them as they are.
        const std::string selfWritten = m_pushFrame ? chatFrames::written(viewFor(message, message.sender)) : std::string();
        const std::string othersWritten = m_pushFrame ? chatFrames::written(othersView) : std::string();
        // A group's conversation looks alike to every member but for the member's own counts.
        const std::string groupIdentity = m_pushFrame && group
            ? chatFrames::written(conversationIdentity(
                conversationIdFor(message, QString()), QString(), message.groupId, group->name, group->faceUrl))
            : std::string();
        for (const Change &change : std::as_const(changes)) {
            QString showName;
            QString faceUrl;
            QString peer;
            if (group) {
                showName = group->name;
                faceUrl = group->faceUrl;
            } else if (!message.isGroup()) {
                // Each side of a direct chat sees the other as the peer, so the name and face are
                // looked up separately for sender and receiver.
                peer = change.userId == message.sender ? message.receiver : message.sender;
                if (const auto account = m_store.account(peer)) {
                    showName = account->nickName;
                    faceUrl = account->faceUrl;
                }
            }
            const bool self = change.userId == message.sender;
            const QString op = change.isNew ? QStringLiteral("newConversation") : QStringLiteral("conversationChanged");
            if (m_pushFrame)
                m_pushFrame(change.userId,
                    chatFrames::conversationPush(op,
                        group ? groupIdentity
                              : chatFrames::written(conversationIdentity(
                                  change.state.conversationId, peer, message.groupId, showName, faceUrl)),
                        change.state, self ? selfWritten : othersWritten));
            else
                push(change.userId, op,
                    Json{{"conversations", Json::array({conversationFields(change.state, peer, message.groupId, showName,
                                               faceUrl, self ? viewFor(message, message.sender) : othersView)})}});
            // The sender's count does not rise, so the sender usually gets no total push. One does
            // follow if a deleted conversation with unread messages has just come back.
            if (change.totalAfter == change.totalBefore)
                continue;
            if (m_pushFrame)
                m_pushFrame(change.userId, chatFrames::totalUnreadPush(change.totalAfter));
            else
                push(change.userId, QStringLiteral("totalUnreadChanged"), Json{{"total", change.totalAfter}});
        }
    }
    // Sent for stored and unstored messages alike, and after the conversation pushes, so the state
    // a hearer was sent already counts this message.
    pushMany(hearers, QStringLiteral("newMessage"), Json{{"message", othersView}});
    if (stored && m_observer)
        m_observer(message);
}

// Checks run before anything is numbered or written, so a refused send leaves no trace in the
// thread.
ChatResult ChatService::send(const QString &sender, const ChatSendRequest &request)
{
    // Equal emptiness means that both or neither were given; exactly one target is allowed.
    if (request.receiver.isEmpty() == request.groupId.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("one receiver or one group"));
    if (!request.message.is_object())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("message must be an object"));
    if (request.groupId.isEmpty() && !m_store.account(request.receiver))
        return ChatResult::failure(chatCode::kReceiverNotEnabled, QStringLiteral("receiver has no account"));
    // The refusal hook is optional, and messages to oneself skip it. Its code is passed on
    // unchanged as the failure code.
    if (request.groupId.isEmpty() && request.receiver != sender && m_sendRefusal)
        if (const int refusal = m_sendRefusal(sender, request.receiver); refusal != chatCode::kOk)
            return ChatResult::failure(refusal, QStringLiteral("the receiver does not take messages from the sender"));
    if (!request.groupId.isEmpty() && !m_store.groupExists(request.groupId))
        return ChatResult::failure(chatCode::kGroupNotFound, QStringLiteral("group not found"));
    if (!request.groupId.isEmpty() && m_store.roleOf(request.groupId, sender) == 0)
        return ChatResult::failure(chatCode::kNotGroupMember, QStringLiteral("not a member"));
    // elemFor is evaluated as an argument, so its refusal is thrown before stamp asks for a
    // sequence number.
    ChatMessage message = stamp(sender, request.receiver, request.groupId, elemFor(sender, request), nowMs(), request.message);
    // Receipts exist for groups only; a direct message drops the request silently. The field and
    // the body entry must agree, and both are set before the insert so that the stored message and
    // the pushed views carry them.
    message.needReadReceipt = message.isGroup() && request.needReadReceipt;
    message.body["message_need_read_receipt"] = message.needReadReceipt;
    if (request.cloudCustomData)
        message.body["message_cloud_custom_str"] = json::utf8(*request.cloudCustomData);
    if (request.onlineUserOnly) {
        // Neither stored nor counted: only the receivers online now hear it.
        message.msgId = QStringLiteral("online-") + message.msgId;
        message.body["message_msg_id"] = json::utf8(message.msgId);
        fanOut(message, false);
        return ChatResult::success(viewFor(message, sender));
    }
    m_store.insertMessage(message);
    fanOut(message, true);
    return ChatResult::success(viewFor(message, sender));
}

// Adds a message with a given time and a ready-made element, which is not checked by elemFor.
// Returns nothing if the sender has no account, if a direct receiver has none, or if the sender is
// not in the group. With deliver it is handled like a fresh message, unread counts included.
std::optional<ChatMessage> ChatService::import(
    const QString &sender, const QString &receiver, const QString &groupId, Json elem, qint64 sentAtMs, bool deliver)
{
    if (!m_store.account(sender) || (groupId.isEmpty() ? !m_store.account(receiver) : m_store.roleOf(groupId, sender) == 0))
        return std::nullopt;
    ChatMessage message = stamp(sender, receiver, groupId, std::move(elem), sentAtMs, Json::object());
    m_store.insertMessage(message);
    if (deliver) {
        fanOut(message, true);
        return message;
    }
    // A message of the past: it moves its conversations to where its time puts them, without pushes. Past
    // threads come in any order, so the key is the message's own time, not the next one.
    for (const auto &userId : participants(message)) {
        const QString conversationId = conversationIdFor(message, userId);
        auto state = m_store.conversation(userId, conversationId).value_or(ChatConversationState{conversationId});
        state.deleted = false;
        // The key can only rise. A conversation at 5000 stays there when a message from 3000 is
        // imported, and one from 7000 moves it to 7000. Unread counts are left as they are.
        state.orderKey = std::max(state.orderKey, message.sentAtMs);
        m_store.saveConversation(userId, state);
    }
    return message;
}

// Posts a ready-made element at the current time. Unlike send, it asks for an account and an
// existing group but not for membership; a sender outside the group gets no conversation of its
// own, since fanOut goes by the member list.
std::optional<ChatMessage> ChatService::postToGroup(const QString &sender, const QString &groupId, Json elem)
{
    if (!m_store.account(sender) || !m_store.group(groupId))
        return std::nullopt;
    ChatMessage message = stamp(sender, {}, groupId, std::move(elem), nowMs(), Json::object());
    m_store.insertMessage(message);
    fanOut(message, true);
    return message;
}

// Marks the message as revoked rather than removing it. The tests go from visibility to sender to
// state to age, so a user learns that a message exists only if they may see it.
ChatResult ChatService::revoke(const QString &userId, const QString &msgId)
{
    auto message = m_store.message(msgId);
    if (!message || !canSee(userId, *message))
        return ChatResult::failure(chatCode::kMessageNotFound, QStringLiteral("message not found"));
    if (message->sender != userId)
        return ChatResult::failure(chatCode::kRecallNotSender, QStringLiteral("only the sender may recall"));
    if (message->revoked || message->elemType() == chatCode::kElemGroupTips)
        return ChatResult::failure(chatCode::kRecallNotRecallable, QStringLiteral("not recallable"));
    // A message exactly as old as the limit can still be recalled.
    if (nowMs() - message->sentAtMs > chatCode::kRecallLimitMs)
        return ChatResult::failure(message->isGroup() ? chatCode::kRecallTimeLimitGroup : chatCode::kRecallTimeLimitC2c,
            QStringLiteral("recall time limit exceeded"));
    message->revoked = true;
    // Saved before the pushes, so that whatever is read from the store for them already shows the
    // recall. The sender gets the conversation push too, but not messageRevoked.
    m_store.updateMessageFlags(*message);
    for (const auto &participant : participants(*message)) {
        pushConversation(participant, conversationIdFor(*message, participant), false, m_store.totalUnread(participant));
        if (participant != userId)
            push(participant, QStringLiteral("messageRevoked"), Json{{"msg_id", json::utf8(msgId)}});
    }
    return ChatResult::success();
}

ChatResult ChatService::messageFor(const QString &userId, const QString &msgId)
{
    const auto message = m_store.message(msgId);
    if (!message || !canSee(userId, *message))
        return ChatResult::failure(chatCode::kMessageNotFound, QStringLiteral("message not found"));
    return ChatResult::success(viewFor(*message, userId));
}

// Returns one page of a thread, rendered for the reader. Groups need membership, and a list of
// sequence numbers is accepted for groups only.
ChatResult ChatService::history(const QString &userId, const ChatHistoryQuery &query)
{
    if (query.count <= 0 || query.userId.isEmpty() == query.groupId.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("bad history query"));
    if (!query.groupId.isEmpty() && m_store.roleOf(query.groupId, userId) == 0)
        return ChatResult::failure(chatCode::kNotGroupMember, QStringLiteral("not a member"));
    if (query.groupId.isEmpty() && !query.messageSeqList.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("sequences are for groups"));
    const QString thread = query.groupId.isEmpty() ? c2cThread(userId, query.userId) : groupThread(query.groupId);
    // An explicit sequence number wins, and lastMsgId is then not looked at. An anchor from
    // another thread is refused because its number would mean a different place in this one.
    std::optional<qint64> before = query.lastMsgSeq;
    if (!before && !query.lastMsgId.isEmpty()) {
        const auto anchor = m_store.message(query.lastMsgId);
        if (!anchor || anchor->thread != thread)
            return ChatResult::failure(chatCode::kMessageNotFound, QStringLiteral("anchor not found"));
        before = anchor->seq;
    }
    // A request for 250 messages gets at most 100; the client has to page on for the rest.
    const int limit = std::min(query.count, 100);
    Json page = Json::array();
    for (const auto &message :
        m_store.messages(thread, before, query.messageSeqList, query.local ? query.hiddenMsgIds : QSet<QString>(), limit))
        page.push_back(viewFor(message, userId));
    return ChatResult::success(page);
}

// Works in two passes: every id is checked before a reader is recorded, so one bad id fails the
// whole batch without a partial result.
ChatResult ChatService::sendReadReceipts(const QString &userId, const QStringList &msgIds)
{
    if (msgIds.isEmpty())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("no message"));
    QList<ChatMessage> messages;
    for (const auto &msgId : msgIds) {
        const auto message = m_store.message(msgId);
        if (!message || !message->isGroup() || !canSee(userId, *message))
            return ChatResult::failure(chatCode::kMessageNotFound, QStringLiteral("message not found"));
        if (!message->needReadReceipt)
            return ChatResult::failure(chatCode::kNoReadReceipt, QStringLiteral("no receipt asked"));
        messages.append(*message);
    }
    for (const auto &message : std::as_const(messages)) {
        // Own messages are skipped without an error. The sender is told only when addReader
        // reports true.
        if (message.sender == userId || !m_store.addReader(message.msgId, userId))
            continue;
        // Counted afresh from the sender's point of view, after the reader was added, so the push
        // includes this reading. If that fails the push is left out, but the reading stays
        // recorded and the call succeeds.
        const auto receipts = readReceipts(message.sender, {message.msgId});
        if (receipts.ok())
            push(message.sender, QStringLiteral("groupReadReceipts"), Json{{"receipts", receipts.data}});
    }
    return ChatResult::success();
}

// Gives the counts for group messages in the order of the ids. One id that cannot be seen fails
// the whole request; an empty list succeeds with an empty array.
ChatResult ChatService::readReceipts(const QString &userId, const QStringList &msgIds)
{
    Json receipts = Json::array();
    for (const auto &msgId : msgIds) {
        const auto message = m_store.message(msgId);
        if (!message || !message->isGroup() || !canSee(userId, *message))
            return ChatResult::failure(chatCode::kMessageNotFound, QStringLiteral("message not found"));
        const QStringList members = participants(*message);
        const QSet<QString> readers = m_store.readers(msgId);
        qint64 read = 0;
        // Counts readers who are among the participants, leaving out the sender. With five
        // participants including the sender and three recorded readers, one of them no longer a
        // participant, the result is 2 read and 4 - 2 = 2 unread.
        for (const auto &member : members)
            read += member != message->sender && readers.contains(member) ? 1 : 0;
        const qint64 others = std::max<qint64>(0, members.size() - (members.contains(message->sender) ? 1 : 0));
        receipts.push_back(Json{{"group_id", json::utf8(message->groupId)}, {"msg_id", json::utf8(msgId)},
            {"read_count", read}, {"unread_count", std::max<qint64>(0, others - read)}});
    }
    return ChatResult::success(receipts);
}

// Lists who has read a message, or with read false who has not, for its sender alone. nextSeq is a
// position in the matching list, which is rebuilt on each call, and not a message sequence number.
ChatResult ChatService::readMembers(const QString &userId, const QString &msgId, bool read, qint64 nextSeq)
{
    constexpr qint64 kPageSize = 100;
    const auto message = m_store.message(msgId);
    if (!message || !message->isGroup() || message->sender != userId)
        return ChatResult::failure(chatCode::kMessageNotFound, QStringLiteral("not an own group message"));
    if (!message->needReadReceipt)
        return ChatResult::failure(chatCode::kNoReadReceipt, QStringLiteral("no receipt asked"));
    if (nextSeq < 0)
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("bad next seq"));
    const QSet<QString> readers = m_store.readers(msgId);
    QStringList matching;
    for (const auto &member : participants(*message))
        if (member != userId && readers.contains(member) == read)
            matching.append(member);
    Json members = Json::array();
    // Compared before adding: a cursor near 2^63 would overflow the sum into a negative one.
    const qint64 size = matching.size();
    // With 250 matches, position 0 gives entries 0 to 99 and next_seq 100, while position 200
    // gives the last 50, is_finished true and next_seq 0. A position at or past the end gives an
    // empty, finished page.
    const qint64 end = nextSeq < size ? std::min(size, nextSeq + kPageSize) : size;
    for (qint64 i = nextSeq; i < end; ++i)
        members.push_back(memberInfo(matching.at(i), message->groupId));
    const bool finished = end >= size;
    return ChatResult::success(Json{{"members", members}, {"next_seq", finished ? 0 : end}, {"is_finished", finished}});
}

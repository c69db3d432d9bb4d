/*
 * Stores, delivers and looks up messages. A sent message is checked, given its server fields by
 * store in the thread of its conversation, and handed to fanOut, which updates each participant's
 * conversation and posts the message to everyone but the sender. One copy is kept per message,
 * written from the sender's side, and viewFor adapts it to whoever reads it. Access depends on the
 * current roster through participants and canSee, so a user who leaves a group loses its messages,
 * even their own. Recall and read receipts change the stored copy in place and notify the users
 * concerned.
 */
#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "utils/clock.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>

#include <algorithm>

namespace {

// Marks the messages that the service produces about a group, which revoke refuses to recall.
bool localImIsNotice(const ImSdkMessage &message)
{
    return message.elemType == static_cast<int>(ImSdkElemType::GroupTips)
        || message.elemType == static_cast<int>(ImSdkElemType::GroupReport);
}

} // namespace

// The ids are sorted so that both directions of a chat share one thread: alice to bob and bob to
// alice both give "c2c:alice\nbob". The two-argument arg() fills both places in one pass, so a
// "%1" inside an id is not expanded.
QString LocalImService::c2cThreadKey(const QString &a, const QString &b)
{
    return a < b ? QStringLiteral("c2c:%1\n%2").arg(a, b) : QStringLiteral("c2c:%1\n%2").arg(b, a);
}

QString LocalImService::groupThreadKey(const QString &groupId)
{
    return QStringLiteral("group:") + groupId;
}

// For a C2C message both sender and userId must be set beforehand, as the key is made from the
// pair.
QString LocalImService::threadKeyOf(const ImSdkMessage &message) const
{
    return message.isGroup() ? groupThreadKey(message.groupId) : c2cThreadKey(message.sender, message.userId);
}

// A chat with oneself has one participant, so it is not delivered or counted twice. Group members
// come from the roster as it is now, not as it was when the message was sent; an unknown group has
// none.
QStringList LocalImService::participants(const ImSdkMessage &message) const
{
    if (!message.isGroup())
        return message.sender == message.userId ? QStringList{message.sender} : QStringList{message.sender, message.userId};
    QStringList ids;
    if (const auto *group = m_groups.find(message.groupId))
        for (const auto &member : group->members)
            ids.append(member.userId);
    return ids;
}

// Finds the thread through m_messageThreads and then scans it. Messages sent to online users only
// are never entered there, so they cannot be found, recalled or fetched later.
const LocalImService::StoredMessage *LocalImService::findMessage(const QString &msgId) const
{
    const auto key = m_messageThreads.constFind(msgId);
    if (msgId.isEmpty() || key == m_messageThreads.constEnd())
        return nullptr;
    const auto thread = m_threads.constFind(*key);
    if (thread == m_threads.constEnd())
        return nullptr;
    for (const auto &stored : thread->messages)
        if (stored.message.msgId == msgId)
            return &stored;
    return nullptr;
}

// The result points into the thread's list and may dangle once that thread gets another message.
// The contains check keeps operator[] from creating an empty thread.
LocalImService::StoredMessage *LocalImService::findMessage(const QString &msgId)
{
    const auto key = m_messageThreads.constFind(msgId);
    if (msgId.isEmpty() || key == m_messageThreads.constEnd() || !m_threads.contains(*key))
        return nullptr;
    for (auto &stored : m_threads[*key].messages)
        if (stored.message.msgId == msgId)
            return &stored;
    return nullptr;
}

bool LocalImService::canSee(const QString &userId, const ImSdkMessage &message) const
{
    return participants(message).contains(userId);
}

// A C2C conversation is named after the other side, so one message belongs to two ids: from alice
// to bob it is "c2c_bob" for alice and "c2c_alice" for bob. A group has the same id for all its
// members.
QString LocalImService::conversationIdFor(const ImSdkMessage &message, const QString &viewer)
{
    if (message.isGroup())
        return QStringLiteral("group_") + message.groupId;
    return QStringLiteral("c2c_") + (message.sender == viewer ? message.userId : message.sender);
}

ImSdkMessage LocalImService::viewFor(const StoredMessage &stored, const QString &viewer) const
{
    ImSdkMessage view = stored.message;
    view.isSelf = view.sender == viewer;
    if (!view.isGroup()) {
        // A C2C message names the peer as the viewer sees it.
        const QString receiver = stored.message.userId;
        view.userId = view.isSelf ? receiver : view.sender;
        // Whether the peer has read it is told only to the sender; for the receiver the field
        // stays unset.
        view.isPeerRead = view.isSelf ? std::optional<bool>(stored.peerRead) : std::nullopt;
    }
    // Recalled messages stay in the thread and are told apart by this status alone.
    if (stored.revoked)
        view.status = static_cast<int>(ImSdkMessageStatus::LocalRevoked);
    // The local id belongs to the sending client, so other viewers do not get it.
    if (!view.isSelf)
        view.localMsgId.clear();
    return view;
}

ImSdkGroupMemberInfo LocalImService::memberInfo(const QString &userId, const QString &groupId) const
{
    // An unknown user yields a default account, so the result still carries the user id but empty
    // names.
    const auto account = m_accounts.value(userId);
    ImSdkGroupMemberInfo info{userId, account.nickName, {}, account.faceUrl};
    if (const auto *group = m_groups.find(groupId))
        for (const auto &member : group->members)
            if (member.userId == userId)
                info.nameCard = member.nameCard;
    return info;
}

// Fills in what the server decides, overwriting whatever the caller had in those fields, then
// appends and indexes the message. The returned reference lets the caller complete the stored
// copy, but may dangle once the thread gets another message.
LocalImService::StoredMessage &LocalImService::store(ImSdkMessage message, const QString &sender)
{
    const auto account = m_accounts.value(sender);
    auto &thread = m_threads[threadKeyOf(message)];
    const Instant now = m_clock.now();
    // Sequences count per thread from 1, and history pages by them.
    message.seq = thread.nextSeq++;
    message.random = QRandomGenerator::global()->bounded(1, 1 << 30);
    message.timestamp = now.toMillis() / 1000;
    // The counter runs across the whole service, so two messages from one sender in the same
    // second still differ: "7-1700000000-12" and "7-1700000000-13".
    message.msgId = QStringLiteral("%1-%2-%3").arg(account.tinyId).arg(*message.timestamp).arg(++m_counter);
    message.status = static_cast<int>(ImSdkMessageStatus::SendSucc);
    message.senderTinyId = account.tinyId;
    message.nickName = account.nickName;
    message.faceUrl = account.faceUrl;
    message.nameCard = memberInfo(sender, message.groupId).nameCard;
    if (!message.isGroup())
        message.receiverTinyId = m_accounts.value(message.userId).tinyId;
    thread.messages.append({message, now, false, false, {}});
    m_messageThreads.insert(message.msgId, threadKeyOf(message));
    return thread.messages.last();
}

// With countUnread false the conversation list is left alone and only the message itself is
// posted.
void LocalImService::fanOut(const StoredMessage &stored, const QString &sender, bool countUnread)
{
    const auto &message = stored.message;
    const bool atAll = message.groupAtUserList.contains(QLatin1String(kImSdkAtAllUserId));
    for (const auto &userId : participants(message)) {
        const QString conversationId = conversationIdFor(message, userId);
        // Both values are taken before anything changes. The total is what pushConversation
        // receives as the count before this message, and the state lookup further down creates a
        // missing entry, after which the conversation would no longer look new.
        const qint64 unreadBefore = totalUnread(userId);
        const auto &states = m_conversations[userId];
        const bool isNew = !states.contains(conversationId) || states.value(conversationId).deleted;
        if (countUnread) {
            touchConversation(userId, conversationId);
            auto &state = m_conversations[userId][conversationId];
            if (userId != sender) {
                ++state.unread;
                const bool atMe = message.groupAtUserList.contains(userId);
                // Records the sequence of the mention so the client can find the message. If the
                // list names both the user and everyone, a single AtAllAndMe entry is added rather
                // than two.
                if (atMe || atAll)
                    state.atInfos.append({*message.seq,
                        static_cast<int>(atMe && atAll ? ImSdkGroupAtType::AtAllAndMe
                                : atMe                 ? ImSdkGroupAtType::AtMe
                                                       : ImSdkGroupAtType::AtAll)});
            }
            pushConversation(userId, conversationId, isNew, unreadBefore);
        }
        if (userId != sender) {
            // Built for each recipient, because isSelf, the peer's id and the read mark depend on
            // who is looking.
            const ImSdkMessage view = viewFor(stored, userId);
            post(userId, [view](LocalImSdk &sdk) {
                sdk.listeners().dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onRecvNewMessage(view); });
            });
        }
    }
}

ImSdkResult<ImSdkMessage> LocalImService::send(const QString &userId, const ImSdkSendParams &params)
{
    ImSdkMessage message = params.message;
    // The sender is taken from the session's user, whatever the passed message says. It has to be
    // set before the thread key is made.
    message.sender = userId;
    message.groupId = params.groupId;
    message.userId = params.groupId.isEmpty() ? params.receiver : QString();
    // Equal means that both are given or neither is; exactly one is allowed.
    if (params.receiver.isEmpty() == params.groupId.isEmpty())
        return {ImSdkCode::kInvalidParameters, QStringLiteral("one receiver or one group"), {}};
    if (!message.isGroup() && !m_accounts.contains(message.userId))
        return {ImSdkCode::kReceiverNotEnabled, QStringLiteral("receiver has no account"), {}};
    if (message.isGroup() && !m_groups.find(message.groupId))
        return {ImSdkCode::kGroupNotFound, QStringLiteral("group not found"), {}};
    if (message.isGroup() && m_groups.role(message.groupId, userId) == 0)
        return {ImSdkCode::kNotGroupMember, QStringLiteral("not a member"), {}};
    // The limit is in UTF-8 bytes, not characters: a Chinese character usually takes three.
    if (message.textElem && message.textElem->text.toUtf8().size() > kImSdkMaxTextBytes)
        return {ImSdkCode::kTextTooLong, QStringLiteral("text too long"), {}};
    QByteArray media;
    const QString localPath = message.imageElem ? message.imageElem->path : message.fileElem ? message.fileElem->path : QString();
    // The file is read before anything is stored, so an unreadable path fails without leaving a
    // message behind or using up a sequence.
    if (message.imageElem || message.fileElem) {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            return {ImSdkCode::kFileNotFound, QStringLiteral("file not readable"), {}};
        media = file.readAll();
    }
    message.needReadReceipt = message.isGroup() && params.needReadReceipt;
    if (!message.isGroup())
        message.groupAtUserList.clear();
    if (params.cloudCustomData)
        message.cloudCustomData = *params.cloudCustomData;
    if (params.onlineUserOnly) {
        // Neither stored nor counted: only the receivers signed in now hear it.
        auto &thread = m_threads[threadKeyOf(message)];
        // Borrows the next sequence without advancing it, so the stored messages keep an unbroken
        // run. With nextSeq at 5, this message shows 5 and the next stored one is 5 as well.
        message.seq = thread.nextSeq;
        message.timestamp = m_clock.now().toMillis() / 1000;
        message.msgId = QStringLiteral("online-%1").arg(++m_counter);
        message.status = static_cast<int>(ImSdkMessageStatus::SendSucc);
        const StoredMessage transient{message, m_clock.now(), false, false, {}};
        fanOut(transient, userId, false);
        return {0, {}, viewFor(transient, userId)};
    }
    auto &stored = store(message, userId);
    // Done after store, since the uuid and address are built from the new message id, and before
    // fanOut, which copies the message for the receivers. An empty file is registered too, so
    // media() answers with no bytes instead of an error.
    if (!media.isEmpty() || message.imageElem || message.fileElem) {
        const QString uuid = stored.message.msgId;
        const QString url = m_mediaOrigin + uuid;
        m_media.insert(uuid, media);
        if (stored.message.fileElem) {
            stored.message.fileElem->uuid = uuid;
            stored.message.fileElem->url = url;
            stored.message.fileElem->fileSize = media.size();
        }
        if (stored.message.imageElem) {
            QImageReader reader(localPath);
            const QSize size = reader.size();
            auto &list = stored.message.imageElem->imageList;
            list.clear();
            list.append({static_cast<int>(ImSdkImageType::Origin), uuid, url, size.width(), size.height(), media.size()});
            // The thumbnail size fits a 198 by 198 box: 800x400 becomes 198x99. An image whose
            // size cannot be read keeps the invalid size. No thumbnail is produced here, so its
            // byte count is left unset.
            const QSize thumb = size.isValid() ? size.scaled(198, 198, Qt::KeepAspectRatio) : size;
            list.append({static_cast<int>(ImSdkImageType::Thumb), uuid, url + QStringLiteral("?thumb"),
                thumb.width(), thumb.height(), std::nullopt});
        }
    }
    fanOut(stored, userId, true);
    return {0, {}, viewFor(stored, userId)};
}

// An unknown message and one the user may not see get the same answer. The remaining checks run
// from sender to kind to age, so someone else's old message reports the sender error, not the time
// limit.
ImSdkResult<void> LocalImService::revoke(const QString &userId, const QString &msgId)
{
    auto *stored = findMessage(msgId);
    if (!stored || !canSee(userId, stored->message))
        return {ImSdkCode::kMessageNotFound, QStringLiteral("message not found")};
    if (stored->message.sender != userId)
        return {ImSdkCode::kRecallNotSender, QStringLiteral("only the sender may recall")};
    if (stored->revoked || localImIsNotice(stored->message))
        return {ImSdkCode::kRecallNotRecallable, QStringLiteral("not recallable")};
    // Measured from the stored instant rather than the timestamp in whole seconds. A recall
    // exactly at the limit still goes through.
    if (m_clock.now() - stored->sentAt > std::chrono::seconds(kImSdkRecallLimitSeconds))
        return {stored->message.isGroup() ? ImSdkCode::kRecallTimeLimitGroup : ImSdkCode::kRecallTimeLimitC2c,
            QStringLiteral("recall time limit exceeded")};
    stored->revoked = true;
    const ImSdkMessage message = stored->message;
    for (const auto &participant : participants(message)) {
        const QString conversationId = conversationIdFor(message, participant);
        // A recall does not lower any unread count, so the current total also serves as the one
        // before.
        pushConversation(participant, conversationId, false, totalUnread(participant));
        if (participant != userId)
            post(participant, [msgId](LocalImSdk &sdk) {
                sdk.listeners().dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onRecvMessageRevoked(msgId); });
            });
    }
    return {};
}

ImSdkResult<ImSdkMessage> LocalImService::messageFor(const QString &userId, const QString &msgId) const
{
    const auto *stored = findMessage(msgId);
    if (!stored || !canSee(userId, stored->message))
        return {ImSdkCode::kMessageNotFound, QStringLiteral("message not found"), {}};
    return {0, {}, viewFor(*stored, userId)};
}

ImSdkResult<QByteArray> LocalImService::media(const QString &userId, const QString &msgId) const
{
    const auto *stored = findMessage(msgId);
    // The bytes stay in m_media after a recall, so the revoked flag is what withholds them.
    if (!stored || !canSee(userId, stored->message) || stored->revoked || !m_media.contains(msgId))
        return {ImSdkCode::kMessageNotFound, QStringLiteral("no media"), {}};
    return {0, {}, m_media.value(msgId)};
}

// Walks the thread from its newest message and returns up to query.count messages in that order. A
// thread with no messages gives an empty page, not an error.
ImSdkResult<QList<ImSdkMessage>> LocalImService::history(
    const QString &userId, const ImSdkHistoryQuery &query, const QSet<QString> &locallyDeleted) const
{
    if (query.count <= 0 || query.userId.isEmpty() == query.groupId.isEmpty())
        return {ImSdkCode::kInvalidParameters, QStringLiteral("bad history query"), {}};
    if (!query.groupId.isEmpty() && m_groups.role(query.groupId, userId) == 0)
        return {ImSdkCode::kNotGroupMember, QStringLiteral("not a member"), {}};
    if (query.groupId.isEmpty() && !query.messageSeqList.isEmpty())
        return {ImSdkCode::kInvalidParameters, QStringLiteral("sequences are for groups"), {}};
    const QString threadKey = query.groupId.isEmpty() ? c2cThreadKey(userId, query.userId) : groupThreadKey(query.groupId);
    const auto thread = m_threads.value(threadKey);
    const bool local = query.getType.value_or(static_cast<int>(ImSdkHistoryType::LocalOlder))
        == static_cast<int>(ImSdkHistoryType::LocalOlder);
    std::optional<qint64> anchorSeq;
    // A sequence in lastMsg is used directly; otherwise the anchor is looked up by id and must
    // belong to this same thread, because sequences of different threads cannot be compared.
    if (query.lastMsg && query.lastMsg->seq) {
        anchorSeq = query.lastMsg->seq;
    } else {
        const QString anchorId = query.lastMsg ? query.lastMsg->msgId : query.lastMsgId;
        if (!anchorId.isEmpty()) {
            const auto *anchor = findMessage(anchorId);
            if (!anchor || m_messageThreads.value(anchorId) != threadKey)
                return {ImSdkCode::kMessageNotFound, QStringLiteral("anchor not found"), {}};
            anchorSeq = anchor->message.seq;
        }
    }
    QList<ImSdkMessage> page;
    for (auto it = thread.messages.crbegin(); it != thread.messages.crend() && page.size() < query.count; ++it) {
        const qint64 seq = it->message.seq.value_or(0);
        // A sequence list picks exactly those messages and overrides the anchor. Otherwise only
        // messages strictly older than the anchor match: with sequences 1 to 10 and count 3, the
        // first page is 10, 9, 8, and anchoring at 8 gives 7, 6, 5.
        if (!query.messageSeqList.isEmpty() ? !query.messageSeqList.contains(seq) : (anchorSeq && seq >= *anchorSeq))
            continue;
        // Local deletions hide messages from local queries only. They are skipped before being
        // counted, so the page still fills up with older ones.
        if (local && locallyDeleted.contains(it->message.msgId))
            continue;
        page.append(viewFor(*it, userId));
    }
    return {0, {}, page};
}

ImSdkResult<void> LocalImService::sendReadReceipts(const QString &userId, const QStringList &msgIds)
{
    // All ids are checked before any is marked, so one bad id leaves no receipt half applied. This
    // pass also allows the next one to use findMessage without a null check.
    for (const auto &msgId : msgIds) {
        const auto *stored = findMessage(msgId);
        if (!stored || !stored->message.isGroup() || !canSee(userId, stored->message))
            return {ImSdkCode::kMessageNotFound, QStringLiteral("message not found")};
        if (!stored->message.needReadReceipt)
            return {ImSdkCode::kNoReadReceipt, QStringLiteral("no receipt asked")};
    }
    for (const auto &msgId : msgIds) {
        auto *stored = findMessage(msgId);
        // The sender's own reading does not count, and a repeated receipt, or an id listed twice,
        // neither counts again nor notifies again.
        if (stored->message.sender == userId || stored->readBy.contains(userId))
            continue;
        stored->readBy.insert(userId);
        const auto receipts = readReceipts(stored->message.sender, {msgId}).data;
        post(stored->message.sender, [receipts](LocalImSdk &sdk) {
            sdk.listeners().dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onRecvMessageReadReceipts(receipts); });
        });
    }
    return {};
}

ImSdkResult<QList<ImSdkGroupReadReceipt>> LocalImService::readReceipts(const QString &userId, const QStringList &msgIds) const
{
    QList<ImSdkGroupReadReceipt> receipts;
    for (const auto &msgId : msgIds) {
        const auto *stored = findMessage(msgId);
        if (!stored || !stored->message.isGroup() || !canSee(userId, stored->message))
            return {ImSdkCode::kMessageNotFound, QStringLiteral("message not found"), {}};
        // The sender is left out: in a group of five with two readers, two are read and two
        // unread. Readers who left stay in readBy, so the difference can go below zero and is
        // clamped: three readers with two others remaining gives 0 unread.
        const qint64 others = qMax<qint64>(0, participants(stored->message).size() - 1);
        const qint64 read = stored->readBy.size();
        receipts.append({stored->message.groupId, msgId, read, qMax<qint64>(0, others - read)});
    }
    return {0, {}, receipts};
}

// Only the sender may ask who has read a message. The list covers current members, so it can be
// shorter than the read count in readReceipts, which includes readers who have left.
ImSdkResult<ImSdkGroupReadMemberPage> LocalImService::readMembers(
    const QString &userId, const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq) const
{
    const auto *stored = findMessage(msgId);
    if (!stored || !stored->message.isGroup() || stored->message.sender != userId)
        return {ImSdkCode::kMessageNotFound, QStringLiteral("not an own group message"), {}};
    if (!stored->message.needReadReceipt)
        return {ImSdkCode::kNoReadReceipt, QStringLiteral("no receipt asked"), {}};
    if (nextSeq < 0)
        return {ImSdkCode::kInvalidParameters, QStringLiteral("bad next seq"), {}};
    QList<ImSdkGroupMemberInfo> matching;
    for (const auto &member : participants(stored->message))
        if (member != userId && stored->readBy.contains(member) == (filter == ImSdkReadMemberFilter::Read))
            matching.append(memberInfo(member, stored->message.groupId));
    ImSdkGroupReadMemberPage page;
    // nextSeq is an offset into the list rebuilt on each call, not a message sequence. With 250
    // matches and a page size of 100 the calls use 0, 100 and 200, and the last answers finished
    // with 0. An offset past the end gives an empty, finished page. A receipt or roster change
    // between calls can shift the offsets.
    const qint64 end = qMin<qint64>(matching.size(), nextSeq + m_readMemberPageSize);
    for (qint64 i = nextSeq; i < end; ++i)
        page.members.append(matching.at(i));
    page.isFinished = end >= matching.size();
    page.nextSeq = page.isFinished ? 0 : end;
    return {0, {}, page};
}

/*
 * Turns the message, conversation, group and presence calls of one client into requests to the
 * shared LocalImService. Each call hands its work to answer(), which runs it on a later turn of
 * the event loop, so gates, login user and files are judged then and not when the call is made.
 * For that reason the lambdas hold copies of the arguments. Building a message passes initGate()
 * in created(), while the calls that reach the service first pass loginGate(). The set of locally
 * deleted ids stays in this client.
 */
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_sdk_answer.h"
#include "platform/im/local_im_service.h"
#include "utils/clock.h"

#include <QFileInfo>
#include <QSaveFile>

// LocalImSdk's message, conversation, group and presence calls.

ImSdkResult<ImSdkMessageCreateResult> LocalImSdk::created(ImSdkMessage message)
{
    if (const int gate = initGate())
        return localimsdk::gateFailure<ImSdkMessageCreateResult>(gate);
    // The number is taken after the gate, so a refused call uses none up. The third message built
    // gets a local id ending in -3 and the create id create-3; the object's address in the local
    // id keeps two living clients apart, since each counts from zero.
    const qint64 n = ++m_createCounter;
    message.localMsgId = QStringLiteral("lm-%1-%2").arg(reinterpret_cast<quintptr>(this), 0, 16).arg(n);
    message.sender = m_loginUser;
    message.isSelf = true;
    message.status = static_cast<int>(ImSdkMessageStatus::Sending);
    // Whole seconds, the rest cut off: 1999 ms becomes 1.
    message.clientTime = m_clock.now().toMillis() / 1000;
    return {0, {}, {QStringLiteral("create-%1").arg(n), message}};
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createTextMessage(const QString &text)
{
    return createTextAtMessage(text, {});
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createTextAtMessage(const QString &text, const QStringList &atUserList)
{
    // The script looks a rule up by this name, so an at-message without users follows the rule for
    // createTextMessage, not the one for createTextAtMessage.
    const QString call = atUserList.isEmpty() ? QStringLiteral("createTextMessage") : QStringLiteral("createTextAtMessage");
    return answer<ImSdkMessageCreateResult>(call, [this, text, atUserList]() {
        ImSdkMessage message;
        message.elemType = static_cast<int>(ImSdkElemType::Text);
        message.textElem = ImSdkTextElem{text};
        message.groupAtUserList = atUserList;
        return created(message);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createImageMessage(const QString &imagePath)
{
    return answer<ImSdkMessageCreateResult>(QStringLiteral("createImageMessage"), [this, imagePath]() -> ImSdkResult<ImSdkMessageCreateResult> {
        // The path is checked when the answer is due, so a file removed after the call still
        // counts as missing. It is also checked before created() asks the gate: a missing file
        // answers kFileNotFound even when the SDK is not initialized.
        if (!QFileInfo(imagePath).isFile())
            return {ImSdkCode::kFileNotFound, QStringLiteral("image not found"), {}};
        ImSdkMessage message;
        message.elemType = static_cast<int>(ImSdkElemType::Image);
        message.imageElem = ImSdkImageElem{imagePath, {}};
        return created(message);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> LocalImSdk::createFileMessage(const QString &filePath, const QString &fileName)
{
    return answer<ImSdkMessageCreateResult>(QStringLiteral("createFileMessage"), [this, filePath, fileName]() -> ImSdkResult<ImSdkMessageCreateResult> {
        const QFileInfo info(filePath);
        if (!info.isFile())
            return {ImSdkCode::kFileNotFound, QStringLiteral("file not found"), {}};
        ImSdkMessage message;
        message.elemType = static_cast<int>(ImSdkElemType::File);
        message.fileElem = ImSdkFileElem{filePath, {}, fileName, {}, {}, info.size()};
        return created(message);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessage>> LocalImSdk::sendMessage(const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId)
{
    return answer<ImSdkMessage>(QStringLiteral("sendMessage"), [this, params, onMessageId]() -> ImSdkResult<ImSdkMessage> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<ImSdkMessage>(gate);
        auto result = m_service.send(m_loginUser, params);
        if (!result.ok())
            return result;
        // The draft's local id is put on the result, so the caller can match the sent message with
        // the one created() gave it.
        result.data.localMsgId = params.message.localMsgId;
        // The callback is the caller's code and may destroy this client. The guard notices that,
        // so the progress loop is skipped, while the result is a local value and can still be
        // returned.
        const QPointer<LocalImSdk> self(this);
        if (onMessageId)
            onMessageId(result.data.msgId);
        // Only image and file messages report an upload. Nothing is transferred in steps: 50 and
        // 100 are reported one after the other, after the message id and before the task settles.
        if (self && (result.data.imageElem || result.data.fileElem)) {
            const ImSdkMessage uploaded = result.data;
            for (const int progress : {50, 100})
                dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onSendMessageProgress(uploaded, progress); });
        }
        return result;
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::revokeMessage(const ImSdkMessage &message)
{
    return answer<void>(QStringLiteral("revokeMessage"), [this, msgId = message.msgId]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.revoke(m_loginUser, msgId);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::deleteMessageFromLocalStorage(const ImSdkMessage &message)
{
    return answer<void>(QStringLiteral("deleteMessageFromLocalStorage"), [this, msgId = message.msgId]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        // An id the service does not find for this user is refused with the service's own code,
        // and nothing is remembered for it.
        const auto found = m_service.messageFor(m_loginUser, msgId);
        if (!found.ok())
            return {found.code, found.desc};
        // Only this client remembers the deletion; nothing is removed from the service.
        // getHistoryMessageList() passes the set on, while getMessageOnlineUrl() and
        // downloadMessage() look a message up by id without asking it.
        m_locallyDeleted.insert(msgId);
        return {};
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> LocalImSdk::getHistoryMessageList(const ImSdkHistoryQuery &query)
{
    return answer<QList<ImSdkMessage>>(QStringLiteral("getHistoryMessageList"), [this, query]() -> ImSdkResult<QList<ImSdkMessage>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkMessage>>(gate);
        // The hidden ids go along with the query as they stand when the answer is due, so a
        // deletion settled before that is already in the set.
        return m_service.history(m_loginUser, query, m_locallyDeleted);
    });
}

QCoro::Task<ImSdkResult<ImSdkMessage>> LocalImSdk::getMessageOnlineUrl(const ImSdkMessage &message)
{
    return answer<ImSdkMessage>(QStringLiteral("getMessageOnlineUrl"), [this, msgId = message.msgId]() -> ImSdkResult<ImSdkMessage> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<ImSdkMessage>(gate);
        return m_service.messageFor(m_loginUser, msgId);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::downloadMessage(
    const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress)
{
    return answer<void>(QStringLiteral("downloadMessage"), [this, msgId = message.msgId, targetPath, onProgress]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        // Both lookups are needed: one gives the bytes to write, the other the message to report
        // progress on. If either fails the answer is kMessageNotFound, whatever code the service
        // gave.
        const auto media = m_service.media(m_loginUser, msgId);
        auto found = m_service.messageFor(m_loginUser, msgId);
        if (!media.ok() || !found.ok())
            return {ImSdkCode::kMessageNotFound, QStringLiteral("no media")};
        // QSaveFile writes to a temporary file and puts it in place of the target on commit(), so
        // a failure half way leaves an existing target as it was.
        QSaveFile file(targetPath);
        // The order matters: an empty path is refused before open(), a short write is caught by
        // comparing sizes, and commit() comes last because it makes the new content appear at the
        // target.
        if (targetPath.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(media.data) != media.data.size() || !file.commit())
            return {ImSdkCode::kFileNotFound, QStringLiteral("target not writable")};
        ImSdkMessage downloaded = found.data;
        if (downloaded.fileElem)
            downloaded.fileElem->localUrl = targetPath;
        if (downloaded.soundElem)
            downloaded.soundElem->localUrl = targetPath;
        const qint64 total = media.data.size();
        // Both reports come after the file is in place. For 5 bytes they say 2 of 5, then 5 of 5
        // with the target path; for empty media both say 0 of 0.
        if (onProgress) {
            onProgress(downloaded, {msgId, total / 2, total, false, {}});
            onProgress(downloaded, {msgId, total, total, true, targetPath});
        }
        return {};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::sendMessageReadReceipts(const QStringList &msgIds)
{
    return answer<void>(QStringLiteral("sendMessageReadReceipts"), [this, msgIds]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.sendReadReceipts(m_loginUser, msgIds);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> LocalImSdk::getMessageReadReceipts(const QStringList &msgIds)
{
    return answer<QList<ImSdkGroupReadReceipt>>(QStringLiteral("getMessageReadReceipts"), [this, msgIds]() -> ImSdkResult<QList<ImSdkGroupReadReceipt>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkGroupReadReceipt>>(gate);
        return m_service.readReceipts(m_loginUser, msgIds);
    });
}

QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> LocalImSdk::getGroupMessageReadMemberList(
    const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq)
{
    return answer<ImSdkGroupReadMemberPage>(QStringLiteral("getGroupMessageReadMemberList"),
        [this, msgId, filter, nextSeq]() -> ImSdkResult<ImSdkGroupReadMemberPage> {
            if (const int gate = loginGate())
                return localimsdk::gateFailure<ImSdkGroupReadMemberPage>(gate);
            return m_service.readMembers(m_loginUser, msgId, filter, nextSeq);
        });
}

QCoro::Task<ImSdkResult<ImSdkConversationPage>> LocalImSdk::getConversationList(const QString &nextSeq)
{
    return answer<ImSdkConversationPage>(QStringLiteral("getConversationList"), [this, nextSeq]() -> ImSdkResult<ImSdkConversationPage> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<ImSdkConversationPage>(gate);
        // Pages are chained by nextSeq: the service returns the next one with each page, and 0
        // together with isFinished on the last.
        return m_service.conversationPage(m_loginUser, nextSeq);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> LocalImSdk::deleteConversationList(const QStringList &conversationIds)
{
    return answer<QList<ImSdkConversationOperationResult>>(QStringLiteral("deleteConversationList"),
        [this, conversationIds]() -> ImSdkResult<QList<ImSdkConversationOperationResult>> {
            if (const int gate = loginGate())
                return localimsdk::gateFailure<QList<ImSdkConversationOperationResult>>(gate);
            // One call can succeed in part: each id gets a result of its own, and the code of the
            // whole stays 0 unless the list is empty.
            return m_service.deleteConversations(m_loginUser, conversationIds);
        });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::pinConversation(const QString &conversationId, bool isPinned)
{
    return answer<void>(QStringLiteral("pinConversation"), [this, conversationId, isPinned]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.pinConversation(m_loginUser, conversationId, isPinned);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::cleanConversationUnreadMessageCount(const QString &conversationId)
{
    return answer<void>(QStringLiteral("cleanConversationUnreadMessageCount"), [this, conversationId]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        // For a one-to-one conversation this also marks the peer's messages as read and sends the
        // peer a receipt.
        return m_service.clearUnread(m_loginUser, conversationId);
    });
}

QCoro::Task<ImSdkResult<qint64>> LocalImSdk::getTotalUnreadMessageCount()
{
    return answer<qint64>(QStringLiteral("getTotalUnreadMessageCount"), [this]() -> ImSdkResult<qint64> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<qint64>(gate);
        return {0, {}, m_service.totalUnread(m_loginUser)};
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt)
{
    return answer<void>(QStringLiteral("setC2cReceiveMessageOpt"), [this, userIds, opt]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.setReceiveOpt(m_loginUser, userIds, opt);
    });
}

QCoro::Task<ImSdkResult<QString>> LocalImSdk::createGroup(const ImSdkCreateGroupParams &params)
{
    return answer<QString>(QStringLiteral("createGroup"), [this, params]() -> ImSdkResult<QString> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QString>(gate);
        return m_service.createGroup(m_loginUser, params);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::subscribeUserStatus(const QStringList &userIds)
{
    return answer<void>(QStringLiteral("subscribeUserStatus"), [this, userIds]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        // Subscribing tells listeners only about later changes; the present state has to be asked
        // with getUserStatus().
        return m_service.subscribeStatus(m_loginUser, userIds, true);
    });
}

QCoro::Task<ImSdkResult<void>> LocalImSdk::unsubscribeUserStatus(const QStringList &userIds)
{
    return answer<void>(QStringLiteral("unsubscribeUserStatus"), [this, userIds]() -> ImSdkResult<void> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<void>(gate);
        return m_service.subscribeStatus(m_loginUser, userIds, false);
    });
}

QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> LocalImSdk::getUserStatus(const QStringList &userIds)
{
    return answer<QList<ImSdkUserStatus>>(QStringLiteral("getUserStatus"), [this, userIds]() -> ImSdkResult<QList<ImSdkUserStatus>> {
        if (const int gate = loginGate())
            return localimsdk::gateFailure<QList<ImSdkUserStatus>>(gate);
        // An unknown user is no error: it comes back with the status Unknown, in the place it was
        // asked for.
        return {0, {}, m_service.userStatus(userIds)};
    });
}

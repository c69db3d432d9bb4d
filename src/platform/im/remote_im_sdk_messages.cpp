/*
 * Creates messages locally, moves them and their media to and from the service, and wraps the
 * remaining requests. Where one request is enough, ask() or askVoid() checks the gate, sends the
 * op and turns the answer into a result. Sending, deleting and downloading need more, so a plain
 * method checks gate() and hands over to a coroutine that works on its own copies. After each wait
 * those coroutines call requireAlive() before they touch a member. Local deletions meet the
 * history only through m_locallyDeleted, filled by deleteFlow() and read by
 * getHistoryMessageList().
 */
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/remote_im_codec.h"
#include "platform/im/remote_im_sdk.h"
#include "platform/im/remote_im_sdk_calls.h"
#include "platform/im/remote_im_transfers.h"
#include "utils/json_read.h"

#include <QDateTime>
#include <QFileInfo>

// RemoteImSdk's message, conversation, group and presence calls.

namespace {

// The first element present decides, in the order file, sound, image, even when its url is empty.
// For an image only the Origin entry counts; a list without one gives an empty text, which
// downloadFlow() answers with kMessageNotFound.
QString remoteImMediaUrl(const ImSdkMessage &message)
{
    if (message.fileElem)
        return message.fileElem->url;
    if (message.soundElem)
        return message.soundElem->url;
    if (message.imageElem)
        for (const auto &image : message.imageElem->imageList)
            if (image.type == static_cast<int>(ImSdkImageType::Origin))
                return image.url;
    return {};
}

} // namespace

// Called with the created message while an upload runs and with the service's message at 100. Both
// carry the same localMsgId, so a listener can match the reports by it.
void RemoteImSdk::dispatchProgress(const ImSdkMessage &message, int percent)
{
    m_listeners.dispatchMessage([&](ImSdkAdvancedMessageListener &l) { l.onSendMessageProgress(message, percent); });
}

ImSdkResult<ImSdkMessageCreateResult> RemoteImSdk::created(ImSdkMessage message)
{
    // Only initialization is needed, not a login, because nothing is sent. Without a login the
    // sender is simply empty.
    if (!m_initialized)
        return remoteimsdk::failure<ImSdkMessageCreateResult>(ImSdkCode::kSdkNotInitialized);
    const qint64 n = ++m_createCounter;
    // The object's address in hex and the counter make up the id: for an object at 0x7f10 and its
    // third message, "rm-7f10-3", with "create-3" as the create id. The address keeps two living
    // SDK objects apart, and the counter is not reset by unInitSdk(), so one object does not
    // repeat an id.
    message.localMsgId = QStringLiteral("rm-%1-%2").arg(reinterpret_cast<quintptr>(this), 0, 16).arg(n);
    message.sender = m_loginUser;
    message.isSelf = true;
    message.status = static_cast<int>(ImSdkMessageStatus::Sending);
    message.clientTime = QDateTime::currentSecsSinceEpoch();
    return {0, {}, {QStringLiteral("create-%1").arg(n), message}};
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> RemoteImSdk::createTextMessage(const QString &text)
{
    return createTextAtMessage(text, {});
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> RemoteImSdk::createTextAtMessage(const QString &text, const QStringList &atUserList)
{
    ImSdkMessage message;
    message.elemType = static_cast<int>(ImSdkElemType::Text);
    message.textElem = ImSdkTextElem{text};
    message.groupAtUserList = atUserList;
    // created() may answer with a failure instead of a message; later() passes either on
    // unchanged.
    return remoteimsdk::later(this, created(message));
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> RemoteImSdk::createImageMessage(const QString &imagePath)
{
    // False for a missing path and for a directory alike. The check comes before created(), so a
    // missing picture answers kFileNotFound even when the SDK is not initialized. Whether the
    // content is a picture is not looked at.
    if (!QFileInfo(imagePath).isFile())
        return remoteimsdk::later(this, ImSdkResult<ImSdkMessageCreateResult>{ImSdkCode::kFileNotFound, QStringLiteral("image not found"), {}});
    ImSdkMessage message;
    message.elemType = static_cast<int>(ImSdkElemType::Image);
    // The image list stays empty here; the sent message gets its entries from the service's
    // answer.
    message.imageElem = ImSdkImageElem{imagePath, {}};
    return remoteimsdk::later(this, created(message));
}

QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> RemoteImSdk::createFileMessage(const QString &filePath, const QString &fileName)
{
    const QFileInfo info(filePath);
    if (!info.isFile())
        return remoteimsdk::later(this, ImSdkResult<ImSdkMessageCreateResult>{ImSdkCode::kFileNotFound, QStringLiteral("file not found"), {}});
    ImSdkMessage message;
    message.elemType = static_cast<int>(ImSdkElemType::File);
    // The size is the one at creation, and nothing is read from the file until it is sent.
    // fileName is taken as the caller gave it and may differ from the name in filePath.
    message.fileElem = ImSdkFileElem{filePath, {}, fileName, {}, {}, info.size()};
    return remoteimsdk::later(this, created(message));
}

QCoro::Task<ImSdkResult<ImSdkMessage>> RemoteImSdk::sendMessage(const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId)
{
    if (const int code = gate())
        return remoteimsdk::later(this, remoteimsdk::failure<ImSdkMessage>(code));
    return sendFlow(params, std::move(onMessageId));
}

// params and the callback are held by value in the coroutine frame, so created, a reference into
// params, stays valid across the waits.
QCoro::Task<ImSdkResult<ImSdkMessage>> RemoteImSdk::sendFlow(ImSdkSendParams params, ImSdkMessageIdCallback onMessageId)
{
    const QPointer<RemoteImSdk> self(this);
    const ImSdkMessage &created = params.message;
    // Only pictures and files go through the upload; other kinds skip straight to the sendMessage
    // request.
    const bool media = created.imageElem || created.fileElem;
    // Holds a copy of the message and a guarded pointer, because the transfer keeps this function
    // and may call it after the SDK has gone.
    const auto progress = [self, created](int percent) {
        if (self)
            self->dispatchProgress(created, percent);
    };
    QString uploadUuid;
    if (media) {
        // If both elements are set, the picture decides the kind, the path and the name. A picture
        // has no name of its own, so it is taken from the path; a file uses the name given at
        // creation.
        const bool image = created.imageElem.has_value();
        const QString path = image ? created.imageElem->path : created.fileElem->path;
        const QString fileName = image ? QFileInfo(path).fileName() : created.fileElem->fileName;
        auto asking = m_connection->call(QStringLiteral("beginUpload"),
            Json{{"kind", image ? "image" : "file"}, {"file_name", fileName.toStdString()}});
        const RemoteImAnswer ticket = co_await std::move(asking);
        remoteimsdk::requireAlive(self);
        // A refused ticket or a failed upload ends the send here: no sendMessage request goes out
        // and onMessageId is not called.
        if (ticket.code != 0)
            co_return remoteimsdk::failureOf<ImSdkMessage>(ticket);
        auto uploading = m_transfers->upload(QUrl(JsonRead::lenientString(ticket.data, "upload_url")),
            JsonRead::lenientString(ticket.data, "upload_token"), path, [progress, last = -1](qint64 done, qint64 total) mutable {
                // Up to 99 while the bytes go up: the message is sent once the service has them.
                const int percent = static_cast<int>(qMin<qint64>(99, done * 100 / total));
                // Reports only a changed percentage, and last starts at -1 so that 0 is reported
                // too. With 4000 bytes in total, 1000 done gives 25, 1010 done gives 25 again and
                // is skipped, and 4000 done gives 100, capped to 99.
                if (percent != last)
                    progress(last = percent);
            });
        const RemoteImAnswer uploaded = co_await std::move(uploading);
        remoteimsdk::requireAlive(self);
        if (uploaded.code != 0)
            co_return remoteimsdk::failureOf<ImSdkMessage>(uploaded);
        uploadUuid = JsonRead::lenientString(uploaded.data, "uuid");
    }
    // uploadUuid ties the message to the uploaded bytes, so this request can only be built once
    // the upload has been answered; for a text it is still empty.
    auto sending = m_connection->call(QStringLiteral("sendMessage"), RemoteImCodec::sendData(params, uploadUuid));
    const RemoteImAnswer answer = co_await std::move(sending);
    remoteimsdk::requireAlive(self);
    if (answer.code != 0)
        co_return remoteimsdk::failureOf<ImSdkMessage>(answer);
    ImSdkMessage sent = ImSdkMessage::fromJson(answer.data);
    // The sender's own view keeps its local id and the local file it sent.
    sent.localMsgId = created.localMsgId;
    // Both sides are checked, as the service's answer need not hold the element that was sent.
    if (sent.imageElem && created.imageElem)
        sent.imageElem->path = created.imageElem->path;
    if (sent.fileElem && created.fileElem)
        sent.fileElem->path = created.fileElem->path;
    // The service's id is known only now, so the callback runs once, after a successful send and
    // before the task settles.
    if (onMessageId)
        onMessageId(sent.msgId);
    // The callback above is the caller's code and may have destroyed the SDK, hence the second
    // look at self. The 100 held back during the upload is reported here, with the message as the
    // service returned it.
    if (media && self)
        dispatchProgress(sent, 100);
    co_return ImSdkResult<ImSdkMessage>{0, {}, sent};
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::revokeMessage(const ImSdkMessage &message)
{
    // Only msgId identifies the message to the service; localMsgId is not sent.
    return askVoid(QStringLiteral("revokeMessage"), Json{{"msg_id", message.msgId.toStdString()}});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::deleteMessageFromLocalStorage(const ImSdkMessage &message)
{
    if (const int code = gate())
        return remoteimsdk::later(this, remoteimsdk::failure<void>(code));
    return deleteFlow(message.msgId);
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::deleteFlow(QString msgId)
{
    const QPointer<RemoteImSdk> self(this);
    auto finding = m_connection->call(QStringLiteral("getMessage"), Json{{"msg_id", msgId.toStdString()}});
    const RemoteImAnswer found = co_await std::move(finding);
    remoteimsdk::requireAlive(self);
    // The id is remembered only if the service knows the message, so an unknown id or a closed
    // socket answers with that failure and hides nothing. The message itself stays on the service.
    if (found.code == 0)
        m_locallyDeleted.insert(msgId);
    co_return ImSdkResult<void>{found.code, found.desc};
}

QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> RemoteImSdk::getHistoryMessageList(const ImSdkHistoryQuery &query)
{
    // The deleted ids go into the request as they stand at this moment; a deletion still waiting
    // for its answer is not yet among them.
    return ask<QList<ImSdkMessage>>(QStringLiteral("getHistoryMessageList"), RemoteImCodec::historyData(query, m_locallyDeleted),
        &RemoteImCodec::messages);
}

QCoro::Task<ImSdkResult<ImSdkMessage>> RemoteImSdk::getMessageOnlineUrl(const ImSdkMessage &message)
{
    // Of the message passed in only the id is used: the result is decoded afresh from the service,
    // urls included.
    return ask<ImSdkMessage>(QStringLiteral("getMessage"), Json{{"msg_id", message.msgId.toStdString()}},
        [](const Json &data) { return ImSdkMessage::fromJson(data); });
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::downloadMessage(
    const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress)
{
    if (const int code = gate())
        return remoteimsdk::later(this, remoteimsdk::failure<void>(code));
    return downloadFlow(message.msgId, targetPath, std::move(onProgress));
}

// Takes the id and not the message, since the urls are read from the fresh answer and not from the
// caller's copy.
QCoro::Task<ImSdkResult<void>> RemoteImSdk::downloadFlow(QString msgId, QString targetPath, ImSdkDownloadCallback onProgress)
{
    const QPointer<RemoteImSdk> self(this);
    // The service's current view: the message may have been recalled since it was handed out.
    auto finding = m_connection->call(QStringLiteral("getMessage"), Json{{"msg_id", msgId.toStdString()}});
    const RemoteImAnswer found = co_await std::move(finding);
    remoteimsdk::requireAlive(self);
    if (found.code != 0)
        co_return ImSdkResult<void>{found.code, found.desc};
    ImSdkMessage downloaded = ImSdkMessage::fromJson(found.data);
    const QString url = remoteImMediaUrl(downloaded);
    if (url.isEmpty())
        co_return ImSdkResult<void>{ImSdkCode::kMessageNotFound, QStringLiteral("no media")};
    // Set before the transfer starts, so every progress report already carries the target path in
    // its file or sound element. The callback below captures a copy of downloaded, and a later
    // change would not reach it.
    if (downloaded.fileElem)
        downloaded.fileElem->localUrl = targetPath;
    if (downloaded.soundElem)
        downloaded.soundElem->localUrl = targetPath;
    auto fetching = m_transfers->download(QUrl(url), targetPath, [onProgress, downloaded, msgId](qint64 done, qint64 total) {
        // The last step is left to the report after the wait, so a finished download is not
        // announced twice: 300 of 300 is silent here. A total of 0 or less, with done at 0 or
        // more, reports nothing either.
        if (onProgress && done < total)
            onProgress(downloaded, {msgId, done, total, false, {}});
    });
    const RemoteImAnswer fetched = co_await std::move(fetching);
    remoteimsdk::requireAlive(self);
    if (fetched.code != 0)
        co_return ImSdkResult<void>{fetched.code, fetched.desc};
    const qint64 size = JsonRead::lenientInt(fetched.data, "size");
    // Runs only after a successful fetch, with the size from its answer as both done and total.
    // This is the one report marked true and carrying targetPath, so a caller should wait for it
    // before using the file.
    if (onProgress)
        onProgress(downloaded, {msgId, size, size, true, targetPath});
    co_return ImSdkResult<void>{};
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::sendMessageReadReceipts(const QStringList &msgIds)
{
    return askVoid(QStringLiteral("sendMessageReadReceipts"), Json{{"msg_ids", RemoteImCodec::texts(msgIds)}});
}

QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> RemoteImSdk::getMessageReadReceipts(const QStringList &msgIds)
{
    return ask<QList<ImSdkGroupReadReceipt>>(QStringLiteral("getMessageReadReceipts"),
        Json{{"msg_ids", RemoteImCodec::texts(msgIds)}}, &RemoteImCodec::groupReceipts);
}

QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> RemoteImSdk::getGroupMessageReadMemberList(
    const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq)
{
    // The filter crosses the wire as its number, so renumbering ImSdkReadMemberFilter would change
    // what is asked. nextSeq is passed through unchecked.
    return ask<ImSdkGroupReadMemberPage>(QStringLiteral("getGroupMessageReadMemberList"),
        Json{{"msg_id", msgId.toStdString()}, {"filter", static_cast<int>(filter)}, {"next_seq", nextSeq}},
        &RemoteImCodec::readMemberPage);
}

QCoro::Task<ImSdkResult<ImSdkConversationPage>> RemoteImSdk::getConversationList(const QString &nextSeq)
{
    // Unlike the read member list, this position is a text and goes out unchanged; callers should
    // not count on it being a number.
    return ask<ImSdkConversationPage>(QStringLiteral("getConversationList"), Json{{"next_seq", nextSeq.toStdString()}},
        &RemoteImCodec::conversationPage);
}

QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> RemoteImSdk::deleteConversationList(
    const QStringList &conversationIds)
{
    // The overall code tells only whether the request was answered; the outcome for single
    // conversations is in the decoded list.
    return ask<QList<ImSdkConversationOperationResult>>(QStringLiteral("deleteConversationList"),
        Json{{"conversation_ids", RemoteImCodec::texts(conversationIds)}}, &RemoteImCodec::operationResults);
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::pinConversation(const QString &conversationId, bool isPinned)
{
    return askVoid(QStringLiteral("pinConversation"),
        Json{{"conversation_id", conversationId.toStdString()}, {"is_pinned", isPinned}});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::cleanConversationUnreadMessageCount(const QString &conversationId)
{
    return askVoid(QStringLiteral("cleanConversationUnreadMessageCount"), Json{{"conversation_id", conversationId.toStdString()}});
}

QCoro::Task<ImSdkResult<qint64>> RemoteImSdk::getTotalUnreadMessageCount()
{
    // An answer whose data does not read as an integer counts as 0 unread and is still a success.
    return ask<qint64>(QStringLiteral("getTotalUnreadMessageCount"), Json::object(),
        [](const Json &data) { return JsonRead::toInt(data).value_or(0); });
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt)
{
    // One opt applies to the whole list of users, sent as the enum's number, which therefore has
    // to keep its value.
    return askVoid(QStringLiteral("setC2cReceiveMessageOpt"),
        Json{{"user_ids", RemoteImCodec::texts(userIds)}, {"opt", static_cast<int>(opt)}});
}

QCoro::Task<ImSdkResult<QString>> RemoteImSdk::createGroup(const ImSdkCreateGroupParams &params)
{
    // The answer's data is expected to be the bare group id. Anything but a string gives an empty
    // id with code 0, so a caller has to check the id as well as the code.
    return ask<QString>(QStringLiteral("createGroup"), RemoteImCodec::createGroupData(params),
        [](const Json &data) { return data.is_string() ? QString::fromStdString(data.get<std::string>()) : QString(); });
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::subscribeUserStatus(const QStringList &userIds)
{
    // Changes reach the listeners through the userStatusChanged push; the answer itself holds only
    // code and desc.
    return askVoid(QStringLiteral("subscribeUserStatus"), Json{{"user_ids", RemoteImCodec::texts(userIds)}});
}

QCoro::Task<ImSdkResult<void>> RemoteImSdk::unsubscribeUserStatus(const QStringList &userIds)
{
    return askVoid(QStringLiteral("unsubscribeUserStatus"), Json{{"user_ids", RemoteImCodec::texts(userIds)}});
}

QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> RemoteImSdk::getUserStatus(const QStringList &userIds)
{
    return ask<QList<ImSdkUserStatus>>(QStringLiteral("getUserStatus"), Json{{"user_ids", RemoteImCodec::texts(userIds)}},
        &RemoteImCodec::statuses);
}

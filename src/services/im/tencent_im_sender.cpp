/*
 * Sends text, images and files through the SDK for one account. A send creates the SDK message,
 * waits, sends it and waits again; the user id and operation epoch noted at the start are compared
 * after each wait, so a result never lands in another login. Text reports its ids straight to the
 * callback, while images and files share sendCreatedMessage(), which ties progress to an upload
 * ticket. Both paths meet in sendWithPushDiagnostics(), and the account maps and remembers a
 * successful result. The read receipt switches of groups are kept between sends.
 */
#include "services/im/tencent_im_sender.h"

#include "models/im/im_client_exception.h"
#include "models/im/im_message_metadata_codec.h"
#include "services/im/im_media_upload_registry.h"
#include "services/im/im_offline_push_settings.h"
#include "services/im/im_push_send_diagnostics.h"
#include "services/im/im_send_rejected_exception.h"
#include "services/im/tencent_im_account.h"
#include "platform/im/im_sdk.h"
#include "models/im/im_media_draft.h"
#include "utils/text.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>

#include <exception>
#include <utility>

namespace {

// 28 MiB, that is 28 * 1,048,576 bytes. A file of exactly this size is still accepted.
constexpr qint64 kImSendMaxImageBytes = 29360128;
// 100 MiB, that is 100 * 1,048,576 bytes, also inclusive.
constexpr qint64 kImSendMaxFileBytes = 104857600;
constexpr qsizetype kImSendMaxMentionedUsers = 30;

ImClientException imSendLocalFailure(const QString &message)
{
    // Carries no SDK code, because these failures are found before the SDK is asked.
    return ImClientException(message, std::nullopt, ImFailureKind::Unknown);
}

// Keeps an empty string from being taken for an id in an update.
std::optional<QString> imSendUpdateId(const QString &id)
{
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

// A created or sent SDK message carries at least one of its ids; a default one stands for "none came back".
bool imSendHasMessage(const ImSdkMessage &message)
{
    return !message.msgId.isEmpty() || !message.localMsgId.isEmpty();
}

// The co_return makes this a coroutine, so the exception is stored in the task and appears when
// the caller awaits it. Without it the function would throw at the call itself.
QCoro::Task<ImMessage> imSendFailed(std::exception_ptr error)
{
    std::rethrow_exception(error);
    co_return ImMessage{};
}

// The mentioned chat user ids of a group text: trimmed, without empty ones and repeats, at most 30.
QStringList imSendMentionList(const ImConversationKey &key, const QList<ImMentionEntity> &mentions)
{
    QStringList ids;
    // Mentions in a direct chat are dropped, so such a text is created as a plain message.
    if (key.kind != ImConversationKind::Group)
        return ids;
    QSet<QString> seen;
    for (const ImMentionEntity &mention : mentions) {
        const QString id = Text::trim(mention.imUserId);
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
        if (ids.size() == kImSendMaxMentionedUsers)
            break;
    }
    return ids;
}

// The checks run from cheap to costly, and the first failure decides the message. Sizes come from
// the source record; the disk is asked only at the end.
void validateImSendSource(const ImBinarySource &source, const QString &label, qint64 limit)
{
    if (!source.hasPath())
        throw imSendLocalFailure(label + QStringLiteral("文件路径不存在"));
    if (source.sizeBytes < 1)
        throw imSendLocalFailure(label + QStringLiteral("文件不能为空"));
    if (source.sizeBytes > limit)
        throw imSendLocalFailure(label + QStringLiteral("文件超过腾讯 IM 支持的大小上限"));
    // isFile() is also false for a directory, which is therefore refused as well.
    if (!QFileInfo(Text::trim(source.path)).isFile())
        throw imSendLocalFailure(label + QStringLiteral("文件不存在或已被删除"));
}

} // namespace

TencentImSender::TencentImSender(TencentImAccount &account, Clock &clock)
    : m_account(account)
    // Switched off in this build.
    , m_pushDiagnostics(std::make_unique<ImPushSendDiagnostics>(false, ImPushSendDiagnostics::logSink(), clock))
    , m_uploadRegistry(std::make_unique<ImMediaUploadRegistry>())
{
}

TencentImSender::~TencentImSender() = default;

void TencentImSender::setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled)
{
    m_account.ensureInitialized();
    // Trimmed the same way as in readReceiptRequest(), or the lookup would miss the entry. A later
    // call for the same group replaces the earlier value.
    m_groupReadReceiptSwitches.insert(Text::trim(providerGroupId), enabled);
}

bool TencentImSender::readReceiptRequest(const ImConversationKey &key) const
{
    if (key.kind != ImConversationKind::Group)
        return false;
    // A group that was never switched asks for receipts; only an explicit false turns them off.
    return m_groupReadReceiptSwitches.value(Text::trim(key.targetId), true);
}

void TencentImSender::reportProgress(const ImSdkMessage &message, int progress)
{
    // Offers both ids because the upload may be registered under either.
    if (m_uploadRegistry)
        m_uploadRegistry->report({message.localMsgId, message.msgId}, progress);
}

QCoro::Task<ImMessage> TencentImSender::sendTrackedText(
    ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options)
{
    m_account.ensureInitialized();
    // Taken before the first wait; reading them afterwards would compare a new login with itself.
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    // The account can be destroyed during a wait. The static check takes this pointer, and has to
    // run before m_account is touched again.
    const QPointer<TencentImAccount> self(&m_account);

    const QString body = Text::trim(text);
    if (body.isEmpty())
        throw imSendLocalFailure(QStringLiteral("不能发送空消息"));
    const QStringList mentionIds = imSendMentionList(key, options.mentions);

    auto createTask = mentionIds.isEmpty() ? m_account.sdk().createTextMessage(body) : m_account.sdk().createTextAtMessage(body, mentionIds);
    const ImSdkResult<ImSdkMessageCreateResult> created = co_await std::move(createTask);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    // A success code without any message id is treated as a failure too.
    if (!created.ok() || !imSendHasMessage(created.data.message))
        throw m_account.operationError(QStringLiteral("创建消息失败"), created.code);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);

    const ImSdkMessage message = created.data.message;
    if (onUpdate) {
        // An empty id still produces an update, with nullopt in place of the id.
        onUpdate(ImMediaSendUpdate{imSendUpdateId(created.data.id), std::nullopt});
        onUpdate(ImMediaSendUpdate{imSendUpdateId(message.localMsgId), std::nullopt});
        onUpdate(ImMediaSendUpdate{imSendUpdateId(message.msgId), std::nullopt});
    }
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch); // the caller's callback may have logged out

    const std::optional<QString> cloudCustomData = ImMessageMetadataCodec::encode(options);
    const bool needReadReceipt = readReceiptRequest(key);
    // Holds its own copy of the callback, so it does not depend on this coroutine's frame when the
    // SDK calls it.
    ImSdkMessageIdCallback onMessageId = [onUpdate](const QString &id) {
        if (onUpdate)
            onUpdate(ImMediaSendUpdate{imSendUpdateId(id), std::nullopt});
    };
    auto sendTask = sendWithPushDiagnostics(key, message, needReadReceipt, std::move(onMessageId), chatUserId, cloudCustomData);
    ImSdkResult<ImSdkMessage> sent = co_await std::move(sendTask);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);

    if (!sent.ok() || !imSendHasMessage(sent.data)) {
        // This code gets its own exception and text, ahead of the general classification below.
        if (sent.code == ImSdkCode::kReceiverNotEnabled)
            throw ImSendRejectedException(QStringLiteral("对方聊天账号尚未启用，请稍后再试"), sent.code, ImFailureKind::Unknown);
        // classifyImSendError() returns an exception pointer, so it has to be rethrown to fail the
        // task.
        std::rethrow_exception(classifyImSendError(m_account.operationError(QStringLiteral("发送消息失败"), sent.code), sent.code));
    }
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    // The share is decoded from cloudCustomData. If the SDK's answer comes back without it, the
    // data just sent is put back before mapping, so the sender's own copy can keep its share.
    if (options.share && sent.data.cloudCustomData.isEmpty() && cloudCustomData)
        sent.data.cloudCustomData = *cloudCustomData;
    co_return m_account.mapAndRemember(sent.data, chatUserId);
}

QCoro::Task<ImMessage> TencentImSender::sendMedia(
    ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate)
{
    // Not a coroutine: the draft is read before anything waits.
    const ImBinarySource source = draft.source();
    switch (draft.kind()) {
    case ImMessageKind::Image:
        return sendImage(std::move(key), source, std::move(onUpdate));
    case ImMessageKind::File:
        return sendFile(std::move(key), source, std::move(onUpdate));
    case ImMessageKind::Voice:
        // Initialization is checked first, so an account that is not ready reports that and not
        // the unsupported type. The catch moves the error into the task, as a coroutine would.
        try {
            m_account.ensureInitialized();
        } catch (...) {
            return imSendFailed(std::current_exception());
        }
        return imSendFailed(std::make_exception_ptr(imSendLocalFailure(QStringLiteral("当前平台不支持发送语音消息"))));
    default:
        return imSendFailed(std::make_exception_ptr(imSendLocalFailure(QStringLiteral("不支持的附件类型"))));
    }
}

QCoro::Task<ImMessage> TencentImSender::sendImage(
    ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate)
{
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    // Runs before the SDK is involved, so an unusable file fails without creating a message.
    validateImSendSource(source, QStringLiteral("图片"), kImSendMaxImageBytes);
    auto createTask = m_account.sdk().createImageMessage(Text::trim(source.path));
    ImSdkResult<ImSdkMessageCreateResult> created = co_await std::move(createTask);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    // Passes on the identity noted at the start, so the second half is measured against the login
    // that began the send.
    auto sendTask = sendCreatedMessage(
        std::move(key), std::move(created), QStringLiteral("创建图片消息失败"), chatUserId, epoch, std::move(onUpdate));
    co_return co_await std::move(sendTask);
}

QCoro::Task<ImMessage> TencentImSender::sendFile(
    ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate)
{
    m_account.ensureInitialized();
    const QString chatUserId = m_account.chatUserId();
    const qint64 epoch = m_account.operationEpoch();
    const QPointer<TencentImAccount> self(&m_account);
    validateImSendSource(source, QStringLiteral("文件"), kImSendMaxFileBytes);
    // Unlike an image, a file also hands the SDK its name next to the path.
    auto createTask = m_account.sdk().createFileMessage(Text::trim(source.path), source.name);
    ImSdkResult<ImSdkMessageCreateResult> created = co_await std::move(createTask);
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    auto sendTask = sendCreatedMessage(
        std::move(key), std::move(created), QStringLiteral("创建文件消息失败"), chatUserId, epoch, std::move(onUpdate));
    co_return co_await std::move(sendTask);
}

QCoro::Task<ImMessage> TencentImSender::sendCreatedMessage(ImConversationKey key,
    ImSdkResult<ImSdkMessageCreateResult> creation, QString failurePrefix, QString chatUserId, qint64 epoch,
    ImMediaSendUpdateCallback onUpdate)
{
    // Checked again on entry, before the creation result is used or an error is built from the
    // account.
    m_account.ensureSameAccount(chatUserId, epoch);
    if (!creation.ok() || !imSendHasMessage(creation.data.message))
        throw m_account.operationError(failurePrefix, creation.code);
    const QPointer<TencentImAccount> self(&m_account);
    const ImSdkMessage message = creation.data.message;

    // Updates reach the caller only while the send's account and epoch are current.
    ImMediaSendUpdateCallback notify = [self, chatUserId, epoch, onUpdate](const ImMediaSendUpdate &update) {
        if (!onUpdate || !self || self->isDisposed() || self->loggedInUserId() != chatUserId || self->operationEpoch() != epoch)
            return;
        onUpdate(update);
    };
    // Registered under all three ids, since progress may be reported under the local or the final
    // one.
    const std::shared_ptr<ImMediaUploadTicket> ticket =
        m_uploadRegistry->begin({creation.data.id, message.localMsgId, message.msgId}, std::move(notify));
    // Closes the ticket on every way out, including the exceptions thrown below, so it must be set
    // up before the send starts.
    const auto closeTicket = qScopeGuard([ticket] { ticket->close(); });

    ticket->notify(ImMediaSendUpdate{message.msgId.isEmpty() ? message.localMsgId : message.msgId, std::nullopt});
    const bool needReadReceipt = readReceiptRequest(key);
    // Ties an id assigned during sending to the same ticket. The shared pointer keeps the ticket
    // alive for a late call.
    ImSdkMessageIdCallback bind = [ticket](const QString &id) { ticket->bind(id); };
    auto sendTask = sendWithPushDiagnostics(key, message, needReadReceipt, std::move(bind), chatUserId);
    const ImSdkResult<ImSdkMessage> sent = co_await std::move(sendTask);
    // Comes before the result is read: a send that succeeded after a change of login throws here
    // and is not remembered.
    TencentImAccount::ensureSameAccount(self, chatUserId, epoch);
    if (sent.ok() && imSendHasMessage(sent.data))
        co_return m_account.mapAndRemember(sent.data, chatUserId);
    std::rethrow_exception(classifyImSendError(m_account.operationError(QStringLiteral("发送消息失败"), sent.code), sent.code));
}

QCoro::Task<ImSdkResult<ImSdkMessage>> TencentImSender::sendWithPushDiagnostics(ImConversationKey key,
    ImSdkMessage message, bool needReadReceipt, ImSdkMessageIdCallback onMessageId, QString senderImUserId,
    std::optional<QString> cloudCustomData)
{
    // Refuses an unusable identity before anything is sent.
    const ImSdkOfflinePushInfo pushInfo = ImOfflinePushSettings::forOutgoingMessage(key, senderImUserId).toSdkPushInfo();
    const bool group = key.kind == ImConversationKind::Group;
    ImSdkSendParams params;
    params.message = message;
    // Exactly one of receiver and groupId is filled. Target "42" in a direct chat gives receiver
    // "42" and an empty groupId; in a group it is the reverse.
    params.receiver = group ? QString() : key.targetId;
    params.groupId = group ? key.targetId : QString();
    params.needReadReceipt = needReadReceipt;
    params.offlinePushInfo = pushInfo;
    params.cloudCustomData = std::move(cloudCustomData);
    ImSdk &sdk = m_account.sdk();
    // Owns copies of the parameters and the id callback, but holds the SDK by reference, so the
    // SDK must outlive the send.
    ImPushSendDiagnostics::Send send = [&sdk, params, onMessageId = std::move(onMessageId)]() {
        return sdk.sendMessage(params, onMessageId);
    };
    const QString traceId = message.msgId.isEmpty() ? message.localMsgId : message.msgId;
    // Every send passes through trace(), even with diagnostics switched off, so the actual sending
    // depends on it calling the closure.
    auto traced = m_pushDiagnostics->trace(traceId, message.elemType, key, pushInfo, std::move(send), senderImUserId);
    co_return co_await std::move(traced);
}

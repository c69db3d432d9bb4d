#pragma once

#include "models/im/im_binary_source.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_media_send_update.h"
#include "models/im/im_message.h"
#include "models/im/im_send_options.h"
#include "platform/im/im_sdk_message.h"
#include "platform/im/im_sdk_result.h"
#include "platform/im/im_sdk_types.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class ImMediaDraft;
class ImMediaUploadRegistry;
class ImPushSendDiagnostics;
class TencentImAccount;

// Sending text, images and files for the chat client: create the SDK message, announce the ids the caller may see
// echoed, send it with the offline push information (and, in groups, a read-receipt request unless the group
// switched them off), and map what came back. Upload progress reaches the caller only while the send's account and
// epoch are current.
class TencentImSender final {
public:
    TencentImSender(TencentImAccount &account, Clock &clock);
    ~TencentImSender();

    [[nodiscard]] QCoro::Task<ImMessage> sendTrackedText(
        ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options);
    [[nodiscard]] QCoro::Task<ImMessage> sendMedia(
        ImConversationKey key, const ImMediaDraft &draft, ImMediaSendUpdateCallback onUpdate);
    [[nodiscard]] QCoro::Task<ImMessage> sendImage(
        ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate);
    [[nodiscard]] QCoro::Task<ImMessage> sendFile(
        ImConversationKey key, ImBinarySource source, ImMediaSendUpdateCallback onUpdate);

    void setGroupReadReceiptsEnabled(QString providerGroupId, bool enabled);
    // Another user logged in: the groups' read-receipt switches start over.
    void forgetReceiptSwitches() { m_groupReadReceiptSwitches.clear(); }
    // The SDK's upload progress of a message being sent.
    void reportProgress(const ImSdkMessage &message, int progress);

private:
    [[nodiscard]] QCoro::Task<ImMessage> sendCreatedMessage(ImConversationKey key,
        ImSdkResult<ImSdkMessageCreateResult> creation, QString failurePrefix, QString chatUserId, qint64 epoch,
        ImMediaSendUpdateCallback onUpdate);
    [[nodiscard]] QCoro::Task<ImSdkResult<ImSdkMessage>> sendWithPushDiagnostics(ImConversationKey key,
        ImSdkMessage message, bool needReadReceipt, ImSdkMessageIdCallback onMessageId, QString senderImUserId,
        std::optional<QString> cloudCustomData = std::nullopt);
    // Whether a message to the conversation asks for read receipts.
    [[nodiscard]] bool readReceiptRequest(const ImConversationKey &key) const;

    TencentImAccount &m_account;
    std::unique_ptr<ImPushSendDiagnostics> m_pushDiagnostics;
    std::unique_ptr<ImMediaUploadRegistry> m_uploadRegistry;
    QHash<QString, bool> m_groupReadReceiptSwitches; // by provider group id
};

#pragma once

#include "models/im/im_conversation_key.h"
#include "models/im/im_media_send_update.h"
#include "models/im/im_message.h"
#include "models/im/im_send_options.h"
#include "utils/clock.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

struct ChatShareRecipient;
struct ShareLink;

enum class ChatShareSendState { sent, failed, unknown, sessionChanged };

// What a share send ended in, and the text shown for it.
struct ChatShareSendResult final {
    ChatShareSendState state = ChatShareSendState::failed;
    QString message;

    friend bool operator==(const ChatShareSendResult &, const ChatShareSendResult &) = default;
};

// Sends a share link into one chat as a plain text message: checks the caller's session, the chat connection and
// the right to send, sends within a time limit and reports one of four outcomes. An outcome that cannot be known
// (the time limit, or a failure after the message was handed to the chat service) is reported as unknown, never
// as failed, so the user looks in the chat instead of sending twice. One send at a time.
class InAppShareSender final : public std::enable_shared_from_this<InAppShareSender> {
public:
    struct Operations {
        std::function<QCoro::Task<void>()> ensureConnected;
        // Whether the server lets the user message this one-to-one peer.
        std::function<QCoro::Task<bool>(QString imUserId)> canSendTo;
        std::function<QCoro::Task<bool>(qint64 groupId, QString imGroupId)> readReceiptsEnabled;
        std::function<void(QString imGroupId, bool enabled)> recordReadReceipts;
        std::function<QCoro::Task<ImMessage>(
            ImConversationKey key, QString text, ImMediaSendUpdateCallback onUpdate, ImSendOptions options)>
            sendTrackedText;
    };
    using CurrentTest = std::function<bool()>;

    static constexpr std::chrono::milliseconds kSendLimit { 20000 };

    static inline const QString kSessionChangedText = QStringLiteral("登录状态已变化，请返回重试");
    static inline const QString kBusyText = QStringLiteral("正在发送，请勿重复操作");
    static inline const QString kIncompleteText = QStringLiteral("分享或聊天信息不完整");
    static inline const QString kPeerRefusedText = QStringLiteral("当前无法发送，请确认好友关系");
    static inline const QString kSentText = QStringLiteral("已发送");
    static inline const QString kDeliveryFailedText = QStringLiteral("消息未发送，请稍后重试");
    static inline const QString kUnknownText = QStringLiteral("发送结果待确认，请到聊天中查看，避免重复发送");
    static inline const QString kSendFailedText = QStringLiteral("消息未发送，请检查网络和聊天权限后重试");

    // The send limit is measured on `clock`, which must outlive the sender (tests pass a fake one).
    explicit InAppShareSender(
        Operations operations, std::chrono::milliseconds sendLimit = kSendLimit, Clock &clock = Clock::system());

    [[nodiscard]] bool busy() const { return m_busy; }

    // Never throws for an expected failure. isCurrent says whether the caller's session is still the one it
    // opened in; it is asked before and after every step.
    [[nodiscard]] QCoro::Task<ChatShareSendResult> send(
        CurrentTest isCurrent, ShareLink link, ChatShareRecipient recipient);

private:
    QCoro::Task<ChatShareSendResult> run(CurrentTest isCurrent, QString text, ChatShareRecipient recipient);

    Operations m_operations;
    std::chrono::milliseconds m_sendLimit;
    Clock &m_clock;
    bool m_busy = false;
};

#pragma once

#include "models/im/im_content_share.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_enums.h"
#include "models/im/im_group_notices.h"
#include "models/im/im_mention_entity.h"
#include "models/im/im_message_contents.h"
#include "models/im/im_reply_reference.h"
#include "utils/instant.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One chat message as the client knows it. A value: a change builds a new record.
struct ImMessage final {
    // The service's message id; empty when the SDK gave none. Local copies of sends use "local-text:",
    // "local-media:" or "local-c2c-send-denied:" ids.
    QString id;
    ImConversationKey conversationKey;
    QString senderId; // chat user id; empty when unknown
    // The text body, a placeholder for media ("[图片]", "[语音]", "[文件]"), a notice text, or "消息已撤回".
    QString text;
    Instant sentAt;
    bool isMine = false;
    ImMessageKind kind = ImMessageKind::Text;
    std::optional<QString> senderName;
    std::optional<QString> senderAvatarUrl;
    std::optional<ImImageContent> image;
    std::optional<ImVoiceContent> voice;
    std::optional<ImFileContent> file;
    std::optional<qint64> sequence;
    std::optional<qint64> random;
    std::optional<ImReplyReference> replyTo;
    std::optional<ImContentShare> share;
    QList<ImMentionEntity> mentions; // ascending, not overlapping
    QStringList mentionedImUserIds; // the SDK's group mention list: trimmed, distinct, at most 30
    std::optional<ImGroupCaptureNotice> captureNotice;
    std::optional<ImGroupManagementNotice> managementNotice;
    bool isWarningNotice = false; // a system notice drawn as a warning
    ImMessageDeliveryState deliveryState = ImMessageDeliveryState::Unknown;
    std::optional<bool> peerRead; // one-to-one only; none while no read state was reported
    bool needsReadReceipt = false; // a group message that asks for read receipts
    ImMessageVisibility visibility = ImMessageVisibility::Normal;

    static inline const QString kRecalledText = QStringLiteral("消息已撤回");
    // How long after sending the sender may still recall a message.
    static constexpr qint64 kRecallWindowSeconds = 120;

    [[nodiscard]] ImMessage withPeerRead(std::optional<bool> read) const;
    // The recalled form: identity, sender, time, kind and delivery kept, every content dropped. A message that
    // already has that form is given back unchanged.
    [[nodiscard]] ImMessage asRecalled() const;
    [[nodiscard]] bool isOrdinaryRecallableKind() const;
    // Whether the recall action may be offered at `now`: an own, sent, normal message of an ordinary kind,
    // with an id, at most 120 s old (a time in the future counts as just sent).
    [[nodiscard]] bool canOfferRecall(Instant now) const;
    // What is shown in place of a recalled message.
    [[nodiscard]] QString recalledLabel() const;

    friend bool operator==(const ImMessage &, const ImMessage &) = default;
};

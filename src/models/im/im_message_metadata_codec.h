#pragma once

#include "models/im/im_content_share.h"
#include "models/im/im_group_notices.h"
#include "models/im/im_mention_entity.h"
#include "models/im/im_reply_reference.h"
#include "models/im/im_send_options.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the trusted capture reader checks a notice against: the group's capture context as the group capture
// coordinator prepared it.
struct ImCaptureNoticeTrust final {
    qint64 chatGroupId = 0;
    QString providerGroupId;
    QSet<QString> trustedSenderAccounts; // chat accounts allowed to send capture notices
};

// The message metadata: a small JSON object in a text message's cloud custom data that carries its reply
// reference, mentions and shared content; and the readers of group screen-capture payloads. Every reader is
// total: bad, oversized (over 4096 UTF-16 units) or newer-format input gives nothing, never an error.
class ImMessageMetadataCodec final {
public:
    ImMessageMetadataCodec() = delete;

    static constexpr int kMaxMentions = 30;
    static constexpr qsizetype kMaxDataLength = 4096;
    static constexpr qsizetype kReplyPreviewLimit = 96;

    // The metadata text of a send, or none when it carries nothing (no usable reply, mention or valid share).
    [[nodiscard]] static std::optional<QString> encode(const ImSendOptions &options);

    [[nodiscard]] static std::optional<ImReplyReference> decodeReply(const QString &data);
    [[nodiscard]] static std::optional<ImContentShare> decodeShare(const QString &data);
    // The mentions of `text`, only those the SDK's group mention list names; one bad entry discards them all.
    [[nodiscard]] static QList<ImMentionEntity> decodeMentions(
        const QString &data, const QString &text, const QStringList &groupMentionIds);

    [[nodiscard]] static bool isCapturePayload(const QString &data);
    // The version 1 capture events of older devices.
    [[nodiscard]] static std::optional<ImGroupCaptureEventType> decodeCaptureEvent(const QString &data);
    // A version 2 capture notice, only from a trusted sender of the group's capture context.
    [[nodiscard]] static std::optional<ImGroupCaptureNotice> decodeTrustedCaptureNotice(const QString &data,
        const std::optional<ImCaptureNoticeTrust> &context, const QString &groupId, const QString &senderId);
};

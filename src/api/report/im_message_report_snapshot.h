#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

struct ImMessage;

// The reference to one chat message that travels with a message report: which message it is and what the
// reporter saw of it. A value; toJson() is the "im_message_ref" of the report.
struct ImMessageReportSnapshot final {
    QString providerMessageId;
    QString conversationKey; // ImConversationKey::value(): "c2c:<peer>" or "group:<group id>"
    std::optional<QString> providerGroupId;
    std::optional<qint64> providerMessageSequence;
    QString senderImUserId;
    QString contentType; // "text", "image" or "audio"
    QString contentHash;
    Instant sentAt;
    std::optional<QString> displayText;
    std::optional<QString> imageUrl;

    // Only text, image and voice messages can be reported; any other kind gives none, and the screen shows
    // kUnsupportedMessageText instead of opening the report page.
    [[nodiscard]] static std::optional<ImMessageReportSnapshot> fromMessage(const ImMessage &message);

    // Lower-case hexadecimal SHA-256 of "<id>\n<content type>\n<content>" in UTF-8.
    [[nodiscard]] static QString hashContent(const QString &messageId, const QString &contentType, const QString &content);

    // The keys in their fixed order; the optional ones only when present, the texts only when not blank.
    [[nodiscard]] Json toJson() const;

    static inline const QString kUnsupportedMessageText = QStringLiteral("当前消息类型暂不支持举报");

    friend bool operator==(const ImMessageReportSnapshot &, const ImMessageReportSnapshot &) = default;
};

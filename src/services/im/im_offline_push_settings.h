#pragma once

#include <QString>

struct ImConversationKey;
struct ImSdkOfflinePushInfo;

// The offline push information every message the client sends carries: a fixed title and description and
// the extension JSON of type "im.conversation" that names the conversation to open, as the recipient sees it.
// The JSON is compact, with its keys in a fixed order.
struct ImOfflinePushSettings final {
    static inline const QString kTitle = QStringLiteral("CoBo");
    static inline const QString kDescription = QStringLiteral("你收到一条新消息");
    static inline const QString kExtensionType = QStringLiteral("im.conversation");
    static constexpr int kMaxProviderIdLength = 256;

    bool disablePush = false;
    QString title = kTitle;
    QString description = kDescription;
    QString extension;

    // Version 1: {"v":1,"type":"im.conversation","conversation":{"kind":...,"provider_target_id":...}}.
    // Throws an invalid-argument ClientError "key.targetId" ("腾讯会话目标不能为空") for a blank target.
    [[nodiscard]] static ImOfflinePushSettings forConversation(const ImConversationKey &key);
    // Groups: forConversation. C2C: version 2 with "recipient_im_user_id" and the conversation with the
    // sender. Throws an invalid-argument ClientError ("Invalid Provider IM identity") for an unusable id.
    [[nodiscard]] static ImOfflinePushSettings forOutgoingMessage(const ImConversationKey &key, const QString &senderImUserId);

    [[nodiscard]] ImSdkOfflinePushInfo toSdkPushInfo() const;
};

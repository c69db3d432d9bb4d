/*
 * Builds the push extension in two shapes: version 1 names the conversation by its own target,
 * version 2 names the recipient and turns the conversation round to the sender. forOutgoingMessage
 * chooses by conversation kind and hands groups to forConversation. Both trim the ids and set only
 * the extension, so the other fields keep their defaults until toSdkPushInfo passes all four on.
 */
#include "services/im/im_offline_push_settings.h"

#include "models/im/im_conversation_key.h"
#include "platform/im/im_sdk_types.h"
#include "utils/client_error.h"
#include "utils/json.h"
#include "utils/text.h"

namespace {

QString pushExtensionText(const Json &json)
{
    return QString::fromStdString(json.dump());
}

std::string pushExtensionUtf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

bool hasPushIdentityControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// A chat identity named in the push payload: trimmed, 1 to 256 characters, no control characters.
QString providerPushIdentity(const QString &value, const QString &name)
{
    const QString trimmed = Text::trim(value);
    // The length is taken after trimming and in UTF-16 units: 256 letters between two spaces pass,
    // and a character outside the basic plane counts as two.
    if (trimmed.isEmpty() || trimmed.size() > ImOfflinePushSettings::kMaxProviderIdLength || hasPushIdentityControl(trimmed))
        throw ClientError::invalidArgument(name, QStringLiteral("Invalid Provider IM identity"));
    return trimmed;
}

} // namespace

ImOfflinePushSettings ImOfflinePushSettings::forConversation(const ImConversationKey &key)
{
    const QString target = Text::trim(key.targetId);
    if (target.isEmpty())
        throw ClientError::invalidArgument(QStringLiteral("key.targetId"), QStringLiteral("腾讯会话目标不能为空"));
    Json json = Json::object();
    json["v"] = 1;
    json["type"] = pushExtensionUtf8(kExtensionType);
    Json conversation = Json::object();
    conversation["kind"] = key.kind == ImConversationKind::Group ? "group" : "c2c";
    conversation["provider_target_id"] = pushExtensionUtf8(target);
    json["conversation"] = std::move(conversation);
    ImOfflinePushSettings push;
    push.extension = pushExtensionText(json);
    return push;
}

ImOfflinePushSettings ImOfflinePushSettings::forOutgoingMessage(const ImConversationKey &key, const QString &senderImUserId)
{
    // A group has the same target for every member, so nothing is turned round and senderImUserId
    // is neither checked nor used.
    if (key.kind == ImConversationKind::Group)
        return forConversation(key);
    const QString recipient = providerPushIdentity(key.targetId, QStringLiteral("key.targetId"));
    const QString sender = providerPushIdentity(senderImUserId, QStringLiteral("senderProviderUserId"));
    Json json = Json::object();
    json["v"] = 2;
    json["type"] = pushExtensionUtf8(kExtensionType);
    // When A writes to B, this field holds B and provider_target_id below holds A.
    json["recipient_im_user_id"] = pushExtensionUtf8(recipient);
    Json conversation = Json::object();
    conversation["kind"] = "c2c";
    // The recipient opens its conversation with the sender.
    conversation["provider_target_id"] = pushExtensionUtf8(sender);
    json["conversation"] = std::move(conversation);
    ImOfflinePushSettings push;
    push.extension = pushExtensionText(json);
    return push;
}

ImSdkOfflinePushInfo ImOfflinePushSettings::toSdkPushInfo() const
{
    // The values are matched by position, so their order must follow the fields of
    // ImSdkOfflinePushInfo.
    return ImSdkOfflinePushInfo{title, description, extension, disablePush};
}

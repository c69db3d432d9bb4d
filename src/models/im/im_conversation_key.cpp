/*
 * Builds conversation keys and converts them to and from a single text form.
 */
#include "models/im/im_conversation_key.h"

#include "utils/text.h"

ImConversationKey ImConversationKey::c2c(const QString &peerImUserId)
{
    return { ImConversationKind::C2c, peerImUserId };
}

ImConversationKey ImConversationKey::group(const QString &groupId)
{
    return { ImConversationKind::Group, groupId };
}

QString ImConversationKey::value() const
{
    return ImEnums::name(kind) + QLatin1Char(':') + targetId;
}

std::optional<ImConversationKey> ImConversationKey::fromValue(const QString &value)
{
    // Splitting at the first colon lets a target id contain colons: "group:a:b" gives the target
    // "a:b".
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const std::optional<ImConversationKind> kind = ImEnums::parseConversationKind(value.first(colon));
    if (!kind)
        return std::nullopt;
    // The target is not checked, so "c2c:" yields a key for which isValid() is false.
    return ImConversationKey { *kind, value.sliced(colon + 1) };
}

bool ImConversationKey::isValid() const
{
    return !Text::isBlank(targetId);
}

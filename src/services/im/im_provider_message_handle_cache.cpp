/*
 * Builds and hashes a key made of account, conversation and message id. Trimming makes " m1 " and
 * "m1" the same message id, and a text that is blank after trimming yields no key.
 */
#include "services/im/im_provider_message_handle_cache.h"

std::optional<ImProviderMessageHandleKey> ImProviderMessageHandleKey::tryCreate(
    const QString &account, const ImConversationKey &conversationKey, const QString &messageId)
{
    ImProviderMessageHandleKey key;
    key.account = account.trimmed();
    key.kind = conversationKey.kind;
    key.targetId = conversationKey.targetId.trimmed();
    key.messageId = messageId.trimmed();
    if (key.account.isEmpty() || key.targetId.isEmpty() || key.messageId.isEmpty())
        return std::nullopt;
    return key;
}

ImConversationKey ImProviderMessageHandleKey::conversationKey() const
{
    return ImConversationKey { kind, targetId };
}

size_t qHash(const ImProviderMessageHandleKey &key, size_t seed) noexcept
{
    // Equal keys must hash alike, so just the key's stored fields go in, in a fixed order.
    return qHashMulti(seed, key.account, static_cast<int>(key.kind), key.targetId, key.messageId);
}

/*
 * Keeps the newest known pin per conversation and publishes the whole map again for each accepted
 * offer, so readers see a complete map.
 */
#include "stores/messages/conversation_pins.h"

#include "platform/session/session_providers.h"

void ConversationPins::offer(const ImConversationKey &key, bool pinned, qint64 version)
{
    if (key.targetId.trimmed().isEmpty())
        return;
    const QString id = key.value();
    const auto current = state().constFind(id);
    // With version 5 stored, a second offer of 5 is dropped and 6 replaces it. At version 0 a pin
    // overrides an unpin, never the reverse.
    const bool apply = current == state().constEnd() || current->version < version
        || (version == 0 && current->version == 0 && !current->pinned && pinned);
    if (!apply)
        return;
    QHash<QString, ConversationPin> next = state();
    next.insert(id, ConversationPin { pinned, version });
    setState(std::move(next));
}

std::optional<ConversationPin> ConversationPins::pinOf(const ImConversationKey &key) const
{
    const auto found = state().constFind(key.value());
    if (found == state().constEnd())
        return std::nullopt;
    return *found;
}

const NotifierProvider<ConversationPins> conversationPinsProvider("conversationPinsProvider", [](Ref &ref) {
    (void)ref.watch(sessionIdentityProvider);
    return std::make_shared<ConversationPins>();
});

#pragma once

#include "models/im/im_conversation_key.h"
#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <optional>

// A pin as last learned from a settings screen or the preference synchroniser, with the preference version it
// belongs to.
struct ConversationPin final {
    bool pinned = false;
    qint64 version = 0;

    friend bool operator==(const ConversationPin &, const ConversationPin &) = default;
};

// The session's local record of pinned conversations, keyed by ImConversationKey::value(), so the conversation
// list shows a pin change before the chat service's own list reflects it. Entries are only added or replaced;
// every accepted offer publishes a new map.
class ConversationPins final : public StateHolder<QHash<QString, ConversationPin>> {
    Q_OBJECT

public:
    ConversationPins() = default;

    // Kept when there is no entry yet, when the version is newer, or when a version-0 pin meets a version-0
    // unpin; ignored for a blank target id.
    void offer(const ImConversationKey &key, bool pinned, qint64 version);
    [[nodiscard]] std::optional<ConversationPin> pinOf(const ImConversationKey &key) const;
};

// Lives for the process and starts empty for every session identity.
extern const NotifierProvider<ConversationPins> conversationPinsProvider;

#pragma once

#include "models/im/im_enums.h"
#include "providers/provider.h"
#include "stores/messages/chat_connection_state_source.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

class Clock;

// One conversation's preference as the server states it, keyed by its chat-service conversation id (the
// peer's chat user id, or the group's chat-service id; none when the server has no chat id for it).
struct ImPreferenceSyncEntry final {
    std::optional<QString> conversationId;
    bool hasPreference = false;
    bool muted = false;
    bool pinned = false;
    qint64 version = 0;
};

// One page of the account's conversation preferences of one kind.
struct ImPreferenceSyncPage final {
    QList<ImPreferenceSyncEntry> entries;
    std::optional<QString> nextCursor;
    bool hasMore = false;
};

// Reads one page of conversation preferences ("limit" 100) after the cursor; failures pass through.
using ImPreferenceSyncPageReader
    = std::function<QCoro::Task<ImPreferenceSyncPage>(ImConversationKind kind, std::optional<QString> cursor)>;

// What the synchroniser reads besides its own repositories, each read fresh at every checkpoint: the pages of
// the conversation preference repository, the chat connection's state (imPreferenceSyncConnectionStateProvider,
// which the connection's side provides), and the clock of its retries and pacing.
extern const Provider<ImPreferenceSyncPageReader> imPreferenceSyncPageReaderProvider;
extern const Provider<Clock *> imNotificationPreferenceClockProvider;

#pragma once

#include "async/single_flight.h"
#include "models/chat/chat_group_summary.h"
#include "providers/async_provider.h"
#include "providers/provider.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Clock;

// Whether a summary gives a group conversation row a picture: a non-blank avatar URL or at least one avatar member.
[[nodiscard]] bool hasChatGroupConversationAvatar(const std::optional<ChatGroupSummary> &summary);

// One refetch of the user's group profile map at a time, shared by every lookup of the session identity.
class GroupProfileRefresh final {
public:
    using Map = QHash<QString, ChatGroupSummary>;

    explicit GroupProfileRefresh(std::function<QCoro::Task<Map>()> refetch);

    // The refetch running now, or a new one.
    [[nodiscard]] QCoro::Task<Map> refresh();

private:
    std::function<QCoro::Task<Map>()> m_refetch;
    SingleFlight<Map> m_flight;
};

// Time for the pauses between direct lookups; the system clock unless a test overrides it.
extern const Provider<Clock *> groupProfileLookupClockProvider;
// Lives while a lookup watches it; a new session identity gives a new refresher.
extern const Provider<std::shared_ptr<GroupProfileRefresh>> sharedGroupProfileRefreshProvider;

// The user's active group of a chat group id with a picture, for a conversation row whose summary has none: from
// the profile map, else up to three direct lookups 1 s and 2 s apart (refetching the shared profile map once).
// Nothing when signed out, while a session ends, for a group that is not active or never gets a picture, and after
// an authorization failure. Disposed when no row watches it; disposal ends a pause at once.
extern const AsyncProviderFamily<std::optional<ChatGroupSummary>, QString> chatGroupConversationProfileLookupProvider;

#pragma once

#include "platform/session/session_identity.h"
#include "providers/state_holder.h"
#include "stores/creator/creator_follow_event.h"

#include <functional>
#include <memory>
#include <optional>

class EntityChangeBus;

struct CreatorFollowCoordinatorState final {
    // The identity the coordinator was built for.
    SessionIdentity session;
    // Raised by one per published event; 0 at build.
    qint64 revision = 0;
    std::optional<CreatorFollowEvent> lastEvent;
};

// The one app-wide source of creator follow changes. Whoever completes a follow publishes it once; every list
// that shows the creator listens and applies it, also to what a load in flight brings back later (lists compare
// the revision they read before loading). Each event travels on the change bus (see CreatorFollowChange). Built
// anew for every session identity, so the revision starts over and no event of an earlier account reaches a list
// of the current one. Keeps only the latest event.
class CreatorFollowCoordinator final : public StateHolder<CreatorFollowCoordinatorState> {
    Q_OBJECT

public:
    // bus carries each published event; none keeps the events in the state alone.
    CreatorFollowCoordinator(SessionIdentity session, std::function<SessionIdentity()> currentSession,
        std::shared_ptr<EntityChangeBus> bus = nullptr);

    // `session` is the identity the caller captured when its follow request began. Refused (false, nothing
    // changes) for a creator id of 0 or less, or when that identity is no longer the live one or not the one
    // this coordinator serves. Never throws.
    bool publish(qint64 creatorId, const SessionIdentity &session, std::optional<qint64> followerCount,
        bool isFollowing);

private:
    std::function<SessionIdentity()> m_currentSession;
    std::shared_ptr<EntityChangeBus> m_bus;
};

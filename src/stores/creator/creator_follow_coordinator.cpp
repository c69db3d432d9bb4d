/*
 * Checks follow results against the session and gives the accepted ones rising revisions. An
 * accepted event is stored as the state first and then sent on the bus.
 */
#include "stores/creator/creator_follow_coordinator.h"

#include "providers/changes/entity_change_bus.h"
#include "stores/creator/creator_follow_change.h"

CreatorFollowCoordinator::CreatorFollowCoordinator(
    SessionIdentity session, std::function<SessionIdentity()> currentSession, std::shared_ptr<EntityChangeBus> bus)
    : StateHolder(CreatorFollowCoordinatorState { std::move(session), 0, std::nullopt })
    , m_currentSession(std::move(currentSession))
    , m_bus(std::move(bus))
{
}

bool CreatorFollowCoordinator::publish(
    qint64 creatorId, const SessionIdentity &session, std::optional<qint64> followerCount, bool isFollowing)
{
    // Without a callback the coordinator's own session counts as the live one.
    const SessionIdentity current = m_currentSession ? m_currentSession() : state().session;
    if (creatorId <= 0)
        return false;
    // The account changed while the caller's request ran.
    if (current != session || state().session != session)
        return false;
    CreatorFollowEvent event;
    event.creatorId = creatorId;
    event.isFollowing = isFollowing;
    event.followerCount = followerCount;
    event.session = session;
    event.revision = state().revision + 1;
    // The state is set before the bus is told, so a receiver that looks at the coordinator finds
    // this event's revision there, for instance 4 after a state of 3.
    setState(CreatorFollowCoordinatorState { session, event.revision, event });
    if (m_bus)
        m_bus->publish(CreatorFollowChange::of(event));
    return true;
}

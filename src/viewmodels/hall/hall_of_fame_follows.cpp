// The follow side of HallOfFameViewModel: optimistic writes, follow events and the end of the session.
#include "viewmodels/hall/hall_of_fame_view_model.h"

#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_repository.h"
#include "stores/creator/creator_follow_coordinator.h"

#include <QPointer>

// Searches the shown list before the cached rankings and returns a copy, so the result stays valid
// when the state is replaced afterwards.
std::optional<CreatorSummary> HallOfFameViewModel::findCreator(qint64 creatorId) const
{
    if (const HallOfFameState *current = shown()) {
        for (const CreatorSummary &creator : current->items) {
            if (creator.id == creatorId)
                return creator;
        }
    }
    for (const HallOfFameState &entry : m_cache) {
        for (const CreatorSummary &creator : entry.items) {
            if (creator.id == creatorId)
                return creator;
        }
    }
    return std::nullopt;
}

// Carries only the follower count and the relation into the lists; the other fields of each item
// stay as that list fetched them. Every cached ranking is updated, since the same creator can
// stand in several.
void HallOfFameViewModel::replaceCreator(const CreatorSummary &replacement)
{
    const HallOfFameState *current = shown();
    if (!current || m_closed)
        return;
    auto mapped = [&replacement](const HallOfFameState &entry) {
        QList<CreatorSummary> items = entry.items;
        for (CreatorSummary &item : items) {
            if (item.id == replacement.id)
                item = item.copyWith(
                    { .followerCount = replacement.followerCount, .isFollowing = replacement.isFollowing });
        }
        return entry.copyWith({ .items = items });
    };
    for (HallOfFameState &entry : m_cache)
        entry = mapped(entry);
    const HallOfFameState *entry = cached(current->key());
    // Without a cache entry (the cache was just emptied) the shown list still shows the change.
    setState(AsyncValue<HallOfFameState>::data(entry ? *entry : mapped(*current)));
}

// Shows the new relation at once, then sends it and either confirms or rolls back. False means not
// shown, the user's own entry, a failed write, or a hall that ended meanwhile.
QCoro::Task<bool> HallOfFameViewModel::toggleFollowing(qint64 creatorId)
{
    const QPointer<HallOfFameViewModel> alive(this);
    const HallOfFameState *current = shown();
    if (!current || m_closed || m_sessionEnded)
        co_return false;
    // A copy, because it must survive the state replaced below and serves as the value to roll
    // back to.
    std::optional<CreatorSummary> before;
    for (const CreatorSummary &creator : current->items) {
        if (creator.id == creatorId) {
            before = creator;
            break;
        }
    }
    if (!before || before->isSelf)
        co_return false;
    // A second tap while the write runs sends nothing and still reports true.
    if (m_pendingFollows.contains(creatorId))
        co_return true;

    m_pendingFollows.insert(creatorId);
    const bool target = !before->isFollowing;
    const qint64 count = changedFollowerCount(*before, target);
    m_followOverrides.insert(creatorId, FollowOverride { count, target });
    const CreatorSummary optimistic = before->copyWith({ .followerCount = count, .isFollowing = target });
    replaceCreator(optimistic);

    // The local pointer keeps the repository alive through the wait even if this object is
    // destroyed.
    const std::shared_ptr<CreatorRepository> repository = m_dependencies.repository;
    std::optional<CreatorFollowMutationResult> result;
    try {
        QCoro::Task<CreatorFollowMutationResult> writing = repository->setFollowing(*before, target);
        result = co_await std::move(writing);
    } catch (...) {
        // Rolled back below.
    }
    // Has to come before any member is touched, since the object may have gone during the wait.
    if (!alive)
        co_return false;
    // After the end of the session or the hall there is neither a rollback nor an event: the lists
    // are no longer this write's to change.
    if (m_closed || m_sessionEnded) {
        m_pendingFollows.remove(creatorId);
        co_return false;
    }
    m_followOverrides.remove(creatorId);
    // No result means that the write threw; the count and relation from before the tap return.
    if (!result) {
        replaceCreator(*before);
        m_pendingFollows.remove(creatorId);
        co_return false;
    }
    // Read again, because an event may have changed the creator during the wait; the optimistic
    // copy stands in if it is in no list any more.
    const CreatorSummary now = findCreator(creatorId).value_or(optimistic);
    // If the service reports no change, the optimistic step is taken back: with 10 before and 11
    // shown, changed gives 11 and unchanged gives 10. The relation comes from the answer in both
    // cases.
    const qint64 finalCount = result->changed ? now.followerCount : before->followerCount;
    const CreatorSummary final
        = now.copyWith({ .followerCount = finalCount, .isFollowing = result->isFollowing });
    replaceCreator(final);
    // The accessor may be unset or return null; the write then still counts as done, only without
    // an event.
    if (const std::shared_ptr<CreatorFollowCoordinator> coordinator
        = m_dependencies.followCoordinator ? m_dependencies.followCoordinator() : nullptr)
        coordinator->publish(creatorId, m_session, finalCount, result->isFollowing);
    m_pendingFollows.remove(creatorId);
    co_return true;
}

void HallOfFameViewModel::followEventArrived(const CreatorFollowEvent &event)
{
    if (event.session != m_session)
        return;
    // Kept even when no list holds the creator yet. The count in the event wins; without one it is
    // derived from the creator as known here.
    m_followEvents.insert(event.creatorId, event);
    const std::optional<CreatorSummary> creator = findCreator(event.creatorId);
    if (!creator)
        return;
    const qint64 count = event.followerCount.value_or(changedFollowerCount(*creator, event.isFollowing));
    replaceCreator(creator->copyWith({ .followerCount = count, .isFollowing = event.isFollowing }));
}

// Ends this hall for good when the identity differs. The ended flag makes a follow write that is
// still waiting return without publishing, and the collections are emptied so that nothing of the
// old account remains.
void HallOfFameViewModel::sessionChanged(const SessionIdentity &identity)
{
    if (identity == m_session)
        return;
    m_sessionEnded = true;
    ++m_generation;
    clearQueries();
    m_pendingFollows.clear();
    m_followOverrides.clear();
    m_followEvents.clear();
    if (const HallOfFameState *current = shown()) {
        // The screen keeps its selection but gets an empty, not yet loaded list; its revision is
        // set to the raised filter revision so that both agree.
        ++m_filterRevision;
        HallOfFameState empty = HallOfFameState::emptyFor(current->selection);
        empty.queryRevision = m_filterRevision;
        setState(AsyncValue<HallOfFameState>::data(empty));
    }
}

// Clears nothing; the closed flag stops later replacements and toggles, also for a write that
// resumes afterwards.
void HallOfFameViewModel::dispose()
{
    m_closed = true;
    ++m_generation;
}

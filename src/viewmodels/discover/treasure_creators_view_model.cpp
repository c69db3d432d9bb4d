/*
 * Loads the featured and newest creators side by side and keeps the shown follow states current
 * while loads, taps and follow events overlap. A build number ties the work together: reload() and
 * dispose() raise it, and a fetch or a follow begun under an older number no longer counts. Follow
 * events are stored as well as shown, because a list requested before a follow may answer after
 * it; fetch() replays the stored ones on what it loaded. State changes outside a load go through
 * setValue(), which leaves a running load or a shown error in place.
 */
#include "viewmodels/discover/treasure_creators_view_model.h"

#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_repository.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_event.h"

#include <QPointer>

#include <memory>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace {

// The outcome of a finished task as data: after treasureSettle() either value or error is set.
template<class T> struct TreasureSettled {
    std::optional<T> value;
    std::exception_ptr error;
};

// Turns a throw into a stored error, so that awaiting the first of two tasks cannot leave fetch()
// before the second has finished.
template<class T> QCoro::Task<TreasureSettled<T>> treasureSettle(QCoro::Task<T> task)
{
    TreasureSettled<T> settled;
    try {
        settled.value.emplace(co_await std::move(task));
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// Every copy of the creator with that id, the star and each list item, becomes `updated`.
TreasureCreatorsState treasureReplaceCreator(TreasureCreatorsState state, const CreatorSummary &updated)
{
    if (state.weeklyStar && state.weeklyStar->id == updated.id)
        state.weeklyStar = updated;
    for (CreatorSummary &creator : state.creators) {
        if (creator.id == updated.id)
            creator = updated;
    }
    return state;
}

// The result points into the given state, or is null when the id is not there; it must not outlive
// that state or a change to it.
const CreatorSummary *treasureFind(const TreasureCreatorsState &state, qint64 creatorId)
{
    if (state.weeklyStar && state.weeklyStar->id == creatorId)
        return &*state.weeklyStar;
    for (const CreatorSummary &creator : state.creators) {
        if (creator.id == creatorId)
            return &creator;
    }
    return nullptr;
}

} // namespace

// The base is initialised first and copies currentSession, so the later move into m_currentSession
// takes nothing away from it.
TreasureCreatorsViewModel::TreasureCreatorsViewModel(std::shared_ptr<CreatorRepository> repository,
    SessionIdentity session, SessionSource currentSession, CoordinatorSource coordinator)
    // A failed follow may be tapped again at once.
    : ScreenStateHolder(ScreenActionSetup { currentSession, std::chrono::milliseconds(0), {} })
    , m_repository(std::move(repository))
    , m_session(std::move(session))
    , m_currentSession(std::move(currentSession))
    , m_coordinator(std::move(coordinator))
{
    // A follow answer that comes after a reload or the holder's end changes nothing.
    setActionScope(ScreenAction::scopeOf<quint64>([this] { return m_build; }));
}

QCoro::Task<void> TreasureCreatorsViewModel::reload()
{
    // Raised before anything else, so a load or follow still running under the old number is
    // outdated from here on.
    const quint64 build = ++m_build;
    m_events.clear();
    m_eventOrder.clear();
    const std::shared_ptr<CreatorFollowCoordinator> coordinator = m_coordinator ? m_coordinator() : nullptr;
    // Read before the requests go out. With a revision of 7 here, an event of revision 8 may be
    // missing from the answers and is replayed, while one of revision 7 counts as already
    // contained in them.
    const qint64 baseline = coordinator ? coordinator->state().revision : 0;
    // A QCoro task runs at once up to its first suspension, so both requests start here, after the
    // number and the event store were reset.
    QCoro::Task<TreasureCreatorsState> fetching = fetch(build, baseline);
    QCoro::Task<bool> loading = load(std::move(fetching), Previous::Keep);
    co_await std::move(loading);
}

QCoro::Task<TreasureCreatorsState> TreasureCreatorsViewModel::fetch(quint64 build, qint64 baseline)
{
    // The holder can be destroyed while the requests run; self tells so before any member is
    // touched again.
    const QPointer<TreasureCreatorsViewModel> self(this);
    const std::shared_ptr<CreatorRepository> repository = m_repository;
    CreatorListQuery featured;
    featured.featured = true;
    CreatorListQuery newest;
    newest.sort = QStringLiteral("new_creator");
    // Both requests run at once; both settle before either outcome counts.
    QCoro::Task<TreasureSettled<CursorPage<CreatorSummary>>> featuredRun
        = treasureSettle(repository->fetchCreators(featured));
    QCoro::Task<TreasureSettled<CursorPage<CreatorSummary>>> newestRun
        = treasureSettle(repository->fetchCreators(newest));
    const TreasureSettled<CursorPage<CreatorSummary>> featuredPage = co_await std::move(featuredRun);
    const TreasureSettled<CursorPage<CreatorSummary>> newestPage = co_await std::move(newestRun);
    // When both requests failed, the featured list's error is the one reported. Either failure
    // fails the whole load, so half a screen is not shown.
    if (featuredPage.error)
        std::rethrow_exception(featuredPage.error);
    if (newestPage.error)
        std::rethrow_exception(newestPage.error);

    TreasureCreatorsState loaded;
    if (!featuredPage.value->items.isEmpty())
        loaded.weeklyStar = featuredPage.value->items.front();
    // The star is taken out of the list below it: with star 5 and newest 5, 8, 3 the list becomes
    // 8, 3. With no featured creator nothing is left out.
    for (const CreatorSummary &creator : newestPage.value->items) {
        if (!loaded.weeklyStar || creator.id != loaded.weeklyStar->id)
            loaded.creators.append(creator);
    }
    // An outdated build's outcome is dropped by load(); only the current one replays its events.
    if (!self || self->m_build != build)
        co_return loaded;
    for (const qint64 creatorId : self->m_eventOrder) {
        const CreatorFollowEvent &event = self->m_events[creatorId];
        if (event.revision > baseline)
            loaded = stateWithFollowEvent(loaded, event);
    }
    co_return loaded;
}

void TreasureCreatorsViewModel::followEventArrived(const CreatorFollowEvent &event)
{
    if (event.session != m_session)
        return;
    // A creator keeps its first place in the order while its event is replaced: events for 4, 9
    // and 4 again give the order 4, 9 with the later event for 4.
    if (!m_events.contains(event.creatorId))
        m_eventOrder.append(event.creatorId);
    m_events.insert(event.creatorId, event);
    // Before the first value there is nothing to change, and the stored event waits for fetch().
    // During a reload it is both shown now and replayed on the new lists later.
    if (state().hasValue())
        setValue(stateWithFollowEvent(*state().maybeValue(), event));
}

QCoro::Task<void> TreasureCreatorsViewModel::toggleFollowing(qint64 creatorId)
{
    const CreatorSummary *shown = findCreator(creatorId);
    if (!shown)
        co_return;
    // Shared with the failure callback, which stores the error here so it can be rethrown to the
    // caller once the action has ended.
    auto failure = std::make_shared<std::exception_ptr>();
    auto running = runKeyedAction(
        followKey(creatorId),
        [this, creator = *shown](ScreenAction &action) -> QCoro::Task<void> {
            const std::shared_ptr<CreatorRepository> repository = m_repository;
            // The request asks for the opposite of what was shown at the tap; the creator was
            // copied into the closure, so a state replaced meanwhile does not alter it.
            const CreatorFollowMutationResult answer
                = co_await action.wait(repository->setFollowing(creator, !creator.isFollowing));
            qint64 count = creator.followerCount;
            // The count moves only when the server reports a change: 41 becomes 42 on a follow and
            // stays 41 when nothing changed. The clamp keeps an unfollow at 0 from giving -1.
            if (answer.changed) {
                count = std::clamp<qint64>(
                    answer.isFollowing ? count + 1 : count - 1, 0, CreatorFollowEvent::kMaxFollowerCount);
            }
            if (state().hasValue()) {
                setValue(treasureReplaceCreator(*state().maybeValue(),
                    creator.copyWith({ .followerCount = count, .isFollowing = answer.isFollowing })));
            }
            // Published after the own state is set, with the same count; without a coordinator the
            // follow still stands on this screen.
            if (const std::shared_ptr<CreatorFollowCoordinator> coordinator = m_coordinator ? m_coordinator() : nullptr)
                coordinator->publish(creator.id, m_session, count, answer.isFollowing);
        },
        [failure](const ScreenActionFailure &failed) { *failure = failed.error; });
    (void)co_await std::move(running);
    if (*failure)
        std::rethrow_exception(*failure);
}

// Points into the held state, so copy the creator before anything can replace that state, as
// toggleFollowing() does.
const CreatorSummary *TreasureCreatorsViewModel::findCreator(qint64 creatorId) const
{
    const std::optional<TreasureCreatorsState> &value = state().maybeValue();
    return value ? treasureFind(*value, creatorId) : nullptr;
}

void TreasureCreatorsViewModel::setValue(const TreasureCreatorsState &next)
{
    // The load in flight (or the failure shown) stays; only the value moves.
    const AsyncValue<TreasureCreatorsState> &current = state();
    const AsyncValue<TreasureCreatorsState> data = AsyncValue<TreasureCreatorsState>::data(next);
    if (current.isLoading())
        setState(AsyncValue<TreasureCreatorsState>::loading(data));
    else if (current.hasError())
        setState(AsyncValue<TreasureCreatorsState>::error(current.error(), current.errorMessage()).copyWithPrevious(data));
    else
        setState(data);
}

// A creator that is not shown leaves the state as it was. Otherwise the event works out the count
// from the follow state and count shown before it, so both are read before the creator is
// replaced.
TreasureCreatorsState TreasureCreatorsViewModel::stateWithFollowEvent(
    const TreasureCreatorsState &state, const CreatorFollowEvent &event)
{
    const CreatorSummary *creator = treasureFind(state, event.creatorId);
    if (!creator)
        return state;
    const qint64 count = event.followerCountFor(creator->isFollowing, creator->followerCount);
    return treasureReplaceCreator(state, creator->copyWith({ .followerCount = count, .isFollowing = event.isFollowing }));
}

QString TreasureCreatorsViewModel::followerCountText(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    // Exact multiples drop the decimal: 250000 gives "25w". Others are rounded to one place, so
    // 10400 gives "1.0w" and 99999 gives "10.0w".
    if (count % 10000 == 0)
        return QString::number(count / 10000) + QLatin1Char('w');
    return QString::number(double(count) / 10000.0, 'f', 1) + QLatin1Char('w');
}

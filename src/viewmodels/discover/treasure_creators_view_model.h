#pragma once

#include "platform/session/session_identity.h"
#include "providers/async_state_holder.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/discover/treasure_creators_state.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CreatorFollowCoordinator;
class CreatorRepository;
struct CreatorFollowEvent;

// The new creators screen: the featured and the new-creator lists of the creator repository, read together, and
// following from them. The shown follow state stays in step with follows made anywhere: events of this session
// are applied as they arrive, and those that came while the lists loaded are replayed on the loaded value. One
// holder per session identity and repository; reload() starts a new load (the old answers are dropped) and keeps
// showing the last value meanwhile. A follow runs as a keyed action of its creator.
class TreasureCreatorsViewModel final
    : public ScreenStateHolder<AsyncValue<TreasureCreatorsState>, AsyncStateHolder<TreasureCreatorsState>> {
    Q_OBJECT

public:
    using SessionSource = std::function<SessionIdentity()>;
    using CoordinatorSource = std::function<std::shared_ptr<CreatorFollowCoordinator>()>;

    // currentSession answers the live identity; coordinator the app-wide follow coordinator, or null.
    TreasureCreatorsViewModel(std::shared_ptr<CreatorRepository> repository, SessionIdentity session,
        SessionSource currentSession, CoordinatorSource coordinator);

    // Loads both lists afresh; never throws (a failure becomes the error state).
    [[nodiscard]] QCoro::Task<void> reload();
    // Follows the creator when shown as not followed, else unfollows it. A second call for the same creator while
    // one runs does nothing. A failed request leaves the creator as shown and passes the failure on.
    [[nodiscard]] QCoro::Task<void> toggleFollowing(qint64 creatorId);
    // A state of the follow coordinator carried this event; events of another session are ignored.
    void followEventArrived(const CreatorFollowEvent &event);
    // Ends this holder: answers still on their way are dropped.
    void dispose() { ++m_build; }

    [[nodiscard]] bool isFollowInFlight(qint64 creatorId) const { return keyedActionRunning(followKey(creatorId)); }
    [[nodiscard]] const SessionIdentity &session() const { return m_session; }

    // The state with the event's follow state and follower count on the creator it names.
    [[nodiscard]] static TreasureCreatorsState stateWithFollowEvent(
        const TreasureCreatorsState &state, const CreatorFollowEvent &event);
    // "9999", "1w", "1.2w", "1.0w".
    [[nodiscard]] static QString followerCountText(qint64 count);

protected:
    // A failed follow is handed back to its caller, which decides what to show.
    void showActionError(const QString &) override {}

private:
    [[nodiscard]] static QString followKey(qint64 creatorId) { return QStringLiteral("follow:%1").arg(creatorId); }
    [[nodiscard]] QCoro::Task<TreasureCreatorsState> fetch(quint64 build, qint64 baseline);
    [[nodiscard]] const CreatorSummary *findCreator(qint64 creatorId) const;
    void setValue(const TreasureCreatorsState &next);

    std::shared_ptr<CreatorRepository> m_repository;
    SessionIdentity m_session;
    SessionSource m_currentSession;
    CoordinatorSource m_coordinator;
    quint64 m_build = 0;
    // The follow events of the running build, one per creator (the newest), in the order first stored.
    QHash<qint64, CreatorFollowEvent> m_events;
    QList<qint64> m_eventOrder;
};

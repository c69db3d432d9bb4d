#pragma once

#include "async/shared_task.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_identity.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"
#include "stores/creator/creator_follow_event.h"
#include "viewmodels/hall/hall_follow_overlay.h"
#include "viewmodels/hall/hall_of_fame_state.h"

#include <QHash>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class CreatorFollowCoordinator;
class CreatorRepository;
class PagedStore;

// The ranked creators of the hall of fame, one query (sort, category, follower range) at a time. Remembers the
// last state of every query shown under the current filter, so that returning to a category shows it at once.
// Follows are optimistic and rolled back on failure, one keyed action of the screen base per creator, abandoned
// when the session ends or the view model is disposed; follow changes made elsewhere arrive through the follow
// coordinator. Answers of an older session, filter or request are dropped: the generation moves with every
// filter change, session end and disposal, the per-query request id with every newer load of that query. Every
// load of a query opens a PagedStore of its own, which pages on once that load is the one shown.
class HallOfFameViewModel final : public ScreenStateHolder<AsyncValue<HallOfFameState>> {
    Q_OBJECT

public:
    struct Dependencies final {
        std::shared_ptr<CreatorRepository> repository;
        // The coordinator of this moment, or null once nobody serves.
        std::function<std::shared_ptr<CreatorFollowCoordinator>()> followCoordinator;
    };

    HallOfFameViewModel(std::optional<QString> initialCategory, SessionIdentity session, Dependencies dependencies);

    // The first state: the comprehensive ranking of the initial category. A failure becomes the error state.
    [[nodiscard]] QCoro::Task<void> start();
    // Instead of start() for a key whose session is no longer the live one: no request, the session error.
    void refuseEndedSession();

    [[nodiscard]] QCoro::Task<void> selectCategory(std::optional<QString> category);
    [[nodiscard]] QCoro::Task<void> applySelection(HomeCreatorFilterSelection selection);
    [[nodiscard]] QCoro::Task<void> refresh();
    [[nodiscard]] QCoro::Task<void> loadMore();
    // True when the write succeeded or one for this creator is already running.
    [[nodiscard]] QCoro::Task<bool> toggleFollowing(qint64 creatorId);
    // The state of a category under the shown filter, when there is one.
    [[nodiscard]] std::optional<HallOfFameState> pageFor(const std::optional<QString> &category) const;

    // A new identity ends this view model's session for good: the shown list empties, every answer is dropped.
    void sessionChanged(const SessionIdentity &identity);
    // A follow event from the change bus; events of another identity are ignored.
    void followEventArrived(const CreatorFollowEvent &event);
    // Ends this build.
    void dispose();

    [[nodiscard]] const SessionIdentity &session() const { return m_session; }

    // Trimmed; none, the empty text and "recommend" mean every category.
    [[nodiscard]] static std::optional<QString> normalizeCategory(const std::optional<QString> &category);
    [[nodiscard]] static HomeCreatorFilterSelection categorySelection(
        const HomeCreatorFilterSelection &selection, const std::optional<QString> &category);
    // Moved by one unless it already shows `isFollowing`; kept within 0 and 2^31.
    [[nodiscard]] static qint64 changedFollowerCount(const CreatorSummary &creator, bool isFollowing)
    {
        return HallFollowOverlay::changedFollowerCount(creator, isFollowing);
    }

protected:
    // A failed follow rolls back without a notice.
    void showActionError(const QString &) override {}

private:
    struct RunningLoad final {
        qint64 requestId = 0;
        SharedTask<void> task;
    };

    [[nodiscard]] QCoro::Task<CursorPage<CreatorSummary>> fetch(
        HomeCreatorFilterSelection selection, QString cursor = {});
    [[nodiscard]] std::shared_ptr<PagedStore> openPages(const HomeCreatorFilterSelection &selection);
    [[nodiscard]] HallOfFameState loadedState(const HomeCreatorFilterSelection &selection, const PagedStore &pages) const;
    [[nodiscard]] QCoro::Task<void> load(HomeCreatorFilterSelection selection, std::optional<HallOfFameState> previous);
    [[nodiscard]] QCoro::Task<void> runLoad(HomeCreatorFilterSelection selection, qint64 requestId, qint64 generation,
        HallOfFameState refreshing);
    [[nodiscard]] bool valid(const HallOfFameQueryKey &key, qint64 requestId, qint64 generation) const;
    void write(const HallOfFameState &state, bool activate = false);
    [[nodiscard]] std::optional<CreatorSummary> findCreator(qint64 creatorId) const;
    void replaceCreator(const CreatorSummary &creator);
    [[nodiscard]] const HallOfFameState *shown() const;
    [[nodiscard]] const HallOfFameState *cached(const HallOfFameQueryKey &key) const;
    void putCache(const HallOfFameState &state);
    void clearQueries();

    std::optional<QString> m_initialCategory;
    SessionIdentity m_session;
    Dependencies m_dependencies;
    // Insertion order matters where a creator is looked up across queries.
    std::vector<HallOfFameState> m_cache;
    QHash<HallOfFameQueryKey, qint64> m_requestIds;
    QHash<HallOfFameQueryKey, RunningLoad> m_runningLoads;
    // The pages behind each cached query's state.
    QHash<HallOfFameQueryKey, std::shared_ptr<PagedStore>> m_pages;
    HallFollowOverlay m_follows;
    qint64 m_requestCounter = 0;
    qint64 m_generation = 0;
    qint64 m_filterRevision = 0;
    bool m_closed = false;
    bool m_sessionEnded = false;
};

#pragma once

#include "api/home/home_view_state.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/home/home_session_key.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CreatorFollowCoordinator;
class HomeContentCacheStore;
class HomeRefreshStatusController;
class HomeRepository;
class PostInteractionCoordinator;
struct CreatorFollowEvent;
template<typename T> class SharedTask;

// The state holder of the home tab, one per home session key. The first content comes from the account's home
// cache when it is fresh (no request), else from GET "/home"; refreshes keep what is shown when they fail; every
// category seen is remembered until the next build; creator follows are shown at once and rolled back when the
// write fails, and travel both ways through the creator follow coordinator. Once the key is no longer the live
// one (or the view model was disposed) every operation does nothing and late answers are dropped. No operation
// throws: failures end in the state and the refresh status. A follow is a keyed action of the screen base, one
// at a time per creator; its answer still reaches the follow coordinator after the view model was disposed, as
// long as the session is the same.
class HomeViewModel final : public ScreenStateHolder<AsyncValue<HomeViewState>> {
    Q_OBJECT

public:
    // Sources of what the view model reads of the app at the moment it asks. Any may answer null or none.
    struct Dependencies {
        std::shared_ptr<HomeRepository> repository;
        std::function<std::shared_ptr<HomeContentCacheStore>()> cache;
        std::function<HomeSessionKey()> currentKey;
        std::function<bool()> terminationBarrierRaised;
        std::function<bool()> authenticated;
        std::function<std::optional<qint64>()> viewerCreatorId;
        std::function<std::shared_ptr<CreatorFollowCoordinator>()> followCoordinator;
        std::function<std::shared_ptr<PostInteractionCoordinator>()> interactions;
        std::function<std::shared_ptr<HomeRefreshStatusController>()> refreshStatus;
    };

    HomeViewModel(HomeSessionKey key, Dependencies dependencies);
    ~HomeViewModel() override;

    [[nodiscard]] const HomeSessionKey &key() const { return m_key; }

    // The initial state; the provider starts it once. Logs its duration on "nuvo.startup".
    [[nodiscard]] QCoro::Task<void> build();
    // Reloads the selected category; does nothing while the status shows a refresh. A background refresh shows
    // no progress and no failure notice.
    [[nodiscard]] QCoro::Task<void> refresh(bool background = false);
    [[nodiscard]] QCoro::Task<void> selectCategory(int index);
    void selectBanner(int index);
    // Follow toggles: false when the write failed and the change was rolled back (the page says so), true when
    // it went through, was not needed or was dropped with an ended session.
    [[nodiscard]] QCoro::Task<bool> toggleCreatorFollow(qint64 creatorId);
    [[nodiscard]] QCoro::Task<bool> togglePostFollow(qint64 postId);

    // A new state of the creator follow coordinator; events of another account are ignored.
    void creatorFollowChanged(const CreatorFollowEvent &event);
    // Ends this view model: every later answer is dropped.
    void dispose();

protected:
    // Home's actions show no error of their own: a follow rolls back and answers false, a refresh ends in the
    // refresh status.
    void showActionError(const QString &) override {}

private:
    [[nodiscard]] bool isSessionCurrent() const;
    [[nodiscard]] std::optional<QString> cacheAccount() const;
    void writeCache(const HomeContent &content);
    [[nodiscard]] qint64 followRevision() const;
    [[nodiscard]] HomeRefreshStatusController *status() const;
    [[nodiscard]] QCoro::Task<HomeContent> loadCategory(QString key);
    [[nodiscard]] QCoro::Task<HomeContent> loadRecommendWithRetry();
    [[nodiscard]] HomeContent withOverridesSince(HomeContent content, qint64 revision) const;
    void applyCreatorFollow(qint64 creatorId, bool following, std::optional<qint64> count);
    void setValue(HomeViewState value);
    [[nodiscard]] QCoro::Task<bool> setCreatorFollow(qint64 creatorId, bool following);
    [[nodiscard]] quint64 newLoad();

    HomeSessionKey m_key;
    Dependencies m_deps;
    // Latest event per creator, in order of first receipt.
    QList<qint64> m_followEventOrder;
    QHash<qint64, CreatorFollowEvent> m_followEvents;
    // The load that may set the state; 0 once disposed.
    quint64 m_currentLoad = 0;
    quint64 m_lastLoad = 0;
    bool m_refreshStarted = false;
    QHash<QString, HomeContent> m_categoryContent;
    QHash<QString, std::shared_ptr<SharedTask<HomeContent>>> m_categoryLoads;
    quint64 m_selectionGeneration = 0;
};

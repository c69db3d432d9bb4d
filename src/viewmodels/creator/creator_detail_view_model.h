#pragma once

#include "async/completer.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_identity.h"
#include "providers/async_state_holder.h"
#include "stores/creator/creator_follow_event.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/creator/creator_detail_view_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CommunityRepository;
class CreatorFollowCoordinator;
class CreatorRepository;
class PagedStore;
class PostInteractionCoordinator;

// The state behind one creator's page: the creator's detail, the first and further pages of the creator's posts
// and of the posts of the creator's community (each list a PagedStore of the build that opened it), an optimistic
// follow rolled back on failure, and joining the creator's entry community. One holder per creator id lives as long as
// the provider container; every build (a new session identity, a new repository, an invalidated detail) loads it again.
// Results are written only while the build that started them is the current one and the session identity is unchanged.
// The follow is the screen's one action; a refresh and the next page of each list are keyed actions, each one at a
// time.
class CreatorDetailViewModel final
    : public ScreenStateHolder<AsyncValue<CreatorDetailViewState>, AsyncStateHolder<CreatorDetailViewState>> {
    Q_OBJECT

public:
    // What one build works with, all taken when the build starts.
    struct Build {
        SessionIdentity session;
        // Throws the cancelled ApiException "登录会话已结束" once the session this build belongs to is over.
        std::function<void()> check;
        std::shared_ptr<CreatorRepository> repository;
        std::shared_ptr<CommunityRepository> communityRepository;
        // The creator's detail, read through the shared session-guarded detail provider.
        std::function<QCoro::Task<CreatorDetail>()> detail;
    };

    // What the holder asks of the container at any time.
    struct Services {
        std::function<SessionIdentity()> currentSession;
        std::function<std::shared_ptr<PostInteractionCoordinator>()> interactions;
        std::function<std::shared_ptr<CreatorFollowCoordinator>()> follows;
        // Reads the detail afresh and builds this holder again (synchronously).
        std::function<void()> reload;
        // After joining the entry community: tells the lists of the user's communities (a change on the bus).
        std::function<void(const EntryCommunity &community)> joined;
    };

    CreatorDetailViewModel(qint64 creatorId, Services services, QObject *parent = nullptr);

    // Starts a build; the state shows loading (with the last value while the identity stays the same).
    void build(Build build);
    // Applies a follow event from the change bus: only this creator's, of this build's identity.
    void followEventArrived(const CreatorFollowEvent &event);

    // Reads everything again; completes after the new build. A failure is rethrown after the previous value
    // came back (when there was one and the identity is unchanged).
    [[nodiscard]] QCoro::Task<void> refresh();
    // Never throw: a failure only sets the list's error flag.
    [[nodiscard]] QCoro::Task<void> loadMorePosts();
    [[nodiscard]] QCoro::Task<void> loadMoreCommunityPosts();
    // Nothing while a follow runs. A failed request is rethrown after the rollback; an answer that comes after
    // the account changed touches nothing and reaches nobody.
    [[nodiscard]] QCoro::Task<void> toggleFollow();
    // Failures pass to the caller unchanged; nothing in the state changes then.
    [[nodiscard]] QCoro::Task<EntryCommunity> enterCommunity();

    [[nodiscard]] qint64 creatorId() const { return m_creatorId; }
    [[nodiscard]] const SessionIdentity &session() const { return m_session; }
    [[nodiscard]] bool isRefreshing() const { return keyedActionRunning(kRefreshKey); }

    // The follower count moved by one toward the wanted state, kept within 0 and 2^31.
    [[nodiscard]] static qint64 changedFollowerCount(const CreatorSummary &summary, bool isFollowing);

protected:
    // Every action hands its failure to its caller (a follow, a refresh) or keeps it in its list's flag.
    void showActionError(const QString &) override { }

private:
    enum class List { posts, community };

    static inline const QString kRefreshKey = QStringLiteral("refresh");

    [[nodiscard]] QCoro::Task<CreatorDetailViewState> runBuild(quint64 generation, Build build);
    [[nodiscard]] QCoro::Task<void> settleBuild(
        QCoro::Task<CreatorDetailViewState> task, Previous previous, Completer<void> done);
    [[nodiscard]] QCoro::Task<void> awaitCurrentBuild();
    [[nodiscard]] QCoro::Task<void> loadMore(List list);
    [[nodiscard]] CreatorDetailViewState withFollowEvent(
        CreatorDetailViewState value, const CreatorFollowEvent &event) const;
    // Replaces the value and keeps whether the state is loading or failed.
    void replaceValue(CreatorDetailViewState value);

    qint64 m_creatorId;
    Services m_services;
    SessionIdentity m_session;
    bool m_hasBuilt = false;
    std::shared_ptr<CreatorRepository> m_repository;
    std::shared_ptr<CommunityRepository> m_communityRepository;
    std::optional<CreatorFollowEvent> m_pendingFollowEvent;
    quint64 m_loadGeneration = 0;
    // The lists of the build whose value is shown; a later build brings its own.
    std::shared_ptr<PagedStore> m_postPages;
    std::shared_ptr<PagedStore> m_communityPages;
    Completer<void> m_buildDone;
};

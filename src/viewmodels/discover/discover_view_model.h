#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/discover/discover_late_posts.h"
#include "viewmodels/discover/discover_session_key.h"
#include "viewmodels/discover/discover_view_state.h"

#include <QHash>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class CommunityRepository;
class FeedRepository;
class PagedStore;
class PostInteractionCoordinator;
struct CreatorFollowEvent;

// The discover tab of the shell: the square feed, the following feed and my communities, each loaded on first
// view, refreshed on demand and paged by cursor (each load of a tab's first page opens a PagedStore that pages
// that tab on once the load is the one shown). Only the newest load of a tab may write its result; a new
// holder is built for every session key, and the old one drops whatever still arrives. Nothing is thrown to the
// page: every failure becomes the tab's message. Joining or leaving a community is a keyed action of the screen
// base, one at a time per community, abandoned with the build.
class DiscoverViewModel final : public ScreenStateHolder<DiscoverViewState> {
    Q_OBJECT

public:
    using CoordinatorSource = std::function<std::shared_ptr<PostInteractionCoordinator>()>;
    // Tells the rest of the app that the user joined or left a community here.
    using MembershipPublisher = std::function<void(qint64 communityId, bool isMember)>;

    // coordinator answers the app-wide interaction coordinator of this moment, or null once nobody serves.
    DiscoverViewModel(std::shared_ptr<FeedRepository> feedRepository,
        std::shared_ptr<CommunityRepository> communityRepository, CoordinatorSource coordinator,
        DiscoverSessionKey sessionKey);

    // Reloads the selected tab; completes at once while a foreground refresh of it runs.
    [[nodiscard]] QCoro::Task<void> refresh(bool background = false);
    // The first load of the selected tab, unless it loaded, is loading or shows a message.
    [[nodiscard]] QCoro::Task<void> ensureInitialLoad();
    [[nodiscard]] QCoro::Task<void> selectTab(int index);
    [[nodiscard]] QCoro::Task<void> loadMore();
    [[nodiscard]] QCoro::Task<void> toggleCommunityMembership(qint64 communityId);
    void setMembershipPublisher(MembershipPublisher publish) { m_publishMembership = std::move(publish); }
    // A post freshly read or changed on its detail page (a change on the bus): its counts and flags win in every
    // tab, also over a feed page that was already in flight.
    void postInteractionsChanged(const FeedPost &post);
    // A follow event from the change bus; events of another account are ignored.
    void creatorFollowChanged(const CreatorFollowEvent &event);

    // Ends this build: every later answer is dropped.
    void dispose() { m_disposed = true; }

    [[nodiscard]] const DiscoverSessionKey &sessionKey() const { return m_sessionKey; }

protected:
    // Failed actions set their tab's message themselves.
    void showActionError(const QString &) override {}

private:
    struct PageData;

    [[nodiscard]] QCoro::Task<void> loadTab(int index, DiscoverSessionKey key, bool refresh, bool background);
    [[nodiscard]] QCoro::Task<void> loadCommunities(
        quint64 token, DiscoverSessionKey key, DiscoverTabState before, bool retry);
    [[nodiscard]] QCoro::Task<PageData> page(int index, std::optional<QString> cursor);
    // The pages of a tab; retryFirst sends the first page once more after a connection failure or time-out.
    [[nodiscard]] std::shared_ptr<PagedStore> openPages(int index, bool retryFirst);
    [[nodiscard]] quint64 newToken(int index);
    [[nodiscard]] bool isCurrent(int index, quint64 token, const DiscoverSessionKey &key) const;
    void setTab(int index, DiscoverTabState tabState);

    std::shared_ptr<FeedRepository> m_feedRepository;
    std::shared_ptr<CommunityRepository> m_communityRepository;
    CoordinatorSource m_coordinator;
    MembershipPublisher m_publishMembership;
    DiscoverSessionKey m_sessionKey;
    QHash<int, quint64> m_loadTokens;
    QHash<int, std::shared_ptr<PagedStore>> m_pages;
    quint64 m_lastToken = 0;
    QSet<int> m_staleTabs;
    bool m_disposed = false;
    DiscoverLatePosts m_latePosts;
};

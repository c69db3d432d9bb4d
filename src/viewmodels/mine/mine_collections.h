#pragma once

#include "api/community/community_summary.h"
#include "api/creator/creator_summary.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/feed/feed_post.h"
#include "models/common/cursor_page.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PagedCollection;
class ProviderContainer;
struct PagedPage;

// The collection pages of the mine tab, one kind per entry.
enum class MineCollectionKind { posts, bookmarks, communities, followedCreators, chatGroups, placeholder };

// One collection entry of the mine tab: its place under "/mine" and what its page shows (the page picks the icon).
struct MineCollectionEntry final {
    MineCollectionKind kind = MineCollectionKind::placeholder;
    QString path; // "/mine/posts"
    QString routeName; // "mine-posts"
    QString title;
    QString emptyTitle;

    // Every entry, in the order of the mine tab.
    [[nodiscard]] static const QList<MineCollectionEntry> &all();
    [[nodiscard]] static const MineCollectionEntry &of(MineCollectionKind kind);
};

// The user's own posts, one paged list per kind tab ("全部", "日常", "创作", "社区"). A tab's list is made the
// first time it is asked for and then keeps its rows while the page lives.
class MinePostsCollections final : public QObject {
    Q_OBJECT

public:
    static constexpr int kTabCount = 4;
    using Fetch = std::function<QCoro::Task<CursorPage<FeedPost>>(
        std::optional<QString> cursor, std::optional<QString> postType)>;

    explicit MinePostsCollections(Fetch fetch, QObject *parent = nullptr);
    ~MinePostsCollections() override;
    // The signed-in user's posts through the feed repository of container.
    [[nodiscard]] static Fetch fromContainer(ProviderContainer &container);

    [[nodiscard]] static QString tabLabel(int tab);
    // None for "全部".
    [[nodiscard]] static std::optional<QString> tabPostType(int tab);

    [[nodiscard]] std::shared_ptr<PagedCollection> collection(int tab);
    [[nodiscard]] bool built(int tab) const { return tab >= 0 && tab < kTabCount && m_tabs[size_t(tab)] != nullptr; }
    void setCurrentTab(int tab) { m_current = tab; }
    [[nodiscard]] int currentTab() const { return m_current; }
    // Reloads the current tab keeping its rows; nothing when that tab was never shown or already refreshes.
    [[nodiscard]] QCoro::Task<void> refresh();

private:
    Fetch m_fetch;
    std::array<std::shared_ptr<PagedCollection>, kTabCount> m_tabs;
    int m_current = 0;
};

struct MineFollowedCreatorsState final {
    // The creators whose unfollow runs.
    QSet<qint64> unfollowing;

    friend bool operator==(const MineFollowedCreatorsState &, const MineFollowedCreatorsState &) = default;
};

// The creators the user follows, with an unfollow per row. Every follow change published in the app (this list's
// own unfollows too) replaces the list by a new one loading from the first page.
class MineFollowedCreators final : public ScreenStateHolder<MineFollowedCreatorsState> {
    Q_OBJECT

public:
    struct Dependencies {
        std::function<QCoro::Task<CursorPage<CreatorSummary>>(std::optional<QString> cursor)> fetch;
        std::function<QCoro::Task<CreatorFollowMutationResult>(CreatorSummary creator)> unfollow;
        std::function<SessionIdentity()> sessionIdentity;
        // Publishes the change to every list of the app.
        std::function<void(qint64 creatorId, const SessionIdentity &identity, std::optional<qint64> followers,
            bool following)>
            publish;
    };

    static inline const QString kUnfollowFailed = QStringLiteral("取消关注失败，请稍后重试");

    explicit MineFollowedCreators(Dependencies dependencies, QObject *parent = nullptr);
    [[nodiscard]] static Dependencies fromContainer(ProviderContainer &container);
    ~MineFollowedCreators() override;

    [[nodiscard]] std::shared_ptr<PagedCollection> collection();
    // The app's follow revision moved: a new list.
    void setFollowRevision(qint64 revision);
    // Drops the row, then publishes the change; a failure is passed on and the row stays. One unfollow per
    // creator at a time; an answer that comes after the account changed changes nothing.
    [[nodiscard]] QCoro::Task<void> unfollow(CreatorSummary creator);

Q_SIGNALS:
    void collectionReplaced();

protected:
    // The page tells an unfollow's failure itself.
    void showActionError(const QString &) override { }

private:
    void setUnfollowing(qint64 creatorId, bool unfollowing);

    Dependencies m_dependencies;
    std::shared_ptr<PagedCollection> m_collection;
    std::optional<qint64> m_revision;
};

// What the communities page shows: the communities the user created and those joined, paged side by side.
struct MineCommunitiesState final {
    QList<CommunitySummary> created;
    QList<CommunitySummary> joined;
    std::optional<QString> createdCursor;
    std::optional<QString> joinedCursor;
    bool createdHasMore = false;
    bool joinedHasMore = false;
    bool loading = true;
    bool loadingMore = false;
    std::exception_ptr error;

    [[nodiscard]] bool hasMore() const { return createdHasMore || joinedHasMore; }
    // The joined communities that are not also created ones (those show once, under "我创建的").
    [[nodiscard]] QList<CommunitySummary> shownJoined() const;
};

// The two lists of the communities page: both scopes read at once; a reload drops the answers of any older
// load (more pages included), and loading more appends only communities not yet listed.
class MineCommunitiesViewModel final : public ScreenStateHolder<MineCommunitiesState> {
    Q_OBJECT

public:
    // scope is "created" or "joined".
    using Fetch = std::function<QCoro::Task<CursorPage<CommunitySummary>>(QString scope, std::optional<QString> cursor)>;

    static inline const QString kLoadMoreFailed = QStringLiteral("加载更多失败，请稍后重试");

    explicit MineCommunitiesViewModel(Fetch fetch, QObject *parent = nullptr);
    ~MineCommunitiesViewModel() override;
    // The signed-in user's communities through the community repository of container.
    [[nodiscard]] static Fetch fromContainer(ProviderContainer &container);

    [[nodiscard]] QCoro::Task<void> reload();
    [[nodiscard]] QCoro::Task<void> loadMore();
    // The list scrolled: less than 280 px left below the viewport loads more.
    void scrolled(int remaining);

    // The first community of each id, in order.
    [[nodiscard]] static QList<CommunitySummary> unique(const QList<CommunitySummary> &communities);

Q_SIGNALS:
    void loadMoreFailedNotice(const QString &message);

protected:
    // The page only loads; a failed page of more is told through loadMoreFailedNotice.
    void showActionError(const QString &) override { }

private:
    void update(const std::function<void(MineCommunitiesState &)> &change);

    Fetch m_fetch;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

#pragma once

#include "api/community/community_summary.h"
#include "api/feed/feed_post.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;
class QWidget;
class RouteNavigator;

// The reason a manager gave for hiding a post: its code and the trimmed note, none when blank.
struct CommunityHoldReason final {
    QString code;
    std::optional<QString> note;
};

// What the community page draws now.
struct CommunityDetailSnapshot final {
    enum class Body { loading, error, content };

    Body body = Body::loading;
    // The page's own copy of the community, once the first read delivered one.
    std::optional<CommunitySummary> community;
    // "hot", "latest" or "featured".
    QString sort = QStringLiteral("hot");
    // The loaded posts, one per id.
    QList<FeedPost> posts;
    bool loadingPosts = true;
    bool postsFailed = false;
    bool hasMore = false;
    bool loadingMore = false;
    bool refreshing = false;
    bool membershipBusy = false;
    bool coverBusy = false;
    // The entry to the community's report tasks: the viewer manages content and moderation is on.
    bool reportTasksEntry = false;
    bool canShare = false;
    // The signed-in user's numeric id; none when there is none or it is not a number.
    std::optional<qint64> viewerId;
    // Posts whose deletion or hold runs.
    QSet<qint64> moderating;

    [[nodiscard]] bool isOwnPost(const FeedPost &post) const { return viewerId && post.author.id == *viewerId; }
    // The governance menu shows on a post: the viewer manages content or wrote it.
    [[nodiscard]] bool mayGovern(const FeedPost &post) const;
};

// The logic of the community page at "/communities/:community_id": the community as first read and then as the
// page's own actions leave it, its posts by sort through a paged store (a new store for every first-page load,
// so a late answer of an earlier sort or load never shows: the store stands for the load's generation), refreshing, joining and leaving, the owner's cover
// change, sharing and reporting, deleting an own post and holding another's. Dialogs, pickers and pages go through
// the hooks; every step after a wait runs only while the page and the session it started in are still current.
class CommunityDetailPageState final : public ScreenStateHolder<CommunityDetailSnapshot> {
    Q_OBJECT

public:
    enum class ToastKind { guessed, error };

    struct Hooks {
        std::function<RouteNavigator *()> navigator;
        std::function<void(const QString &message, ToastKind kind)> toast;
        // The widget the picture chooser opens above.
        std::function<QWidget *()> pickerParent;
        // The destructive confirmation of deleting an own post; true for "删除".
        std::function<QCoro::Task<bool>()> confirmDelete;
        // The report page for this community; true when a report was filed.
        std::function<QCoro::Task<bool>()> report;
        // The share sheet of this community; completes when it closed.
        std::function<QCoro::Task<void>()> share;
        // The moderation reason sheet with its defaults; none when dismissed.
        std::function<QCoro::Task<std::optional<CommunityHoldReason>>()> holdReason;
    };

    static inline const QString kDetailFailed = QStringLiteral("社区详情暂时加载失败");
    static inline const QString kPostsFailed = QStringLiteral("社区动态暂时加载失败");
    static inline const QString kNoPosts = QStringLiteral("社区里还没有动态");

    CommunityDetailPageState(ProviderContainer &container, qint64 communityId, Hooks hooks = {}, QObject *parent = nullptr);
    ~CommunityDetailPageState() override;

    // The page that draws the holder hands in its dialogs and navigation once it stands.
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    [[nodiscard]] const CommunityDetailSnapshot &snapshot() const { return state(); }
    [[nodiscard]] qint64 communityId() const { return m_communityId; }

    // Reads the community and the first post page again; one at a time.
    [[nodiscard]] QCoro::Task<void> refresh();
    // Reads the community again after its read failed, before any copy was shown.
    void reload();
    void selectSort(const QString &sort);
    // The first post page again, after it failed.
    void retryPosts();
    [[nodiscard]] QCoro::Task<void> loadMore();
    // The discussion bar: publishing for a viewer who may post, else joining (or leaving) the community.
    [[nodiscard]] QCoro::Task<void> discussionPressed();
    [[nodiscard]] QCoro::Task<void> toggleMembership();
    [[nodiscard]] QCoro::Task<void> changeCover();
    [[nodiscard]] QCoro::Task<void> report();
    [[nodiscard]] QCoro::Task<void> share();
    // Deletes an own post after the confirmation, or holds another's with a reason.
    [[nodiscard]] QCoro::Task<void> moderatePost(FeedPost post);
    // Opens the report tasks and, once they closed, reads the page again.
    [[nodiscard]] QCoro::Task<void> openReportTasks();
    void openPost(qint64 postId);

    // The intent of a hold, by which a retried hold reuses its idempotency key: the fields as one compact JSON
    // array, so no note can pass for another (a note "null" is not the absent note).
    [[nodiscard]] static QString holdIntent(qint64 communityId, qint64 postId, const QString &reasonCode,
        const std::optional<QString> &note);

protected:
    void showActionError(const QString &message) override;

private:
    void update(const std::function<void(CommunityDetailSnapshot &)> &change);
    void onCommunityValue();
    // Starts a first-page load in a new store and completes once it has settled.
    [[nodiscard]] QCoro::Task<void> loadPosts();
    // Brings the snapshot's posts up to the store: the rows it appended at the end since the last time, or every
    // row again after any other change.
    void mirrorPosts(const PagedStore *store);
    void removePost(qint64 postId);
    [[nodiscard]] QCoro::Task<void> deleteOwnPost(FeedPost post);
    [[nodiscard]] QCoro::Task<void> holdPost(FeedPost post);
    // Refreshes the moderation capabilities; true when hides are open now.
    [[nodiscard]] QCoro::Task<bool> confirmCanHide(SessionIdentity session);
    void push(const QString &location);
    void toast(const QString &message, ToastKind kind = ToastKind::guessed) const;
    [[nodiscard]] SessionIdentity identity() const;
    [[nodiscard]] bool stillCurrent(const SessionIdentity &session) const;
    void updateViewer();

    ProviderContainer &m_container;
    const qint64 m_communityId;
    Hooks m_hooks;
    std::shared_ptr<PagedStore> m_store;
    // The current store's first page has settled (its value or its failure is in).
    bool m_firstPageSettled = false;
    // How many of the current store's rows the snapshot's posts hold, in the store's order; -1 when the posts
    // must be read from the store whole (a row changed, went or came other than at the end, or the page took
    // a post out itself).
    qsizetype m_mirroredRows = -1;
    quint64 m_revision = 0;
    bool m_moderationEnabled = false;
    QHash<QString, QString> m_holdKeys;
};

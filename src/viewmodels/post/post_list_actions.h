#pragma once

#include "api/feed/feed_post.h"
#include "stores/post/post_interaction_state.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class ProviderContainer;

// What the like, comment and share row of a post list shows beyond the posts it fetched: the app-wide
// interaction overlay and whether any share choice is on.
struct PostListActionsState final {
    PostInteractionState interactions;
    bool canShare = false;

    friend bool operator==(const PostListActionsState &a, const PostListActionsState &b)
    {
        return a.canShare == b.canShare && a.interactions.revision == b.interactions.revision
            && a.interactions.pendingLikes == b.interactions.pendingLikes;
    }
};

// What a list's action row asks of the screen that shows it; the screen implements it with widgets and
// tests script it.
struct PostListActionsHost final {
    // Opens the post's comments as a sheet over the list; completes when the sheet closed.
    std::function<QCoro::Task<void>(qint64 postId)> showComments;
    // Opens the share sheet for the post; completes when it is done.
    std::function<QCoro::Task<void>(qint64 postId)> showShare;
    // An error toast (error = true) or a plain one.
    std::function<void(const QString &text, bool error)> toast;
};

// The actions under every post of a list (like, comment, share): one holder per list, whatever the number of
// rows. Likes go through the app-wide post interaction coordinator and are shown only once the server answered
// (the row draws resolve(post) and a pending mark from the state); the comment and share actions of each post
// are keyed actions with a 500 ms interval, so neither runs twice at once nor again within the interval. A like
// is one action per post on the screen base: one answered after the session changed, or after the list went
// away, shows nothing.
class PostListActions final : public ScreenStateHolder<PostListActionsState> {
    Q_OBJECT

public:
    static inline const QString kActionFailedText = QStringLiteral("操作失败，请稍后重试");
    static inline const QString kShareUnsupportedText = QStringLiteral("当前暂不支持分享");
    static constexpr std::chrono::milliseconds kGuardInterval { 500 };

    // The container must outlive the holder.
    PostListActions(ProviderContainer &container, PostListActionsHost host, QObject *parent = nullptr);
    ~PostListActions() override;

    // The post as the row shows it: the overlay's like, bookmark and comment state over the fetched copy.
    [[nodiscard]] FeedPost shown(const FeedPost &post) const { return state().interactions.resolve(post); }
    [[nodiscard]] bool isLikePending(qint64 postId) const { return state().interactions.isLikePending(postId); }
    [[nodiscard]] bool canShare() const { return state().canShare; }

    // The like handler: flips the like of the post as fetched by the list; does nothing while its like runs.
    QCoro::Task<void> toggleLike(FeedPost post);
    // Opens the post's comments, once at a time and not again within the interval.
    QCoro::Task<void> openComments(qint64 postId);
    // The share sheet when any choice is on, else the toast; once at a time and not again within the interval.
    QCoro::Task<void> share(qint64 postId);

    // Tests replace the monotonic milliseconds the intervals read.
    void setGuardTime(std::function<qint64()> now) { setActionTime(std::move(now)); }

    // The count under an action: the number below 10,000, else tens of thousands with one decimal below
    // 100,000 and none from there on, followed by "万".
    [[nodiscard]] static QString countText(qint64 count);

protected:
    // A failed like: an error toast.
    void showActionError(const QString &message) override;

private:
    ProviderContainer &m_container;
    PostListActionsHost m_host;
};

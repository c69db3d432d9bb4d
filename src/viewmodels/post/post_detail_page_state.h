#pragma once

#include "api/feed/feed_post.h"
#include "platform/session/session_identity.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/post/post_detail_args.h"
#include "viewmodels/post/post_detail_snapshot.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ContentDispositionViewModel;
class PostCommentsController;
class PostDetailPrompts;
class ProviderContainer;

// The further actions of a post, in the order the "更多" popover lists them.
enum class PostDetailAction { share, report, bookmarkGroup, deletePost, aboutAuthor };

struct PostDetailActionItem final {
    PostDetailAction action;
    QString label;
    bool destructive = false;
};

// The state of one post detail screen: the post (loading, the removed and failed states, the screen's own copy
// after a like, bookmark, follow, refresh or sent comment) and every post action, with the comments in
// comments(). Nothing is shown before the server answered; every answer is dropped when the screen is gone or the
// session identity changed, and a refresh is dropped when a local change happened while it loaded. The like and
// bookmark share one keyed action of the screen base, the follow, the deletion and the bookmark groups one each.
class PostDetailPageState final : public ScreenStateHolder<PostDetailSnapshot> {
    Q_OBJECT

public:
    // The container and the prompts must outlive the holder.
    PostDetailPageState(ProviderContainer &container, PostDetailArgs args, PostDetailPrompts &prompts,
        QObject *parent = nullptr);
    ~PostDetailPageState() override;

    [[nodiscard]] const PostDetailArgs &args() const { return m_args; }
    [[nodiscard]] PostCommentsController *comments() const { return m_comments; }
    // The signed-in user's id; none without a user or with an id that is not an integer.
    [[nodiscard]] std::optional<qint64> viewerId() const;
    // The popover's rows for the displayed post.
    [[nodiscard]] QList<PostDetailActionItem> actionItems() const;
    // The holder of the post's moderation case, for a post that answered 404.
    [[nodiscard]] std::shared_ptr<ContentDispositionViewModel> makeDisposition() const;

    // Reads the post again after a failure (the retry buttons).
    void retry();
    // Pull to refresh: the post and then the first page of comments.
    QCoro::Task<void> refresh();
    QCoro::Task<void> toggleLike();
    QCoro::Task<void> toggleBookmark();
    QCoro::Task<void> toggleFollow();
    // Offers the bookmark groups for the bookmarked post (the "收藏分组" row, and after a new bookmark).
    QCoro::Task<void> openBookmarkGroups(bool newBookmark = false);
    QCoro::Task<void> runAction(PostDetailAction action);
    QCoro::Task<void> deletePost();
    QCoro::Task<void> reportPost();
    void openAuthor();
    void openCommunity();
    // The comment button: a new root comment.
    void focusCommentComposer();
    // The public profile of a post or comment author, or a toast when it cannot be shown.
    void openUserProfile(qint64 authorId, bool deletedUser, const QString &deletedMessage);

protected:
    // A failed action without a handler of its own: an error toast.
    void showActionError(const QString &message) override;

private:
    // The key of one of the screen's actions in the current session: an action of an earlier session that
    // still waits keeps no button of the new one busy.
    [[nodiscard]] QString sessionKey(const char *name) const;
    // An error toast of the failure's text.
    [[nodiscard]] FailureHandler errorToast();
    void listenToPost();
    void onPostValue(const AsyncValue<FeedPost> &value);
    void onSessionChanged();
    void recordViewOnce();
    void recompute();
    void onCommentCreated();
    QCoro::Task<void> runBookmarkGroups(FeedPost post, bool newBookmark);
    [[nodiscard]] bool bookmarkGroupsStillValid(const FeedPost &post, const SessionIdentity &session) const;
    // Every screen that lists the post takes its new like, bookmark and comment state.
    void shareInteractions(const FeedPost &post);
    void applyFollowChange(qint64 creatorId, bool isFollowing, const SessionIdentity &session);
    [[nodiscard]] std::optional<FeedPost> basePost() const;
    [[nodiscard]] FeedPost resolved(const FeedPost &post) const;
    [[nodiscard]] SessionIdentity identity() const;
    void setFlag(bool PostDetailSnapshot::*flag, bool value);

    ProviderContainer &m_container;
    const PostDetailArgs m_args;
    PostDetailPrompts &m_prompts;
    PostCommentsController *m_comments = nullptr;
    AsyncValue<FeedPost> m_providerValue;
    // The last settled answer (data or error), shown while a refresh or retry runs.
    AsyncValue<FeedPost> m_settled;
    bool m_sessionReload = false;
    std::optional<FeedPost> m_ownCopy;
    // A follow change from elsewhere that came while the screen had no copy of its own.
    struct PendingFollow {
        qint64 creatorId = 0;
        bool isFollowing = false;
    };
    std::optional<PendingFollow> m_pendingFollow;
    bool m_viewRecorded = false;
    quint64 m_localChangeCount = 0;
};

#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/post/post_comments_snapshot.h"
#include "viewmodels/post/post_detail_prompts.h"

#include <QHash>
#include <QList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ContentOwnerRepository;
class FeedRepository;
class PagedStore;
struct PageRequest;
struct PagedPage;

// The comments of one post on its detail screen: the first page and the pages after it (a paged store of each
// first-page load, continuing by themselves while the list end is near; a further page that does not move the
// list on fails with a retry), threads with a preview of two replies and their own paging, the focused comment,
// long-text expansion, comment likes, deleting one's own comments and reporting others', the reply target and
// sending. Nothing is shown before the server answered; answers of an older first-page load or of another session
// identity change nothing. Likes and deletes run as keyed actions of their comment, sending as the one action.
class PostCommentsController final : public ScreenStateHolder<PostCommentsSnapshot> {
    Q_OBJECT

public:
    // Paging goes on while less than this many pixels of the list are left below the visible end.
    static constexpr qreal kAutoPagingDistance = 600;
    static constexpr qsizetype kCommentLimit = 1000;
    static constexpr int kThreadPreview = 2;

    // What the comments need of their screen.
    struct Host {
        std::function<std::shared_ptr<FeedRepository>()> feed;
        std::function<std::shared_ptr<ContentOwnerRepository>()> owners;
        std::function<SessionIdentity()> identity;
        std::function<std::optional<qint64>()> viewerId;
        std::function<quint64()> localChangeCount;
        std::function<void()> raiseLocalChange;
        // After a comment was created: the post's count goes up everywhere.
        std::function<void()> commentCreated;
        // After an own comment was deleted: the cached post and comments are read afresh.
        std::function<void()> commentDeleted;
        // Pixels of the list left below the visible end; none while the list is not laid out.
        std::function<std::optional<qreal>()> remainingExtent;
        PostDetailPrompts *prompts = nullptr;
    };

    PostCommentsController(qint64 postId, std::optional<qint64> focusCommentId, Host host, QObject *parent = nullptr);
    ~PostCommentsController() override;

    [[nodiscard]] qint64 postId() const { return m_postId; }

    QCoro::Task<void> loadComments(bool reset = false);
    QCoro::Task<void> loadMoreComments();
    QCoro::Task<void> retryMoreComments();
    // The list scrolled: pages on when its end is near.
    void listScrolled();
    QCoro::Task<void> toggleReplies(qint64 rootId);
    QCoro::Task<void> loadMoreReplies(qint64 rootId);
    void toggleCommentText(qint64 commentId);
    QCoro::Task<void> toggleCommentLike(qint64 commentId);
    // Deletes the viewer's own comment (after a confirmation) or reports anybody else's.
    QCoro::Task<void> openCommentMenu(qint64 commentId);
    void startReply(qint64 commentId);
    void cancelReply();
    void setComposerText(const QString &text);
    QCoro::Task<void> submitComment();

    // A new session identity: everything loaded is dropped and the first page loads again after the frame.
    void resetForSession();
    // How the view tells how much of the list is left below its visible end (none while not laid out).
    void setRemainingExtentProbe(std::function<std::optional<qreal>()> probe) { m_host.remainingExtent = std::move(probe); }

    // The comment with that id, root or reply.
    [[nodiscard]] std::optional<CommentItem> findComment(qint64 commentId) const;

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] bool isCurrent(quint64 generation) const { return generation == m_generation; }
    [[nodiscard]] QCoro::Task<PagedPage> fetchPage(PageRequest request, quint64 generation, quint64 localChanges);
    // Refuses a further page that claims more but brings no new comment or no new cursor.
    void checkFurtherPage(const PageRequest &request, const PagedPage &page) const;
    // Publishes next with the root comments (the store's rows with the changes made here, and the roots no page
    // holds) and the paging of the store.
    void publish(PostCommentsSnapshot next);
    // Replaces a shown root comment with what edit makes of it; false when no root has that id.
    bool editRoot(qint64 rootId, const std::function<void(CommentItem &root)> &edit);
    void scheduleAutoPaginationCheck();
    void checkListEnd();
    QCoro::Task<void> loadInitialCommentContext();
    void showUnavailableComment();
    void replaceComment(const CommentItem &updated);
    void insertCreated(const CommentItem &created);
    QCoro::Task<void> deleteOwnComment(CommentItem comment);
    QCoro::Task<void> reportComment(CommentItem comment);
    void toast(const QString &text, PostDetailToastType type);
    [[nodiscard]] QString idempotencyKeyFor(const QString &text, std::optional<qint64> replyTo);

    const qint64 m_postId;
    const std::optional<qint64> m_focusCommentId;
    Host m_host;
    quint64 m_generation = 0;
    bool m_contextLoaded = false;
    // The root comments of the current first-page load and the pages after it.
    std::unique_ptr<PagedStore> m_pages;
    // The comment count the current load's first page brought.
    std::optional<qint64> m_firstPageCount;
    // Root comments as changed here since the load (replies, likes, sent replies), in place of the store's copy.
    QHash<qint64, CommentItem> m_editedRoots;
    // Roots shown although no page holds them (sent comments, the focused comment's thread); content in
    // m_editedRoots.
    QList<qint64> m_addedRoots;
    // The key of a send whose outcome is unknown, kept for a retry of the same input.
    struct PendingSend {
        QString key;
        QString text;
        std::optional<qint64> replyTo;
    };
    std::optional<PendingSend> m_pendingSend;
};

#include "viewmodels/post/post_comments_controller.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_repository.h"
#include "api/post/content_owner_repository.h"
#include "async/fire_and_forget.h"
#include "platform/http/request_ids.h"
#include "utils/text.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/post/post_comment_ordering.h"

#include <QPointer>
#include <QTimer>

namespace {

const QString kCommentCursorStuckText = QStringLiteral("评论分页游标没有向前推进");
const QString kCommentUnavailableText = QStringLiteral("该评论已删除或不可用");

QString commentFailureText(std::exception_ptr error, const QString &fallback)
{
    return ScreenActionRunner::messageOf(std::move(error), fallback);
}

// A send whose outcome nobody knows (it may have reached the server): a retry of the same text keeps its key,
// as the publisher keeps a publication's. Only a refusal is definite: a business code written in an answer's
// envelope, or a 4xx other than 408. No answer, a 408, a 5xx, and a 2xx whose data could not be read (the
// comment may exist) are not.
bool commentSendUncertain(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (const ApiException &failure) {
        const std::optional<int> status = failure.statusCode();
        if (status && *status >= 400 && *status < 500)
            return *status == 408;
        if (status && *status >= 500)
            return true;
        return failure.type() != ApiExceptionType::business;
    } catch (...) {
        return true;
    }
}

CommentItem *findRoot(QList<CommentItem> &comments, qint64 id)
{
    for (CommentItem &comment : comments) {
        if (comment.id == id)
            return &comment;
    }
    return nullptr;
}

bool containsCommentId(const QList<CommentItem> &comments, qint64 id)
{
    return std::any_of(comments.cbegin(), comments.cend(), [id](const CommentItem &c) { return c.id == id; });
}

} // namespace

PostCommentsController::PostCommentsController(
    qint64 postId, std::optional<qint64> focusCommentId, Host host, QObject *parent)
    : StateHolder<PostCommentsSnapshot>(PostCommentsSnapshot {}, parent)
    , m_postId(postId)
    , m_focusCommentId(focusCommentId)
    , m_host(std::move(host))
{
}

PostCommentsController::~PostCommentsController() = default;

QCoro::Task<void> PostCommentsController::loadComments(bool reset)
{
    const QPointer<PostCommentsController> self(this);
    const quint64 generation = ++m_generation;
    const quint64 localChanges = m_host.localChangeCount();
    if (reset) {
        PostCommentsSnapshot next = state();
        next.comments.clear();
        next.nextCursor.reset();
        next.hasMore = false;
        next.commentsError.reset();
        next.moreError.reset();
        next.loadingComments = true;
        next.loadingMore = false;
        next.loadingReplyIds.clear();
        next.expandedThreadIds.clear();
        next.failedReplyIds.clear();
        next.expandedTextIds.clear();
        setState(std::move(next));
    }
    std::optional<CursorPage<CommentItem>> page;
    std::exception_ptr failure;
    try {
        auto fetching = m_host.feed()->fetchComments(m_postId, std::nullopt);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrent(generation))
        co_return;
    PostCommentsSnapshot next = state();
    next.loadingComments = false;
    if (!page) {
        next.commentsError = commentFailureText(failure, {});
        setState(std::move(next));
        co_return;
    }
    next.comments = PostCommentOrdering::sortRootComments(page->items);
    if (localChanges == m_host.localChangeCount() && page->commentCount)
        next.commentCountOverride = *page->commentCount;
    next.nextCursor = page->nextCursor;
    next.hasMore = page->hasMore;
    next.commentsError.reset();
    setState(std::move(next));
    fireAndForget(loadInitialCommentContext());
    scheduleAutoPaginationCheck();
}

QCoro::Task<void> PostCommentsController::loadMoreComments()
{
    const PostCommentsSnapshot &current = state();
    if (current.loadingMore || current.moreError || !current.hasMore || !current.nextCursor)
        co_return;
    const QPointer<PostCommentsController> self(this);
    const quint64 generation = m_generation;
    const QString cursor = *current.nextCursor;
    {
        PostCommentsSnapshot next = state();
        next.loadingMore = true;
        next.moreError.reset();
        setState(std::move(next));
    }
    std::optional<CursorPage<CommentItem>> page;
    std::exception_ptr failure;
    try {
        auto fetching = m_host.feed()->fetchComments(m_postId, cursor);
        page = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !isCurrent(generation))
        co_return;
    PostCommentsSnapshot next = state();
    next.loadingMore = false;
    if (!page) {
        next.moreError = commentFailureText(failure, {});
    } else {
        QList<CommentItem> fresh;
        for (const CommentItem &item : page->items) {
            if (!containsCommentId(next.comments, item.id) && !containsCommentId(fresh, item.id))
                fresh.append(item);
        }
        const bool advances
            = !page->hasMore || (page->nextCursor && *page->nextCursor != cursor && !fresh.isEmpty());
        if (advances) {
            next.comments = PostCommentOrdering::sortRootComments(next.comments + fresh);
            next.nextCursor = page->nextCursor;
            next.hasMore = page->hasMore;
        } else {
            next.moreError = kCommentCursorStuckText;
        }
    }
    setState(std::move(next));
    scheduleAutoPaginationCheck();
}

QCoro::Task<void> PostCommentsController::retryMoreComments()
{
    if (state().loadingMore || !state().hasMore)
        co_return;
    PostCommentsSnapshot next = state();
    next.moreError.reset();
    setState(std::move(next));
    auto loading = loadMoreComments();
    co_await std::move(loading);
}

void PostCommentsController::listScrolled()
{
    checkListEnd();
}

void PostCommentsController::scheduleAutoPaginationCheck()
{
    // After the list laid out the new rows, so the remaining extent is that of the new content.
    QTimer::singleShot(0, this, [this] { checkListEnd(); });
}

void PostCommentsController::checkListEnd()
{
    if (!m_host.remainingExtent)
        return;
    const std::optional<qreal> remaining = m_host.remainingExtent();
    if (remaining && std::max<qreal>(*remaining, 0) < kAutoPagingDistance)
        fireAndForget(loadMoreComments());
}

QCoro::Task<void> PostCommentsController::loadInitialCommentContext()
{
    if (!m_focusCommentId || m_contextLoaded)
        co_return;
    m_contextLoaded = true;
    const QPointer<PostCommentsController> self(this);
    std::optional<CommentContext> context;
    try {
        auto fetching = m_host.feed()->fetchCommentContext(m_postId, *m_focusCommentId);
        context = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!context || !context->available || !context->rootComment || !context->targetComment) {
        showUnavailableComment();
        co_return;
    }
    const CommentItem &target = *context->targetComment;
    CommentItem root = *context->rootComment;
    QList<CommentItem> replies = root.replies;
    if (target.parentId && !containsCommentId(replies, target.id))
        replies.append(target);
    const qint64 heldReplies = replies.size();
    root.replies = PostCommentOrdering::sortReplies(replies);
    if (!root.presentationState && root.replyCount < heldReplies)
        root.replyCount = heldReplies;

    PostCommentsSnapshot next = state();
    if (CommentItem *present = findRoot(next.comments, root.id))
        *present = PostCommentOrdering::mergeRootComment(*present, root);
    else
        next.comments.append(root);
    next.comments = PostCommentOrdering::sortRootComments(next.comments);
    next.highlightedCommentId = target.id;
    if (target.parentId)
        next.expandedThreadIds.insert(root.id);
    ++next.revealHighlightRequest;
    setState(std::move(next));
}

void PostCommentsController::showUnavailableComment()
{
    toast(kCommentUnavailableText, PostDetailToastType::error);
}

QCoro::Task<void> PostCommentsController::toggleReplies(qint64 rootId)
{
    PostCommentsSnapshot next = state();
    const CommentItem *root = findRoot(next.comments, rootId);
    if (!root)
        co_return;
    if (next.expandedThreadIds.remove(rootId)) {
        setState(std::move(next));
        co_return;
    }
    next.expandedThreadIds.insert(rootId);
    const bool more = root->repliesHasMore;
    setState(std::move(next));
    if (more) {
        auto loading = loadMoreReplies(rootId);
        co_await std::move(loading);
    }
}

QCoro::Task<void> PostCommentsController::loadMoreReplies(qint64 rootId)
{
    std::optional<QString> cursor;
    {
        PostCommentsSnapshot next = state();
        const CommentItem *root = findRoot(next.comments, rootId);
        if (!root || !root->repliesHasMore || !root->repliesNextCursor || next.loadingReplyIds.contains(rootId))
            co_return;
        cursor = root->repliesNextCursor;
        next.loadingReplyIds.insert(rootId);
        setState(std::move(next));
    }
    const QPointer<PostCommentsController> self(this);
    std::optional<CursorPage<CommentItem>> page;
    try {
        auto fetching = m_host.feed()->fetchComments(m_postId, cursor, rootId);
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self)
        co_return;
    PostCommentsSnapshot next = state();
    next.loadingReplyIds.remove(rootId);
    if (!page) {
        next.failedReplyIds.insert(rootId);
    } else if (CommentItem *current = findRoot(next.comments, rootId)) {
        QList<CommentItem> joined = current->replies;
        for (const CommentItem &item : page->items) {
            if (!containsCommentId(current->replies, item.id))
                joined.append(item);
        }
        const QList<CommentItem> merged = PostCommentOrdering::sortReplies(joined);
        const bool advances = !page->hasMore
            || (page->nextCursor && *page->nextCursor != *cursor && merged.size() > current->replies.size());
        if (advances) {
            next.failedReplyIds.remove(rootId);
            current->replies = merged;
            current->repliesNextCursor = page->nextCursor;
            current->repliesHasMore = page->hasMore;
        } else {
            next.failedReplyIds.insert(rootId);
        }
    }
    setState(std::move(next));
}

void PostCommentsController::toggleCommentText(qint64 commentId)
{
    PostCommentsSnapshot next = state();
    if (!next.expandedTextIds.remove(commentId))
        next.expandedTextIds.insert(commentId);
    setState(std::move(next));
}

QCoro::Task<void> PostCommentsController::toggleCommentLike(qint64 commentId)
{
    const std::optional<CommentItem> comment = findComment(commentId);
    if (!comment || comment->isDeleted || state().likingCommentIds.contains(commentId))
        co_return;
    {
        PostCommentsSnapshot next = state();
        next.likingCommentIds.insert(commentId);
        setState(std::move(next));
    }
    const QPointer<PostCommentsController> self(this);
    const SessionIdentity identity = m_host.identity();
    std::optional<CommentItem> updated;
    std::exception_ptr failure;
    try {
        auto liking = m_host.feed()->setCommentLiked(*comment, !comment->isLiked);
        updated = co_await std::move(liking);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_host.identity() != identity)
        co_return;
    if (updated)
        replaceComment(*updated);
    else
        toast(commentFailureText(failure, QStringLiteral("评论点赞失败，请稍后重试")), PostDetailToastType::error);
    PostCommentsSnapshot next = state();
    next.likingCommentIds.remove(commentId);
    setState(std::move(next));
}

void PostCommentsController::replaceComment(const CommentItem &updated)
{
    PostCommentsSnapshot next = state();
    const auto apply = [&updated](CommentItem &target) {
        target.isLiked = updated.isLiked;
        target.likeCount = updated.likeCount;
    };
    if (CommentItem *root = updated.parentId ? findRoot(next.comments, *updated.parentId) : nullptr) {
        for (CommentItem &reply : root->replies) {
            if (reply.id == updated.id)
                apply(reply);
        }
    } else if (CommentItem *own = findRoot(next.comments, updated.id)) {
        apply(*own);
    }
    setState(std::move(next));
}

QCoro::Task<void> PostCommentsController::openCommentMenu(qint64 commentId)
{
    const std::optional<CommentItem> comment = findComment(commentId);
    if (!comment || comment->isDeleted)
        co_return;
    const std::optional<qint64> viewer = m_host.viewerId();
    if (viewer && comment->author.id == *viewer) {
        auto deleting = deleteOwnComment(*comment);
        co_await std::move(deleting);
    } else {
        auto reporting = reportComment(*comment);
        co_await std::move(reporting);
    }
}

QCoro::Task<void> PostCommentsController::deleteOwnComment(CommentItem comment)
{
    if (state().deletingCommentIds.contains(comment.id))
        co_return;
    {
        PostCommentsSnapshot next = state();
        next.deletingCommentIds.insert(comment.id);
        setState(std::move(next));
    }
    const QPointer<PostCommentsController> self(this);
    const SessionIdentity identity = m_host.identity();
    const auto stillHere = [&] { return self && m_host.identity() == identity; };
    try {
        auto asking = m_host.prompts->confirmDelete(
            QStringLiteral("删除这条评论？"), QStringLiteral("删除后将不再展示，原帖不受影响。"));
        const bool confirmed = co_await std::move(asking);
        if (confirmed && stillHere()) {
            auto deleting = m_host.owners()->deleteContent(OwnedContentType::comment, comment.id);
            co_await std::move(deleting);
            if (stillHere()) {
                m_host.commentDeleted();
                if (state().replyTarget && state().replyTarget->id == comment.id)
                    cancelReply();
                auto reloading = loadComments(true);
                co_await std::move(reloading);
                if (stillHere())
                    toast(QStringLiteral("评论已删除"), PostDetailToastType::fromWords);
            }
        }
    } catch (...) {
        if (stillHere())
            toast(commentFailureText(std::current_exception(), QStringLiteral("删除失败，请稍后重试")),
                PostDetailToastType::fromWords);
    }
    if (!self)
        co_return;
    PostCommentsSnapshot next = state();
    next.deletingCommentIds.remove(comment.id);
    setState(std::move(next));
}

QCoro::Task<void> PostCommentsController::reportComment(CommentItem comment)
{
    const QPointer<PostCommentsController> self(this);
    auto reporting = m_host.prompts->report(QStringLiteral("comment"), comment.id, QStringLiteral("举报评论"));
    const bool filed = co_await std::move(reporting);
    if (self && filed)
        toast(QStringLiteral("举报已提交，平台会尽快处理"), PostDetailToastType::success);
}

void PostCommentsController::startReply(qint64 commentId)
{
    const std::optional<CommentItem> comment = findComment(commentId);
    if (!comment || comment->isDeleted)
        return;
    PostCommentsSnapshot next = state();
    next.replyTarget = comment;
    setState(std::move(next));
    m_host.prompts->setComposerFocus(true);
}

void PostCommentsController::cancelReply()
{
    PostCommentsSnapshot next = state();
    next.replyTarget.reset();
    setState(std::move(next));
}

void PostCommentsController::setComposerText(const QString &text)
{
    if (text == state().composerText)
        return;
    // An edit is a new intent: the next send gets a new key.
    m_pendingSend.reset();
    PostCommentsSnapshot next = state();
    next.composerText = text;
    setState(std::move(next));
}

QString PostCommentsController::idempotencyKeyFor(const QString &text, std::optional<qint64> replyTo)
{
    if (!m_pendingSend || m_pendingSend->text != text || m_pendingSend->replyTo != replyTo)
        m_pendingSend = PendingSend {RequestIds::next(), text, replyTo};
    return m_pendingSend->key;
}

QCoro::Task<void> PostCommentsController::submitComment()
{
    const QString text = Text::trim(state().composerText);
    if (text.isEmpty() || state().submitting)
        co_return;
    if (Text::utf16Length(text) > kCommentLimit) {
        toast(QStringLiteral("评论不能超过 1000 字"), PostDetailToastType::fromWords);
        co_return;
    }
    const std::optional<qint64> replyTo
        = state().replyTarget ? std::optional<qint64>(state().replyTarget->id) : std::nullopt;
    const QString key = idempotencyKeyFor(text, replyTo);
    {
        PostCommentsSnapshot next = state();
        next.submitting = true;
        setState(std::move(next));
    }
    const QPointer<PostCommentsController> self(this);
    const SessionIdentity identity = m_host.identity();
    std::optional<CommentItem> created;
    std::exception_ptr failure;
    try {
        auto sending = m_host.feed()->createComment(m_postId, text, replyTo, key);
        created = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_host.identity() != identity)
        co_return;
    if (!created) {
        if (!commentSendUncertain(failure))
            m_pendingSend.reset();
        toast(commentFailureText(failure, QStringLiteral("评论发布失败，请稍后重试")), PostDetailToastType::error);
        PostCommentsSnapshot next = state();
        next.submitting = false;
        setState(std::move(next));
        co_return;
    }
    m_pendingSend.reset();
    m_host.raiseLocalChange();
    m_host.prompts->setComposerFocus(false);
    insertCreated(*created);
    m_host.commentCreated();
}

void PostCommentsController::insertCreated(const CommentItem &created)
{
    PostCommentsSnapshot next = state();
    next.composerText.clear();
    next.submitting = false;
    next.replyTarget.reset();
    if (next.commentCountOverride)
        ++*next.commentCountOverride;
    if (!created.parentId) {
        next.comments.prepend(created);
    } else if (CommentItem *root = findRoot(next.comments, *created.parentId)) {
        root->replies = PostCommentOrdering::sortReplies(root->replies + QList<CommentItem> {created});
        ++root->replyCount;
        next.expandedThreadIds.insert(root->id);
    }
    setState(std::move(next));
}

void PostCommentsController::resetForSession()
{
    ++m_generation;
    m_pendingSend.reset();
    PostCommentsSnapshot next;
    next.loadingComments = true;
    next.highlightedCommentId = state().highlightedCommentId;
    next.deletingCommentIds = state().deletingCommentIds;
    setState(std::move(next));
    const SessionIdentity identity = m_host.identity();
    QTimer::singleShot(0, this, [this, identity] {
        if (m_host.identity() == identity)
            fireAndForget(loadComments(true));
    });
}

std::optional<CommentItem> PostCommentsController::findComment(qint64 commentId) const
{
    for (const CommentItem &root : state().comments) {
        if (root.id == commentId)
            return root;
        for (const CommentItem &reply : root.replies) {
            if (reply.id == commentId)
                return reply;
        }
    }
    return std::nullopt;
}

void PostCommentsController::toast(const QString &text, PostDetailToastType type)
{
    if (m_host.prompts)
        m_host.prompts->toast(text, type);
}

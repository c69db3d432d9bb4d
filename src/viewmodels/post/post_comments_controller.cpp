/*
 * Drives the comment thread of a post: loads, pages, likes, deletes, replies and sends, shown as
 * one snapshot. Roots come from m_pages; m_editedRoots lays local versions over them, and
 * m_addedRoots names roots that a page may not hold. Code that changes a root goes through these
 * two and then calls publish(), which rebuilds the list and the paging fields; code that changes
 * only marks or composer fields can use setState(). Coroutines read state() again after an await,
 * because other work may have changed it meanwhile.
 */
#include "viewmodels/post/post_comments_controller.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_repository.h"
#include "api/post/content_owner_repository.h"
#include "async/fire_and_forget.h"
#include "platform/http/request_ids.h"
#include "stores/paging/paged_items.h"
#include "utils/client_error.h"
#include "utils/text.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/post/post_comment_ordering.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <stdexcept>

namespace {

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
        // The status is tested before the type, so a business code inside a 5xx still counts as
        // uncertain: 409 gives false, 408 and 503 give true.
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

// Awaits a page of the comments' store, then runs next unless the comments went away meanwhile.
QCoro::Task<void> commentsAfterPage(QCoro::Task<void> settling, QPointer<QObject> owner, std::function<void()> next)
{
    co_await std::move(settling);
    if (owner)
        next();
}

} // namespace

PostCommentsController::PostCommentsController(
    qint64 postId, std::optional<qint64> focusCommentId, Host host, QObject *parent)
    // A failed like, delete or send may be tried again at once.
    : ScreenStateHolder(PostCommentsSnapshot {}, host.identity, std::chrono::milliseconds(0), {}, parent)
    , m_postId(postId)
    , m_focusCommentId(focusCommentId)
    , m_host(std::move(host))
{
}

PostCommentsController::~PostCommentsController() = default;

// Starts the thread over from the first page. With reset the opened threads, opened texts and
// reply marks are dropped too; without it they survive. The focused comment and any automatic
// further page are started at the end but not awaited.
QCoro::Task<void> PostCommentsController::loadComments(bool reset)
{
    const QPointer<PostCommentsController> self(this);
    const quint64 generation = ++m_generation;
    const quint64 localChanges = m_host.localChangeCount();
    // Every load has a store of its own: what an earlier one still brings lands nowhere.
    PagedStore::Options options;
    // The store may call this when the controller is already gone; throwing gives it a failed load
    // instead of a page.
    options.load = [self, generation, localChanges](PageRequest request) -> QCoro::Task<PagedPage> {
        if (!self)
            throw std::runtime_error("the comments are gone");
        return self->fetchPage(std::move(request), generation, localChanges);
    };
    options.checkPage = [this](const PageRequest &request, const PagedPage &page) { checkFurtherPage(request, page); };
    m_pages = std::make_unique<PagedStore>(std::move(options));
    connect(m_pages.get(), &PagedStore::changed, this, [this] { publish(state()); });
    m_firstPageCount.reset();
    m_editedRoots.clear();
    m_addedRoots.clear();
    PostCommentsSnapshot next = state();
    if (reset) {
        next.loadingReplyIds.clear();
        next.expandedThreadIds.clear();
        next.failedReplyIds.clear();
        next.expandedTextIds.clear();
    }
    auto loading = m_pages->reloadFirstPageSettled();
    publish(std::move(next));
    co_await std::move(loading);
    // The order matters: self guards the members, and the generation guards m_pages, which
    // resetForSession() empties in the same step that raises it.
    if (!self || !isCurrent(generation) || !m_pages->firstPageLoaded() || m_pages->firstPageFailed())
        co_return;
    if (m_firstPageCount) {
        next = state();
        next.commentCountOverride = *m_firstPageCount;
        publish(std::move(next));
    }
    // Only after the first page, so that a focused comment whose root is on it is merged instead
    // of added.
    fireAndForget(loadInitialCommentContext());
    scheduleAutoPaginationCheck();
}

QCoro::Task<PagedPage> PostCommentsController::fetchPage(PageRequest request, quint64 generation, quint64 localChanges)
{
    const QPointer<PostCommentsController> self(this);
    auto fetching = m_host.feed()->fetchComments(m_postId, request.cursor);
    const CursorPage<CommentItem> page = co_await std::move(fetching);
    // Only the request without a cursor may set the total, and only if no local change came since
    // the load began: with the counter at 4 then and 5 now, the page's number could miss the new
    // comment.
    if (self && isCurrent(generation) && !request.cursor && page.commentCount
        && localChanges == m_host.localChangeCount())
        m_firstPageCount = page.commentCount;
    PagedPage erased = pagedPageOf<CommentItem>(page, [](const CommentItem &comment) { return QString::number(comment.id); });
    // More without a cursor cannot go on: an empty cursor ends the first page and fails a further one.
    if (page.hasMore && !page.nextCursor)
        erased.nextCursor = QString();
    co_return erased;
}

// Throws for a further page that would not move the list on. Without this, checkListEnd() could
// ask for the same page again and again while the list stays short.
void PostCommentsController::checkFurtherPage(const PageRequest &request, const PagedPage &page) const
{
    // The first page, and the last one even when it only repeats, always join.
    if (!request.cursor || !page.nextCursor)
        return;
    const bool bringsNew = std::any_of(page.items.cbegin(), page.items.cend(), [this](const PagedItem &item) {
        const CommentItem *comment = pagedValue<CommentItem>(item.value);
        return comment && !containsCommentId(state().comments, comment->id);
    });
    // Asked with cursor c1, a page that names c1 again, names an empty cursor or holds only
    // comments already shown is refused.
    if (page.nextCursor->isEmpty() || *page.nextCursor == *request.cursor || !bringsNew)
        throw ClientError(ClientError::Domain::Posts, ClientError::Kind::Format, QStringLiteral("评论分页游标没有向前推进"), true);
}

// Fills in the list and paging fields of next from the store and the local versions, then shows
// it; what a caller wrote to them is overwritten. Without a store, as after resetForSession(), the
// list comes out empty and the paging fields stay as given.
void PostCommentsController::publish(PostCommentsSnapshot next)
{
    QList<CommentItem> roots;
    QSet<qint64> held;
    if (m_pages) {
        for (qsizetype row = 0; row < m_pages->count(); ++row) {
            if (const CommentItem *comment = pagedItem<CommentItem>(*m_pages, row)) {
                roots.append(m_editedRoots.value(comment->id, *comment));
                held.insert(comment->id);
            }
        }
        // An added root is appended only until a page brings it: if comment 90 was just sent and a
        // later page holds 90 too, it is taken once, above, in its local version.
        for (const qint64 id : m_addedRoots) {
            if (!held.contains(id) && m_editedRoots.contains(id))
                roots.append(m_editedRoots.value(id));
        }
        next.loadingComments = m_pages->firstPageLoading();
        next.commentsError.reset();
        if (!next.loadingComments && m_pages->firstPageFailed())
            next.commentsError = commentFailureText(m_pages->firstPageError(), {});
        // More than one cursor means a page after the first was asked for, which keeps the first
        // page's spinner out of loadingMore.
        next.loadingMore = m_pages->cursors().size() > 1 && m_pages->state().end == PagedListStatus::End::Spinner;
        next.moreError.reset();
        if (m_pages->lastPageFailed())
            next.moreError = commentFailureText(m_pages->lastPageError(), {});
        next.nextCursor = m_pages->nextCursor();
        // Stays true during a load and after a failure, even without a next cursor, since
        // retryMoreComments() goes no further when it is false.
        next.hasMore = next.nextCursor || next.loadingMore || next.moreError;
    }
    next.comments = PostCommentOrdering::sortRootComments(roots);
    setState(std::move(next));
}

// Edits a copy of the root as shown and stores it in m_editedRoots; the caller must publish() for
// it to appear. Since the copy is taken from state(), a second edit of the same root before
// publishing would start from the old version and lose the first. Returns false without calling
// edit when the root is not shown.
bool PostCommentsController::editRoot(qint64 rootId, const std::function<void(CommentItem &root)> &edit)
{
    for (const CommentItem &shown : state().comments) {
        if (shown.id != rootId)
            continue;
        CommentItem root = shown;
        edit(root);
        m_editedRoots.insert(rootId, std::move(root));
        return true;
    }
    return false;
}

QCoro::Task<void> PostCommentsController::loadMoreComments()
{
    if (!m_pages || !m_pages->nextCursor())
        co_return;
    auto paging = commentsAfterPage(m_pages->moreSettled(), this, [this] { scheduleAutoPaginationCheck(); });
    co_await std::move(paging);
}

QCoro::Task<void> PostCommentsController::retryMoreComments()
{
    if (!m_pages || state().loadingMore || !state().hasMore)
        co_return;
    if (!m_pages->lastPageFailed()) {
        auto loading = loadMoreComments();
        co_await std::move(loading);
        co_return;
    }
    auto paging = commentsAfterPage(m_pages->retryMoreSettled(), this, [this] { scheduleAutoPaginationCheck(); });
    co_await std::move(paging);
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

// Loads a page when the list's end is near. Each settled page schedules this check anew, so a
// short list keeps filling until the end is far enough away or no cursor is left. An overscrolled
// extent of -30 counts as 0, and no extent means no load.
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
    // Set before the request, so the focused comment is looked up once per controller: a later
    // reload does not repeat it, even after a failure.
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
    // The target may be missing from the replies that came with its root; without this there would
    // be nothing to highlight.
    if (target.parentId && !containsCommentId(replies, target.id))
        replies.append(target);
    const qint64 heldReplies = replies.size();
    root.replies = PostCommentOrdering::sortReplies(replies);
    // Without a presentationState the count is raised to the replies at hand: a replyCount of 0
    // with one reply becomes 1.
    if (!root.presentationState && root.replyCount < heldReplies)
        root.replyCount = heldReplies;

    if (!editRoot(root.id, [&root](CommentItem &present) { present = PostCommentOrdering::mergeRootComment(present, root); })) {
        m_editedRoots.insert(root.id, root);
        m_addedRoots.append(root.id);
    }
    PostCommentsSnapshot next = state();
    next.highlightedCommentId = target.id;
    if (target.parentId)
        next.expandedThreadIds.insert(root.id);
    ++next.revealHighlightRequest;
    publish(std::move(next));
}

void PostCommentsController::showUnavailableComment()
{
    toast(QStringLiteral("该评论已删除或不可用"), PostDetailToastType::error);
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
    // Copied out now, because root points into next, which is moved on the following line.
    const bool more = root->repliesHasMore;
    setState(std::move(next));
    if (more) {
        auto loading = loadMoreReplies(rootId);
        co_await std::move(loading);
    }
}

// Fetches one more page of a root's replies. The root's id in loadingReplyIds keeps a second fetch
// out until this one ends. A failed request and a page without progress both put the id in
// failedReplyIds and leave the held cursor unchanged for another try.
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
    } else {
        editRoot(rootId, [&](CommentItem &current) {
            QList<CommentItem> joined = current.replies;
            for (const CommentItem &item : page->items) {
                // The held copy of a reply stays, since it may carry a like the page does not know
                // yet.
                if (!containsCommentId(current.replies, item.id))
                    joined.append(item);
            }
            const QList<CommentItem> merged = PostCommentOrdering::sortReplies(joined);
            // The last page always counts as progress. Any other must bring a new cursor and at
            // least one new reply: asked with r1 and answered with r1, it is marked as failed and
            // the replies stay as they were.
            const bool advances = !page->hasMore
                || (page->nextCursor && *page->nextCursor != *cursor && merged.size() > current.replies.size());
            if (advances) {
                next.failedReplyIds.remove(rootId);
                current.replies = merged;
                current.repliesNextCursor = page->nextCursor;
                current.repliesHasMore = page->hasMore;
            } else {
                next.failedReplyIds.insert(rootId);
            }
        });
    }
    publish(std::move(next));
}

void PostCommentsController::toggleCommentText(qint64 commentId)
{
    PostCommentsSnapshot next = state();
    if (!next.expandedTextIds.remove(commentId))
        next.expandedTextIds.insert(commentId);
    setState(std::move(next));
}

// Asks for the opposite of the like shown at the tap and changes the comment only after the
// server's answer. likingCommentIds marks it until then and blocks a second tap; success and
// failure both clear the mark through likingDone.
QCoro::Task<void> PostCommentsController::toggleCommentLike(qint64 commentId)
{
    const std::optional<CommentItem> comment = findComment(commentId);
    if (!comment || comment->isDeleted || state().likingCommentIds.contains(commentId))
        co_return;
    const auto likingDone = [this, commentId] {
        PostCommentsSnapshot next = state();
        next.likingCommentIds.remove(commentId);
        setState(std::move(next));
    };
    auto running = runKeyedAction(
        QStringLiteral("like:%1").arg(commentId),
        [this, comment = *comment, likingDone](ScreenAction &action) -> QCoro::Task<void> {
            PostCommentsSnapshot next = state();
            next.likingCommentIds.insert(comment.id);
            setState(std::move(next));
            const std::shared_ptr<FeedRepository> feed = m_host.feed();
            // An answer of an earlier session leaves everything to the new one.
            const CommentItem updated = co_await action.wait(feed->setCommentLiked(comment, !comment.isLiked));
            replaceComment(updated);
            likingDone();
        },
        [this, likingDone](const ScreenActionFailure &failure) {
            toast(failure.message, PostDetailToastType::error);
            likingDone();
        },
        QStringLiteral("评论点赞失败，请稍后重试"));
    (void)co_await std::move(running);
}

// Copies only the like fields, since taking over the whole answer would also replace replies and
// paging already loaded. A reply is reached through its parent, because m_editedRoots holds whole
// roots.
void PostCommentsController::replaceComment(const CommentItem &updated)
{
    const auto apply = [&updated](CommentItem &target) {
        target.isLiked = updated.isLiked;
        target.likeCount = updated.likeCount;
    };
    const bool reply = updated.parentId && editRoot(*updated.parentId, [&](CommentItem &root) {
        for (CommentItem &held : root.replies) {
            if (held.id == updated.id)
                apply(held);
        }
    });
    if (!reply)
        editRoot(updated.id, apply);
    publish(state());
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
        // Marked before the dialog opens, so a second tap during the question does nothing.
        PostCommentsSnapshot next = state();
        next.deletingCommentIds.insert(comment.id);
        setState(std::move(next));
    }
    const QPointer<PostCommentsController> self(this);
    auto running = runKeyedAction(
        QStringLiteral("delete:%1").arg(comment.id),
        [this, comment](ScreenAction &action) -> QCoro::Task<void> {
            const bool confirmed = co_await action.wait(m_host.prompts->confirmDelete(
                QStringLiteral("删除这条评论？"), QStringLiteral("删除后将不再展示，原帖不受影响。")));
            if (!confirmed)
                co_return;
            const std::shared_ptr<ContentOwnerRepository> owners = m_host.owners();
            co_await action.wait(owners->deleteContent(OwnedContentType::comment, comment.id));
            // The host hears of it before loadComments() takes the change counter, so a change
            // counted here does not void the fresh total.
            m_host.commentDeleted();
            if (state().replyTarget && state().replyTarget->id == comment.id)
                cancelReply();
            co_await action.wait(loadComments(true));
            toast(QStringLiteral("评论已删除"), PostDetailToastType::fromWords);
        },
        [this](const ScreenActionFailure &failure) { toast(failure.message, PostDetailToastType::fromWords); },
        QStringLiteral("删除失败，请稍后重试"));
    (void)co_await std::move(running);
    // However the delete ended, an earlier session's included.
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
    // Text set back unchanged is no edit; without this return it would discard the key a retry
    // needs.
    if (text == state().composerText)
        return;
    // An edit is a new intent: the next send gets a new key.
    m_pendingSend.reset();
    PostCommentsSnapshot next = state();
    next.composerText = text;
    setState(std::move(next));
}

// Gives a repeated send the key of the first try: "hi" to comment 7 that failed with a 503 and is
// sent again keeps its key, while "hi" to comment 8 gets a new one.
QString PostCommentsController::idempotencyKeyFor(const QString &text, std::optional<qint64> replyTo)
{
    if (!m_pendingSend || m_pendingSend->text != text || m_pendingSend->replyTo != replyTo)
        m_pendingSend = PendingSend {RequestIds::next(), text, replyTo};
    return m_pendingSend->key;
}

// Sends the trimmed composer text. submitting keeps a second send out until insertCreated() or the
// failure handler clears it; after a failure the text and the reply target stay for a retry.
QCoro::Task<void> PostCommentsController::submitComment()
{
    const QString text = Text::trim(state().composerText);
    if (text.isEmpty() || state().submitting)
        co_return;
    if (Text::utf16Length(text) > kCommentLimit) {
        toast(QStringLiteral("评论不能超过 1000 字"), PostDetailToastType::fromWords);
        co_return;
    }
    auto running = runAction(
        [this, text](ScreenAction &action) -> QCoro::Task<void> {
            const std::optional<qint64> replyTo
                = state().replyTarget ? std::optional<qint64>(state().replyTarget->id) : std::nullopt;
            const QString key = idempotencyKeyFor(text, replyTo);
            PostCommentsSnapshot next = state();
            next.submitting = true;
            setState(std::move(next));
            const std::shared_ptr<FeedRepository> feed = m_host.feed();
            const CommentItem created = co_await action.wait(feed->createComment(m_postId, text, replyTo, key));
            m_pendingSend.reset();
            // Raised before the insert, so a first page still on its way cannot overwrite the
            // total that insertCreated() raises by one.
            m_host.raiseLocalChange();
            m_host.prompts->setComposerFocus(false);
            insertCreated(created);
            m_host.commentCreated();
        },
        [this](const ScreenActionFailure &failure) {
            // After a definite refusal the next try is a new send with a new key; an uncertain one
            // keeps the key.
            if (!commentSendUncertain(failure.error))
                m_pendingSend.reset();
            toast(failure.message, PostDetailToastType::error);
            PostCommentsSnapshot next = state();
            next.submitting = false;
            setState(std::move(next));
        },
        QStringLiteral("评论发布失败，请稍后重试"));
    (void)co_await std::move(running);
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
        m_editedRoots.insert(created.id, created);
        m_addedRoots.append(created.id);
    } else if (editRoot(*created.parentId, [&created](CommentItem &root) {
                   root.replies = PostCommentOrdering::sortReplies(root.replies + QList<CommentItem> {created});
                   ++root.replyCount;
               })) {
        // Opens the thread so the new reply is visible; when the parent is not shown, nothing is
        // inserted and the composer is still cleared.
        next.expandedThreadIds.insert(*created.parentId);
    }
    publish(std::move(next));
}

// Empties the thread for a new identity and reloads it. The raised generation and the dropped
// store cut off loads under way; the local versions belong to the earlier session and go too.
void PostCommentsController::resetForSession()
{
    ++m_generation;
    m_pendingSend.reset();
    m_pages.reset();
    m_editedRoots.clear();
    m_addedRoots.clear();
    PostCommentsSnapshot next;
    next.loadingComments = true;
    next.highlightedCommentId = state().highlightedCommentId;
    // Carried over because deleteOwnComment() takes its own mark off when it ends, whatever the
    // session.
    next.deletingCommentIds = state().deletingCommentIds;
    setState(std::move(next));
    const SessionIdentity identity = m_host.identity();
    // When the identity changes twice before the timer fires, the first timer finds another
    // identity and skips its load.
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

void PostCommentsController::showActionError(const QString &message)
{
    toast(message, PostDetailToastType::error);
}

void PostCommentsController::toast(const QString &text, PostDetailToastType type)
{
    if (m_host.prompts)
        m_host.prompts->toast(text, type);
}

/*
 * Puts a post, its comments and a composer into one screen frame and keeps them in step with two
 * sources: the page state for the post and its comments controller for the list. Each source
 * pushes whole snapshots, which renderPost and renderComments write into the widgets; input goes
 * back to the state or the controller and shows only with a later snapshot. The constructor
 * therefore builds all widgets, wires them, and subscribes last. A post that answers 404 swaps the
 * list for a moderation view inside the same content widget.
 */
#include "pages/post/post_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/community/content_disposition_view.h"
#include "components/post/post_comment_composer.h"
#include "components/post/post_comment_list_model.h"
#include "components/post/post_comment_list_view.h"
#include "components/post/post_comment_style.h"
#include "components/post/post_comments_footer.h"
#include "components/post/post_detail_labels.h"
#include "components/post/post_detail_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/post/post_action_popover.h"
#include "pages/post/post_detail_body.h"
#include "pages/post/post_detail_page_prompts.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "utils/route_navigator.h"
#include "utils/text.h"
#include "viewmodels/community/content_disposition_view_model.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The composer of the comments sheet keeps to one line when the body has less than this height.
constexpr int kPostSheetCompactHeight = 300;

// What a post that answers 404 shows when the viewer has no moderation case of it: the load error's notice.
QWidget *postDetailNotFoundView(QObject *receiver, const std::function<void()> &retry)
{
    // Made without a parent and handed to the ContentDispositionView as its fallback. The receiver
    // bounds the connection: once it is gone, retry is no longer called.
    auto *view = new AsyncBodyNotice(false);
    view->setObjectName(QStringLiteral("post-detail-not-found"));
    view->setMessage(QStringLiteral("动态详情暂时加载失败"), QStringLiteral("重新加载"), false, true);
    view->actionButton()->setObjectName(QStringLiteral("post-detail-reload"));
    QObject::connect(view, &AsyncBodyNotice::actionTriggered, receiver, retry);
    return view;
}

} // namespace

// Moving the two pointers leaves the objects where they are, so the reference to the prompts that
// open gave the state stays valid. m_prompts is declared before m_state, so the state is destroyed
// first.
PostDetailPage::PostDetailPage(ProviderContainer &container, std::unique_ptr<PostDetailPagePrompts> prompts,
    std::unique_ptr<PostDetailPageState> state, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_prompts(std::move(prompts))
    , m_state(std::move(state))
    , m_navigation(navigation)
{
    const PostDetailArgs args = m_state->args();
    setObjectName(QStringLiteral("post-detail-page"));
    setFocusPolicy(Qt::StrongFocus);
    const PostCommentStyle &s = PostCommentStyle::standard();
    PostDetailPagePrompts::Navigation prompted;
    // The callbacks are handed to the prompts, which may still be waiting for an answer when the
    // page goes, so each one tests the guarded pointer first.
    const QPointer<PostDetailPage> self(this);
    prompted.navigator = [self]() -> RouteNavigator * {
        return self && self->m_navigation ? self->m_navigation->navigatorOf(self) : nullptr;
    };
    prompted.close = [self](bool result) {
        if (self && self->m_navigation)
            self->m_navigation->popIfCurrent(self, result);
    };
    // Without a navigation the page counts as current. m_frame is read only when this is called,
    // and it is still null here: with a navigation, nothing may call it before the frame is made
    // below.
    prompted.isCurrent = [self] { return self && (!self->m_navigation || self->m_frame->isCurrent()); };
    m_prompts->attach(this, std::move(prompted));

    // The column keeps the post and its comments readable in a wide window; the sides show their own colour.
    NuvoScreenFrameOptions frameOptions;
    // commentsOnly settles the title and the bar once, at construction, and is read again at each
    // render; the args have to stay the same for the page's life.
    frameOptions.title = args.commentsOnly ? QStringLiteral("评论") : QStringLiteral("帖子详情");
    frameOptions.columnMaxWidth = PostDetailStyle::standard().contentMaxWidth;
    frameOptions.sideBackground = PostDetailStyle::standard().sideBackground;
    m_frame = NuvoScreenFrame::on(this, frameOptions);
    m_frame->setNavigation(m_navigation);
    m_frame->setRefreshAction([this] { fireAndForget(m_state->refresh()); });
    // Shown as the comments sheet it goes back whether or not a page is pushed above it.
    m_frame->setBackAction([this] {
        if (!m_navigation)
            return;
        if (m_state->args().commentsOnly || m_frame->isCurrent()) {
            // When there is nothing to pop, as for a page opened directly by its route, going back
            // leads to the home screen.
            if (!m_navigation->pop())
                m_navigation->go(QStringLiteral("/home"));
        }
    });
    m_bar = m_frame->appBar();
    if (args.commentsOnly) {
        m_bar->setLeadingIcon(NuvoIconShape::Close);
        m_bar->setLeadingTooltip(QStringLiteral("关闭评论"));
    } else {
        // Exists on the full page only. In the comments sheet m_more stays null, which renderPost
        // and showActions test for.
        m_more = new QToolButton;
        m_more->setObjectName(QStringLiteral("post-detail-more"));
        m_more->setToolTip(QStringLiteral("更多"));
        m_more->setAutoRaise(true);
        m_more->setIcon(NuvoIcons::icon(NuvoIconShape::More, s.body.color, 22));
        m_more->setIconSize(QSize(22, 22));
        // Hidden until renderPost has a loaded post to act on.
        m_more->hide();
        m_bar->addAction(m_more);
        connect(m_more, &QToolButton::clicked, this, &PostDetailPage::showActions);
    }
    AsyncBody::Options bodyOptions;
    bodyOptions.errorIcon = true;
    bodyOptions.retryLabel = QStringLiteral("重新加载");
    m_async = m_frame->asyncBody(bodyOptions);
    m_async->messageView()->setObjectName(QStringLiteral("post-detail-error"));
    m_async->messageView()->actionButton()->setObjectName(QStringLiteral("post-detail-reload"));
    connect(m_async, &AsyncBody::retryRequested, this, [this] { m_state->retry(); });
    // The comments, or in their place the moderation case of a post that answers 404.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("post-detail-content"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_list = new PostCommentListView(Clock::system());
    m_body = new PostDetailBody(container);
    m_list->setHeaderWidget(m_body);
    m_footer = new PostCommentsFooter;
    m_list->setFooterWidget(m_footer);
    m_contentLayout->addWidget(m_list, 1);
    // The content is handed over first and the loading view put in front, to stand until a
    // snapshot decides otherwise.
    m_async->showContent(m_content);
    m_async->showLoading();
    m_composer = new PostCommentComposer;
    m_composer->hide();
    m_frame->setBottomBar(m_composer);
    m_prompts->setComposer(m_composer);

    wireComments();
    // Subscribing comes last because the render methods use the list, body, footer and composer
    // without a null test; a snapshot delivered at once already finds them.
    m_state->subscribe(this, [this](const PostDetailSnapshot &snapshot) { renderPost(snapshot); });
    m_state->comments()->subscribe(this, [this](const PostCommentsSnapshot &snapshot) { renderComments(snapshot); });
}

// Defined here because the header only declares the types the unique_ptrs delete; their full
// definitions are included in this file.
PostDetailPage::~PostDetailPage() = default;

// The prompts come first because the state is built on a reference to them; the page then takes
// over both. It has no parent, so the caller has to place or delete it. If the navigation is
// already gone, the page runs without one.
PostDetailPage *PostDetailPage::open(ProviderContainer &container, PostDetailArgs args, QPointer<PageNavigation> navigation)
{
    auto prompts = std::make_unique<PostDetailPagePrompts>(container);
    auto state = std::make_unique<PostDetailPageState>(container, std::move(args), *prompts);
    return new PostDetailPage(container, std::move(prompts), std::move(state), navigation.data());
}

ContentDispositionView *PostDetailPage::dispositionView() const
{
    return m_disposition;
}

void PostDetailPage::wireComments()
{
    PostCommentsController *comments = m_state->comments();
    const QPointer<PostCommentListView> list(m_list);
    // An empty answer means that there is no measurement, which is not the same as a remaining
    // extent of 0 at the end of the list. The guarded pointer covers a list that is already
    // destroyed.
    comments->setRemainingExtentProbe([list]() -> std::optional<qreal> {
        if (!list || !list->isVisible())
            return std::nullopt;
        return qreal(list->remainingExtent());
    });
    // Scrolling and nearing the end reach the same slot; whether to load more is left to the
    // controller.
    connect(m_list, &PostCommentListView::scrolled, comments, &PostCommentsController::listScrolled);
    connect(m_list, &PostCommentListView::nearEnd, comments, &PostCommentsController::listScrolled);
    connect(m_list, &PostCommentListView::textToggled, comments, &PostCommentsController::toggleCommentText);
    connect(m_list, &PostCommentListView::replyActivated, comments, &PostCommentsController::startReply);
    // The controller is also the connection's context, so the captured pointer is not used after
    // it is gone. The slot starts the task and returns without waiting; the result arrives as a
    // snapshot.
    connect(m_list, &PostCommentListView::likeActivated, comments,
        [comments](qint64 id) { fireAndForget(comments->toggleCommentLike(id)); });
    connect(m_list, &PostCommentListView::menuActivated, comments,
        [comments](qint64 id) { fireAndForget(comments->openCommentMenu(id)); });
    connect(m_list, &PostCommentListView::threadToggled, comments,
        [comments](qint64 id) { fireAndForget(comments->toggleReplies(id)); });
    connect(m_list, &PostCommentListView::threadMoreRequested, comments,
        [comments](qint64 id) { fireAndForget(comments->loadMoreReplies(id)); });
    connect(m_list, &PostCommentListView::firstPageRetryRequested, comments,
        [comments] { fireAndForget(comments->loadComments(true)); });
    connect(m_list, &PostCommentListView::avatarActivated, this, [this](qint64 id) {
        // The comment is looked up again by id, since it may have left the list meanwhile; then
        // the tap does nothing.
        if (const std::optional<CommentItem> comment = m_state->comments()->findComment(id))
            m_state->openUserProfile(comment->author.id, comment->author.isDeletedUser, QStringLiteral("该用户账号已注销"));
    });
    // Retries a failed further page; a failed first page is retried through the list's own signal
    // above.
    connect(m_footer, &PostCommentsFooter::retryRequested, comments,
        [comments] { fireAndForget(comments->retryMoreComments()); });
    connect(m_composer, &PostCommentComposer::textEdited, comments, &PostCommentsController::setComposerText);
    connect(m_composer, &PostCommentComposer::cancelReplyRequested, comments, &PostCommentsController::cancelReply);
    connect(m_composer, &PostCommentComposer::sendRequested, comments,
        [comments] { fireAndForget(comments->submitComment()); });

    // Actions on the post go to the page state, not to the comments controller.
    connect(m_body, &PostDetailBody::likeActivated, this, [this] { fireAndForget(m_state->toggleLike()); });
    connect(m_body, &PostDetailBody::bookmarkActivated, this, [this] { fireAndForget(m_state->toggleBookmark()); });
    connect(m_body, &PostDetailBody::followActivated, this, [this] { fireAndForget(m_state->toggleFollow()); });
    connect(m_body, &PostDetailBody::commentActivated, this, [this] { m_state->focusCommentComposer(); });
    connect(m_body, &PostDetailBody::authorActivated, this, [this] { m_state->openAuthor(); });
    connect(m_body, &PostDetailBody::communityActivated, this, [this] { m_state->openCommunity(); });
}

QWidget *PostDetailPage::contentColumn() const
{
    return m_frame->column();
}

QWidget *PostDetailPage::errorView() const
{
    return m_async->messageView();
}

// Names what stands in the frame now: the loading or error view until there is data, then the
// moderation view or the list.
QWidget *PostDetailPage::currentBody() const
{
    if (m_async->status() != AsyncBody::Status::data)
        return m_async->currentView();
    // isVisibleTo asks whether the view would show if m_content did, so the answer also holds
    // while the window itself is not on screen.
    if (m_disposition && m_disposition->isVisibleTo(m_content))
        return m_disposition;
    return m_list;
}

// A 404 is kept out of the error branch and left to showNotFound, which runs after the chain
// because it swaps what is inside m_content. For a snapshot that is not loaded the method stops
// after hiding the composer and the more button, and the body keeps its last content.
void PostDetailPage::renderPost(const PostDetailSnapshot &snapshot)
{
    using Status = PostDetailSnapshot::Status;
    if (snapshot.status == Status::loading)
        m_async->showLoading();
    else if (snapshot.status == Status::failed && !snapshot.notFound)
        m_async->showError(QStringLiteral("动态详情暂时加载失败"));
    else if (snapshot.post)
        m_async->showContent(m_content);
    showNotFound(snapshot.status == Status::failed && snapshot.notFound);
    // Both conditions are needed: the post is dereferenced below, and a post kept during a reload
    // must not bring the composer back.
    const bool shown = snapshot.status == Status::loaded && snapshot.post;
    if (m_more) {
        m_more->setVisible(shown);
        m_more->setEnabled(!snapshot.deletingPost);
    }
    m_composer->setVisible(shown);
    if (!shown)
        return;
    const FeedPost &post = *snapshot.post;
    PostDetailBodyContent content;
    content.post = post;
    UserDisplayNameArgs person;
    person.userId = post.author.id;
    person.deleted = post.author.isDeletedUser;
    content.authorName = UserDisplayNameContext::userName(this, post.author.displayName, person);
    // Reckoned from the time of this render, so the label moves on only with the next snapshot.
    content.timeLabel = PostDetailLabels::timeLabel(post.publishedAt, Clock::system().now());
    // Only the post of a creator can be followed, and not by its own author.
    content.showFollow = post.creatorId.has_value() && !snapshot.ownPost;
    content.followBusy = snapshot.followBusy;
    content.likePending = snapshot.likePending;
    content.commentsOnly = m_state->args().commentsOnly;
    m_body->setContent(content);
    // A sheet body 299 px high keeps the composer to one line, one of 300 px allows four, and the
    // full page always allows four. The height is the one at this render.
    const bool compact = m_state->args().commentsOnly && m_async->height() < kPostSheetCompactHeight;
    m_composer->setMaximumLines(compact ? 1 : 4);
}

void PostDetailPage::showNotFound(bool notFound)
{
    if (!notFound) {
        // The next 404 reads the case afresh.
        if (m_disposition) {
            m_contentLayout->removeWidget(m_disposition);
            // Deleted later, not at once: the view's own signals call retry, and a snapshot
            // arriving from that call could get here while the view is still emitting. The guarded
            // pointer turns null on deletion.
            m_disposition->deleteLater();
        }
        m_list->show();
        return;
    }
    // Further 404 snapshots in a row keep the view they find, so the case is not asked for again.
    if (!m_disposition) {
        // Created only for a 404, so a post that loads never asks for a moderation case.
        QWidget *fallback = postDetailNotFoundView(this, [this] { m_state->retry(); });
        m_disposition = new ContentDispositionView(
            m_state->makeDisposition(), fallback);
        connect(m_disposition, &ContentDispositionView::statusRefreshed, this, [this] { m_state->retry(); });
        connect(m_disposition, &ContentDispositionView::disputeRequested, this, [this](const QString &prefix) {
            // A dispute opens as a route, so without a navigation the request is dropped. The
            // navigator is passed guarded because the task may outlive it.
            if (m_navigation)
                fireAndForget(ContentDispositionView::openDispute(QPointer<RouteNavigator>(m_navigation->navigatorOf(this)), prefix));
        });
        m_contentLayout->addWidget(m_disposition, 1);
    }
    m_list->hide();
    m_disposition->show();
    // Needed here as well: a 404 may carry no post, and then no branch of renderPost has replaced
    // the loading view.
    m_async->showContent(m_content);
}

void PostDetailPage::renderComments(const PostCommentsSnapshot &snapshot)
{
    PostCommentListContent content;
    content.comments = snapshot.comments;
    content.loading = snapshot.loadingComments;
    // Loading hides an earlier error, so a retry shows progress and not the old failure.
    content.failed = !snapshot.loadingComments && snapshot.commentsError.has_value();
    content.viewerId = m_state->viewerId();
    content.highlightedCommentId = snapshot.highlightedCommentId;
    content.expandedTextIds = snapshot.expandedTextIds;
    content.loadingReplyIds = snapshot.loadingReplyIds;
    content.expandedThreadIds = snapshot.expandedThreadIds;
    content.failedReplyIds = snapshot.failedReplyIds;
    content.likingCommentIds = snapshot.likingCommentIds;
    m_list->setContent(content);

    using Mode = PostCommentsFooter::Mode;
    Mode mode = Mode::hidden;
    const bool listed = !snapshot.loadingComments && !snapshot.commentsError;
    // The footer speaks only below a settled first page. With 20 comments it offers more or marks
    // the end, depending on hasMore; an empty list with no further load or error hides it. Loading
    // is tested before the error, so a retry replaces the failure.
    if (listed && (!snapshot.comments.isEmpty() || snapshot.loadingMore || snapshot.moreError)) {
        mode = snapshot.loadingMore ? Mode::loading
            : snapshot.moreError    ? Mode::failed
            : snapshot.hasMore      ? Mode::more
                                    : Mode::end;
    }
    m_footer->setMode(mode);

    // The controller owns the text: an edit leaves through textEdited and comes back here. Text
    // put only into the composer would be overwritten by the next snapshot.
    m_composer->setText(snapshot.composerText);
    m_composer->setSubmitting(snapshot.submitting);
    // Left empty when no reply is under way, which takes the earlier target off the composer.
    std::optional<QString> target;
    if (snapshot.replyTarget) {
        UserDisplayNameArgs person;
        person.userId = snapshot.replyTarget->author.id;
        person.deleted = snapshot.replyTarget->author.isDeletedUser;
        target = UserDisplayNameContext::userName(this, snapshot.replyTarget->author.displayName, person);
    }
    m_composer->setReplyTarget(target);

    // Each request scrolls once. Request 1 for comment 42 moves m_revealed from 0 to 1; later
    // snapshots that still carry 1 leave the scroll position alone. A request without a comment id
    // is not recorded, so it is served once the id arrives.
    if (snapshot.revealHighlightRequest != m_revealed && snapshot.highlightedCommentId) {
        m_revealed = snapshot.revealHighlightRequest;
        const qint64 id = *snapshot.highlightedCommentId;
        const QPointer<PostCommentListView> list(m_list);
        // Put off to the next turn of the event loop, so the list can first lay out the content
        // set above.
        QTimer::singleShot(0, this, [list, id] {
            if (list)
                list->revealComment(id);
        });
    }
}

void PostDetailPage::showActions()
{
    if (!m_more || !m_state->state().post)
        return;
    const QList<PostDetailActionItem> items = m_state->actionItems();
    // The lambda captures nothing: its parameters are copied into the coroutine and live across
    // the waits, while captures would die with the lambda when showActions returns.
    auto run = [](QPointer<PostDetailPage> self, QList<PostDetailActionItem> items) -> QCoro::Task<void> {
        auto *popover = new PostActionPopover(self->m_more, items);
        const std::optional<int> chosen = co_await popover->result();
        // The page may have closed while the card was open, and a dismissed card gives no index.
        // The index is checked against the same list the card was built from, so the row and its
        // action match.
        if (!self || !chosen || *chosen < 0 || *chosen >= items.size())
            co_return;
        auto acting = self->m_state->runAction(items.at(*chosen).action);
        // Nothing uses self after this wait, since the action may have closed the page.
        co_await std::move(acting);
    };
    fireAndForget(run(QPointer<PostDetailPage>(this), items));
}

void PostDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/posts/:post_id"), [navigation, providers](const RouteState &state) -> QWidget * {
        const std::optional<qint64> postId = state.integerId(QStringLiteral("post_id"));
        // An id that is not an integer, as in "/posts/abc", yields no page.
        if (!postId)
            return nullptr;
        PostDetailArgs args;
        args.postId = *postId;
        // "/posts/7?comment_id=42" opens post 7 and passes on comment 42.
        args.commentId = state.queryInteger(QStringLiteral("comment_id"));
        return open(*providers, args, navigation);
    });
}

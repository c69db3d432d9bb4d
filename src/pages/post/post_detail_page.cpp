#include "pages/post/post_detail_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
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
#include "utils/route_navigator.h"
#include "utils/text.h"
#include "viewmodels/community/content_disposition_view_model.h"
#include "viewmodels/post/post_comments_controller.h"
#include "viewmodels/post/post_detail_page_state.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The composer of the comments sheet keeps to one line when the body has less than this height.
constexpr int kPostSheetCompactHeight = 300;

// The icon, the notice and its button, centred; nothing here scrolls (a scrolling notice squeezed between the
// stretches showed a stray scroll bar).
QWidget *postDetailErrorView(QObject *receiver, const std::function<void()> &retry)
{
    const PostCommentStyle &s = PostCommentStyle::standard();
    const AsyncBodyStyle &notice = AsyncBodyStyle::standard();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("post-detail-error"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(notice.sideInset, notice.sideInset, notice.sideInset, notice.sideInset);
    layout->setSpacing(0);
    layout->addStretch(1);
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(NuvoIconShape::CloudOff, s.muted, 48).pixmap(48, 48));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(notice.spinnerGap);
    auto *text = new NuvoLabel(QStringLiteral("动态详情暂时加载失败"));
    text->setObjectName(QStringLiteral("post-detail-error-text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setFont(notice.text.font);
    text->setStyleSheet(notice.text.styleSheet());
    layout->addWidget(text);
    layout->addSpacing(notice.actionGap);
    auto *reload = new QPushButton(QStringLiteral("重新加载"));
    reload->setObjectName(QStringLiteral("post-detail-reload"));
    reload->setCursor(Qt::PointingHandCursor);
    NuvoTheme::setButtonKind(reload, NuvoButtonKind::Text);
    QObject::connect(reload, &QPushButton::clicked, receiver, retry);
    layout->addWidget(reload, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// Holds its one child in a centred column at most the style's content width wide.
class PostDetailColumnHolder final : public QWidget {
public:
    using QWidget::QWidget;

    void setColumn(QWidget *column)
    {
        m_column = column;
        column->setParent(this);
        placeColumn();
    }

protected:
    void resizeEvent(QResizeEvent *) override { placeColumn(); }

private:
    void placeColumn()
    {
        if (!m_column)
            return;
        const int column = std::min(width(), PostDetailStyle::standard().contentMaxWidth);
        m_column->setGeometry((width() - column) / 2, 0, column, height());
    }

    QWidget *m_column = nullptr;
};

} // namespace

PostDetailPage::PostDetailPage(ProviderContainer &container, PostDetailArgs args, QPointer<AppRouter> router, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_router(router)
{
    setObjectName(QStringLiteral("post-detail-page"));
    setFocusPolicy(Qt::StrongFocus);
    const PostCommentStyle &s = PostCommentStyle::standard();
    PostDetailPagePrompts::Navigation navigation;
    const QPointer<PostDetailPage> self(this);
    navigation.navigator = [self]() -> RouteNavigator * {
        return self && self->m_router ? self->m_router->navigatorOf(self) : nullptr;
    };
    navigation.close = [self](bool result) {
        if (self && self->m_router && self->m_router->currentPage() == self)
            self->m_router->pop(result);
    };
    navigation.isCurrent = [self] { return self && (!self->m_router || self->m_router->currentPage() == self); };
    m_prompts = std::make_unique<PostDetailPagePrompts>(this, container, std::move(navigation));
    m_state = std::make_unique<PostDetailPageState>(container, args, *m_prompts);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new NuvoSecondaryAppBar(args.commentsOnly ? QStringLiteral("评论") : QStringLiteral("帖子详情"));
    if (args.commentsOnly) {
        m_bar->setLeadingIcon(NuvoIconShape::Close);
        m_bar->setLeadingTooltip(QStringLiteral("关闭评论"));
    } else {
        m_bar->setLeadingTooltip(QStringLiteral("返回"));
        m_more = new QToolButton;
        m_more->setObjectName(QStringLiteral("post-detail-more"));
        m_more->setToolTip(QStringLiteral("更多"));
        m_more->setAutoRaise(true);
        m_more->setIcon(NuvoIcons::icon(NuvoIconShape::More, s.body.color, 22));
        m_more->setIconSize(QSize(22, 22));
        m_more->hide();
        m_bar->addAction(m_more);
        connect(m_more, &QToolButton::clicked, this, &PostDetailPage::showActions);
    }
    connect(m_bar, &NuvoSecondaryAppBar::leadingPressed, this, [this] {
        if (!m_router)
            return;
        if (m_state->args().commentsOnly || m_router->currentPage() == this) {
            if (!m_router->pop())
                m_router->go(QStringLiteral("/home"));
        }
    });
    layout->addWidget(m_bar);

    // The column keeps the post and its comments readable in a wide window; the sides show the page background.
    auto *columnHolder = new PostDetailColumnHolder;
    m_columnHolder = columnHolder;
    m_columnHolder->setObjectName(QStringLiteral("post-detail-column-holder"));
    m_columnHolder->setAutoFillBackground(true);
    QPalette sides = m_columnHolder->palette();
    sides.setColor(QPalette::Window, PostDetailStyle::standard().sideBackground);
    m_columnHolder->setPalette(sides);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("post-detail-column"));
    auto *columnLayout = new QVBoxLayout(m_column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    auto *holder = new QWidget;
    m_stack = new QStackedLayout(holder);
    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new NuvoSpinner(28, 3, s.accent), 0, Qt::AlignCenter);
    m_error = postDetailErrorView(this, [this] { m_state->retry(); });
    m_list = new PostCommentListView(Clock::system());
    m_body = new PostDetailBody(container);
    m_list->setHeaderWidget(m_body);
    m_footer = new PostCommentsFooter;
    m_list->setFooterWidget(m_footer);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_list);
    columnLayout->addWidget(holder, 1);
    m_composer = new PostCommentComposer;
    m_composer->hide();
    columnLayout->addWidget(m_composer);
    columnHolder->setColumn(m_column);
    layout->addWidget(m_columnHolder, 1);
    m_prompts->setComposer(m_composer);

    wireComments();
    m_state->subscribe(this, [this](const PostDetailSnapshot &snapshot) { renderPost(snapshot); });
    m_state->comments()->subscribe(this, [this](const PostCommentsSnapshot &snapshot) { renderComments(snapshot); });
}

PostDetailPage::~PostDetailPage() = default;

ContentDispositionView *PostDetailPage::dispositionView() const
{
    return m_disposition;
}

void PostDetailPage::wireComments()
{
    PostCommentsController *comments = m_state->comments();
    const QPointer<PostCommentListView> list(m_list);
    comments->setRemainingExtentProbe([list]() -> std::optional<qreal> {
        if (!list || !list->isVisible())
            return std::nullopt;
        return qreal(list->remainingExtent());
    });
    connect(m_list, &PostCommentListView::scrolled, comments, &PostCommentsController::listScrolled);
    connect(m_list, &PostCommentListView::nearEnd, comments, &PostCommentsController::listScrolled);
    connect(m_list, &PostCommentListView::textToggled, comments, &PostCommentsController::toggleCommentText);
    connect(m_list, &PostCommentListView::replyActivated, comments, &PostCommentsController::startReply);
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
        if (const std::optional<CommentItem> comment = m_state->comments()->findComment(id))
            m_state->openUserProfile(comment->author.id, comment->author.isDeletedUser, QStringLiteral("该用户账号已注销"));
    });
    connect(m_footer, &PostCommentsFooter::retryRequested, comments,
        [comments] { fireAndForget(comments->retryMoreComments()); });
    connect(m_composer, &PostCommentComposer::textEdited, comments, &PostCommentsController::setComposerText);
    connect(m_composer, &PostCommentComposer::cancelReplyRequested, comments, &PostCommentsController::cancelReply);
    connect(m_composer, &PostCommentComposer::sendRequested, comments,
        [comments] { fireAndForget(comments->submitComment()); });

    connect(m_body, &PostDetailBody::likeActivated, this, [this] { fireAndForget(m_state->toggleLike()); });
    connect(m_body, &PostDetailBody::bookmarkActivated, this, [this] { fireAndForget(m_state->toggleBookmark()); });
    connect(m_body, &PostDetailBody::followActivated, this, [this] { fireAndForget(m_state->toggleFollow()); });
    connect(m_body, &PostDetailBody::commentActivated, this, [this] { m_state->focusCommentComposer(); });
    connect(m_body, &PostDetailBody::authorActivated, this, [this] { m_state->openAuthor(); });
    connect(m_body, &PostDetailBody::communityActivated, this, [this] { m_state->openCommunity(); });
}

QWidget *PostDetailPage::currentBody() const
{
    return m_stack->currentWidget();
}

void PostDetailPage::renderPost(const PostDetailSnapshot &snapshot)
{
    using Status = PostDetailSnapshot::Status;
    if (snapshot.status == Status::loading)
        m_stack->setCurrentWidget(m_loading);
    else if (snapshot.status == Status::failed && !snapshot.notFound)
        m_stack->setCurrentWidget(m_error);
    else if (snapshot.post)
        m_stack->setCurrentWidget(m_list);
    showNotFound(snapshot.status == Status::failed && snapshot.notFound);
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
    content.timeLabel = PostDetailLabels::timeLabel(post.publishedAt, Clock::system().now());
    content.showFollow = post.creatorId.has_value() && !snapshot.ownPost;
    content.followBusy = snapshot.followBusy;
    content.likePending = snapshot.likePending;
    content.commentsOnly = m_state->args().commentsOnly;
    m_body->setContent(content);
    const bool compact = m_state->args().commentsOnly && m_stack->parentWidget()->height() < kPostSheetCompactHeight;
    m_composer->setMaximumLines(compact ? 1 : 4);
}

void PostDetailPage::showNotFound(bool notFound)
{
    if (!notFound) {
        // The next 404 reads the case afresh.
        if (m_disposition) {
            m_stack->removeWidget(m_disposition);
            m_disposition->deleteLater();
        }
        return;
    }
    if (!m_disposition) {
        // Created only for a 404, so a post that loads never asks for a moderation case.
        QWidget *fallback = postDetailErrorView(this, [this] { m_state->retry(); });
        fallback->setObjectName(QStringLiteral("post-detail-not-found"));
        m_disposition = new ContentDispositionView(
            std::make_shared<ContentDispositionViewModel>(m_container, m_state->args().postId), fallback);
        connect(m_disposition, &ContentDispositionView::statusRefreshed, this, [this] { m_state->retry(); });
        connect(m_disposition, &ContentDispositionView::disputeRequested, this, [this](const QString &prefix) {
            if (m_router)
                fireAndForget(ContentDispositionView::openDispute(QPointer<RouteNavigator>(m_router->navigatorOf(this)), prefix));
        });
        m_stack->addWidget(m_disposition);
    }
    m_stack->setCurrentWidget(m_disposition);
}

void PostDetailPage::renderComments(const PostCommentsSnapshot &snapshot)
{
    PostCommentListContent content;
    content.comments = snapshot.comments;
    content.loading = snapshot.loadingComments;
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
    if (listed && (!snapshot.comments.isEmpty() || snapshot.loadingMore || snapshot.moreError)) {
        mode = snapshot.loadingMore ? Mode::loading
            : snapshot.moreError    ? Mode::failed
            : snapshot.hasMore      ? Mode::more
                                    : Mode::end;
    }
    m_footer->setMode(mode);

    m_composer->setText(snapshot.composerText);
    m_composer->setSubmitting(snapshot.submitting);
    std::optional<QString> target;
    if (snapshot.replyTarget) {
        UserDisplayNameArgs person;
        person.userId = snapshot.replyTarget->author.id;
        person.deleted = snapshot.replyTarget->author.isDeletedUser;
        target = UserDisplayNameContext::userName(this, snapshot.replyTarget->author.displayName, person);
    }
    m_composer->setReplyTarget(target);

    if (snapshot.revealHighlightRequest != m_revealed && snapshot.highlightedCommentId) {
        m_revealed = snapshot.revealHighlightRequest;
        const qint64 id = *snapshot.highlightedCommentId;
        const QPointer<PostCommentListView> list(m_list);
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
    auto run = [](QPointer<PostDetailPage> self, QList<PostDetailActionItem> items) -> QCoro::Task<void> {
        auto *popover = new PostActionPopover(self->m_more, items);
        const std::optional<int> chosen = co_await popover->result();
        if (!self || !chosen || *chosen < 0 || *chosen >= items.size())
            co_return;
        auto acting = self->m_state->runAction(items.at(*chosen).action);
        co_await std::move(acting);
    };
    fireAndForget(run(QPointer<PostDetailPage>(this), items));
}

void PostDetailPage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        fireAndForget(m_state->refresh());
        return;
    }
    QWidget::keyPressEvent(event);
}

void PostDetailPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<AppRouter> owner(&router);
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/posts/:post_id"), [owner, providers](const RouteState &state) -> QWidget * {
        const std::optional<qint64> postId = state.integerId(QStringLiteral("post_id"));
        if (!postId)
            return nullptr;
        PostDetailArgs args;
        args.postId = *postId;
        args.commentId = state.queryInteger(QStringLiteral("comment_id"));
        return new PostDetailPage(*providers, args, owner);
    });
}

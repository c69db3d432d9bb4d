/*
 * Joins a list view to the card delegate, the pool of image blocks and the post actions. Mouse
 * events come in through an event filter on the viewport and keys through one on the view; a point
 * is resolved first to a row, then by the delegate to a control, and the click either runs an
 * action or emits a signal for the screen. The view has to be attached first, since without it
 * points match no card and events pass through. While likes are pending, a timer keeps repainting
 * the viewport.
 */
#include "components/post/post_feed_card_list.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_label.h"
#include "components/post/post_feed_card_delegate.h"
#include "components/post/post_feed_card_media_pool.h"
#include "stores/paging/paged_list_model.h"
#include "viewmodels/post/post_list_actions.h"
#include "viewmodels/post/post_media_grid_controller.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

namespace {

// One repaint every 40 ms, which is 25 per second.
constexpr int kFeedCardSpinnerFrameMs = 40;

} // namespace

PostFeedCardList::PostFeedCardList(PostMediaSource media, PostListActions *actions, QObject *parent)
    : QObject(parent)
    , m_mediaSource(media)
    , m_actions(actions)
    , m_delegate(new PostFeedCardDelegate(actions, this))
{
    m_spinner = new QTimer(this);
    m_spinner->setInterval(kFeedCardSpinnerFrameMs);
    // The cards are painted and have no widgets that could animate themselves, so each frame
    // repaints the viewport. The view may be gone by then, or not attached yet.
    connect(m_spinner, &QTimer::timeout, this, [this] {
        if (m_view)
            m_view->viewport()->update();
    });
    if (actions) {
        // The action rows are painted from this state, so a change needs a repaint as well as a
        // check whether the spinner should run.
        connect(actions, &StateHolderBase::stateChanged, this, [this] {
            if (m_view)
                m_view->viewport()->update();
            syncSpinner();
        });
    }
}

PostFeedCardList::~PostFeedCardList() = default;

void PostFeedCardList::attach(QAbstractItemView *view)
{
    // While the first view lives, a second call changes nothing, so the pool and the filters are
    // set up only once for it.
    if (m_view || !view)
        return;
    m_view = view;
    m_viewObject = view;
    m_viewportObject = view->viewport();
    m_media = new PostFeedCardMediaPool(m_mediaSource, view, this);
    m_delegate->attach(view, m_media);
    // Blocks change while rows are painted: the row is measured again after the paint.
    connect(m_media, &PostFeedCardMediaPool::blockChanged, this, &PostFeedCardList::onBlockChanged, Qt::QueuedConnection);
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    view->setMouseTracking(true);
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
}

void PostFeedCardList::setImageLoader(ImageLoader *loader)
{
    m_delegate->setImageLoader(loader);
    if (m_media)
        m_media->setImageLoader(loader);
}

void PostFeedCardList::syncSpinner()
{
    const bool spinning = m_actions && !m_actions->state().interactions.pendingLikes.isEmpty();
    // Started only when idle: start() on a running timer begins its interval anew, so frequent
    // state changes would keep putting off the next frame. When the actions object is gone,
    // spinning is false and the timer stops.
    if (spinning && !m_spinner->isActive())
        m_spinner->start();
    else if (!spinning)
        m_spinner->stop();
}

void PostFeedCardList::onBlockChanged(const QModelIndex &row, bool heightChanged)
{
    postFeedBlockChanged(m_view.data(), row, heightChanged);
}

QModelIndex PostFeedCardList::cardAt(const QPoint &point) const
{
    if (!m_view)
        return {};
    const QModelIndex index = m_view->indexAt(point);
    // A row that answers no card content counts as no card, just like the empty space below the
    // rows.
    return PostFeedCardDelegate::contentOf(index) ? index : QModelIndex();
}

// The result tells whether the point was on a card, not whether something happened: a busy follow
// button or a card that is not tappable still takes the click.
bool PostFeedCardList::activateAt(const QPoint &point)
{
    const QModelIndex index = cardAt(point);
    if (!index.isValid())
        return false;
    const std::optional<PostFeedCardContent> content = PostFeedCardDelegate::contentOf(index);
    const PostFeedCardDelegate::HitResult hit = m_delegate->hitAt(index, m_view->visualRect(index), point);
    // Null when the pool holds no block for this post; the image cases below then do nothing.
    PostMediaGridController *block = m_media ? m_media->existing(content->media.postId) : nullptr;
    const FeedPost &post = content->post;
    using Hit = PostFeedCardDelegate::Hit;
    switch (hit.hit) {
    case Hit::none:
        return false;
    case Hit::card:
        if (content->tappable)
            Q_EMIT postActivated(post);
        break;
    case Hit::avatar:
    case Hit::name:
        Q_EMIT authorActivated(post);
        break;
    case Hit::follow:
        // While a follow request is running, further clicks are dropped instead of asking the
        // screen again.
        if (content->follow && !content->follow->busy)
            Q_EMIT followActivated(post);
        break;
    case Hit::menu:
        if (content->menuToolTip) {
            const std::optional<PostFeedCardLayout> l = m_delegate->layoutFor(index, m_view->visualRect(index).width());
            // The layout is relative to the row and visualRect to the viewport, so the row's
            // corner is added before mapping to the screen. In a row starting at 240, a button
            // whose bottom is at 40 gives 280.
            const QPoint corner = m_view->visualRect(index).topLeft() + (l ? l->menu.bottomLeft() : QPoint());
            Q_EMIT menuActivated(post, m_view->viewport()->mapToGlobal(corner));
        }
        break;
    case Hit::footer:
        Q_EMIT footerActivated(post);
        break;
    case Hit::mediaTile:
        if (block && hit.tile < block->state().tiles.size() && block->state().tiles.at(hit.tile).tappable) {
            auto opening = block->openAlbum(hit.tile);
            fireAndForget(std::move(opening));
        }
        break;
    case Hit::mediaRetryImage:
        m_delegate->retryImage(index, hit.tile);
        break;
    case Hit::mediaStatus:
        if (block && block->state().statusEnabled)
            block->retry();
        break;
    case Hit::mediaUnavailable:
        if (block)
            block->retryUnavailable();
        break;
    case Hit::like:
        if (m_actions) {
            // The task is handed over and the click does not wait for its outcome; comments and
            // share work the same way.
            auto liking = m_actions->toggleLike(post);
            fireAndForget(std::move(liking));
        }
        break;
    case Hit::comment:
        if (m_actions) {
            auto opening = m_actions->openComments(post.id);
            fireAndForget(std::move(opening));
        }
        break;
    case Hit::share:
        if (m_actions) {
            auto sharing = m_actions->share(post.id);
            fireAndForget(std::move(sharing));
        }
        break;
    }
    return true;
}

// Returning true ends the event here; false lets the view handle it as usual.
bool PostFeedCardList::eventFilter(QObject *watched, QEvent *event)
{
    if (m_view.isNull())
        return false;
    if (watched == m_viewObject) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Return is the main key and Enter the one on the keypad. Other keys, and these two on
            // a card that is not tappable, go on to the view, so the arrow keys still move the
            // current row.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                const QModelIndex current = m_view->currentIndex();
                const std::optional<PostFeedCardContent> content = PostFeedCardDelegate::contentOf(current);
                if (content && content->tappable) {
                    Q_EMIT postActivated(content->post);
                    return true;
                }
            }
        }
        return false;
    }
    if (watched != m_viewportObject)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = cardAt(point);
        const PostFeedCardDelegate::Hit hit
            = index.isValid() ? m_delegate->hitAt(index, m_view->visualRect(index), point).hit : PostFeedCardDelegate::Hit::none;
        // Also called when no card is under the mouse, which clears the hover look of the control
        // it has left.
        m_delegate->setHovered(index, hit);
        if (index.isValid() && hit != PostFeedCardDelegate::Hit::none)
            m_view->viewport()->setCursor(Qt::PointingHandCursor);
        else if (index.isValid())
            m_view->viewport()->unsetCursor();
        return false;
    }
    case QEvent::Leave:
        // No move event follows once the mouse is outside, so the hover look has to be cleared
        // here.
        m_delegate->setHovered({}, PostFeedCardDelegate::Hit::none);
        return false;
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click in place of a press. Handling it
    // as a press lets both clicks act: press, release, double click, release activates twice.
    case QEvent::MouseButtonDblClick: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = cardAt(mouse->position().toPoint());
        m_pressedOnCard = index.isValid() && mouse->button() == Qt::LeftButton;
        if (m_pressedOnCard) {
            // The press is kept from the view, so the row is made current here; Enter then applies
            // to the card last pressed.
            m_view->setCurrentIndex(index);
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressedOnCard || mouse->button() != Qt::LeftButton)
            return false;
        // Cleared before acting, because a slot may open a dialog with its own event loop, and
        // events arriving there must not find the press still open.
        m_pressedOnCard = false;
        activateAt(mouse->position().toPoint());
        return true;
    }
    case QEvent::ContextMenu: {
        const auto *menu = static_cast<QContextMenuEvent *>(event);
        const QModelIndex index = cardAt(menu->pos());
        const std::optional<PostFeedCardContent> content = PostFeedCardDelegate::contentOf(index);
        if (!content)
            return false;
        Q_EMIT contextMenuRequested(content->post, menu->globalPos());
        return true;
    }
    case QEvent::ToolTip: {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = cardAt(help->pos());
        if (!index.isValid())
            return false;
        const QString tip = m_delegate->toolTipAt(index, m_view->visualRect(index), help->pos());
        // An empty tip takes down the one still showing from the previous control. The event ends
        // here either way, so the view does not look for a tooltip of its own.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), nuvoPlainToolTip(tip), m_view->viewport());
        return true;
    }
    default:
        return false;
    }
}

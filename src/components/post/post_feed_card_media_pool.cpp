/*
 * Keeps one live controller per post id and decides which of them count as on screen. Callers ask
 * viewFor for a look or size and controllerFor for a live block; the latter queues a visibility
 * check, and scrolling starts one through a timer. A check tells each block whether its row
 * overlaps the viewport, then trims the least recently used ones. State changes come back through
 * onBlockChanged, which compares height keys and emits blockChanged, so estimates and blocks must
 * share one key formula.
 */
#include "components/post/post_feed_card_media_pool.h"

#include "async/event_loop.h"
#include "components/common/nuvo_toast.h"
#include "components/post/post_album.h"
#include "components/post/post_media_style.h"
#include "platform/images/image_loader.h"
#include "utils/clock_timer.h"
#include "viewmodels/post/post_media_grid_controller.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// Held by shared_ptr so that a copy taken from the hash keeps it alive while a signal runs.
// lastUse orders trimming; lastHeightKey is -1 until a height is known.
struct PostFeedCardMediaPool::Block final {
    std::unique_ptr<PostMediaGridController> controller;
    QPersistentModelIndex row;
    quint64 lastUse = 0;
    qreal lastHeightKey = -1;
};

namespace {

// What makes a block's row change height: its kind, its tile count and aspect, and its status line.
qreal feedCardMediaHeightKey(const PostMediaGridView &view)
{
    // Folds four values into one number that is only compared for equality: kind 1, 3 tiles,
    // aspect 1.0 and no status line give 1000003 + 3027 + 97 = 1003127.
    return int(view.kind) * 1000003.0 + view.tileCount() * 1009.0 + view.singleAspect * 97.0
        + (view.statusText ? 1 : 0);
}

} // namespace

PostFeedCardMediaPool::PostFeedCardMediaPool(PostMediaSource media, QAbstractItemView *view, QObject *parent)
    : QObject(parent)
    , m_media(media)
    , m_view(view)
{
    m_scrollTimer = media.createTimer();
    connect(m_scrollTimer.get(), &ClockTimer::timeout, this, &PostFeedCardMediaPool::checkVisibility);
    if (view) {
        for (QScrollBar *bar : { view->verticalScrollBar(), view->horizontalScrollBar() })
            connect(bar, &QScrollBar::valueChanged, this, &PostFeedCardMediaPool::scrolled);
    }
    // The loader is kept as well as passed on, because controllerFor hands m_loader to each block
    // made later.
    media.followLoader(this, [this](const std::shared_ptr<PostMediaLoader> &loader) {
        m_loader = loader;
        for (const std::shared_ptr<Block> &block : std::as_const(m_blocks))
            block->controller->setLoader(loader);
    });
}

// Defined here because destroying the unique_ptr to ClockTimer needs the complete type, which the
// header only forward declares.
PostFeedCardMediaPool::~PostFeedCardMediaPool() = default;

void PostFeedCardMediaPool::setImageLoader(ImageLoader *loader)
{
    m_imageLoader = loader;
}

// A live block answers only while its content equals the request; otherwise a cached estimate of
// the same width does, or a new one is computed. No block is created, so measuring a row takes no
// place in the pool.
PostMediaGridView PostFeedCardMediaPool::viewFor(const PostMediaGridContent &content) const
{
    if (const auto block = m_blocks.value(content.postId); block && block->controller->content() == content)
        return block->controller->state();
    const auto cached = m_estimates.constFind(content.postId);
    if (cached != m_estimates.constEnd() && cached->maxWidth == content.maxWidth)
        return *cached;
    // What a block shows before it is on screen: its placeholders, so the row keeps its height later.
    PostMediaGridContent unset;
    unset.postId = -1;
    PostMediaGridController estimate(std::move(unset), PostMediaGridEnvironment {});
    estimate.setContent(content);
    // Above 4 * 48 = 192 entries the whole cache is dropped; estimates are computed again on
    // demand.
    if (m_estimates.size() > 4 * kKeptOffScreen)
        m_estimates.clear();
    m_estimates.insert(content.postId, estimate.state());
    return estimate.state();
}

PostMediaGridController *PostFeedCardMediaPool::existing(qint64 postId) const
{
    // An unknown id gives null, and lastUse is left alone, so a lookup does not protect a block
    // from trimming.
    const auto block = m_blocks.value(postId);
    return block ? block->controller.get() : nullptr;
}

// The pool keeps ownership: the returned pointer is valid until a trim removes the block.
PostMediaGridController *PostFeedCardMediaPool::controllerFor(const PostMediaGridContent &content, const QModelIndex &row)
{
    std::shared_ptr<Block> &block = m_blocks[content.postId];
    if (!block) {
        block = std::make_shared<Block>();
        const QPointer<QAbstractItemView> view = m_view;
        const QPointer<PostFeedCardMediaPool> self(this);
        PostMediaGridEnvironment environment = m_media.gridEnvironment();
        environment.showAlbum = [view, self, media = m_media](PostAlbumArgs args) -> QCoro::Task<void> {
            if (!view || !self)
                co_return;
            // The captures are read before the await, because they live in the lambda object,
            // while args and showing live in the coroutine frame.
            auto showing
                = PostAlbum::show(QPointer<QWidget>(view.data()), media, std::move(args), self->m_imageLoader);
            co_await std::move(showing);
        };
        environment.showToast = [view](const QString &message) {
            if (view)
                NuvoToast::show(view, message);
        };
        block->controller = std::make_unique<PostMediaGridController>(content, std::move(environment));
        block->controller->setLoader(m_loader);
        // Measured from the estimate the row was first measured with.
        const auto estimate = m_estimates.constFind(content.postId);
        block->lastHeightKey = estimate != m_estimates.constEnd() ? feedCardMediaHeightKey(*estimate) : -1;
        const qint64 postId = content.postId;
        // Captures the id, not the block reference, which a later insertion into the hash could
        // invalidate.
        connect(block->controller.get(), &StateHolderBase::stateChanged, this,
            [this, postId] { onBlockChanged(postId); });
        if (feedCardMediaHeightKey(block->controller->state()) != block->lastHeightKey)
            onBlockChanged(postId);
    } else {
        block->controller->setContent(content);
    }
    // A persistent index follows its row when others are inserted or removed, and turns invalid
    // when the row itself goes.
    block->row = QPersistentModelIndex(row);
    block->lastUse = ++m_useCounter;
    m_estimates.remove(content.postId);
    queueCheck();
    return block->controller.get();
}

// The local shared_ptr keeps the block alive while slots run. The new key is stored before
// emitting, so a nested change compares against it.
void PostFeedCardMediaPool::onBlockChanged(qint64 postId)
{
    const auto block = m_blocks.value(postId);
    if (!block)
        return;
    const qreal key = feedCardMediaHeightKey(block->controller->state());
    const bool heightChanged = key != block->lastHeightKey;
    block->lastHeightKey = key;
    if (block->row.isValid())
        Q_EMIT blockChanged(block->row, heightChanged);
}

// A running timer is not restarted, so a long scroll still gets checks along the way instead of
// one at its end.
void PostFeedCardMediaPool::scrolled()
{
    if (!m_scrollTimer->isActive())
        m_scrollTimer->start(
            std::chrono::duration_cast<std::chrono::milliseconds>(PostMediaStyle::standard().visibilityInterval), true);
}

void PostFeedCardMediaPool::queueCheck()
{
    if (m_checkQueued)
        return;
    m_checkQueued = true;
    postToLoop(this, [this] {
        // Cleared before the check, so a request made during it queues another.
        m_checkQueued = false;
        checkVisibility();
    });
}

// With the view gone, hidden or without area, every block is told it is off screen, as is a block
// whose row was removed.
void PostFeedCardMediaPool::checkVisibility()
{
    QWidget *viewport = m_view ? m_view->viewport() : nullptr;
    const bool shown = viewport && m_view->isVisible() && viewport->width() > 0 && viewport->height() > 0;
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        Block &block = **it;
        bool onScreen = false;
        if (shown && block.row.isValid()) {
            // Edges that only touch do not count.
            onScreen = m_view->visualRect(block.row).intersects(viewport->rect());
        }
        block.controller->setOnScreen(onScreen);
    }
    trim();
}

// Blocks on screen or opening are not candidates, so the pool can hold more than 48. With 50
// candidates, the sort puts the lowest lastUse first and the first 2 go. Ids are collected first
// because removal would disturb the iteration.
void PostFeedCardMediaPool::trim()
{
    QList<std::pair<quint64, qint64>> offScreen;
    for (auto it = m_blocks.cbegin(); it != m_blocks.cend(); ++it) {
        if (!(*it)->controller->isOnScreen() && !(*it)->controller->isOpening())
            offScreen.append({ (*it)->lastUse, it.key() });
    }
    if (offScreen.size() <= kKeptOffScreen)
        return;
    std::sort(offScreen.begin(), offScreen.end());
    for (qsizetype i = 0; i < offScreen.size() - kKeptOffScreen; ++i)
        m_blocks.remove(offScreen.at(i).second);
}

// A 200x100 image in a 100x100 box scales by 0.5 to 100x50 when contained, and by 1 when filling,
// so 50 px stick out on each side. No clip is set here; cropping relies on the caller's.
void postFeedDrawPicture(QPainter &painter, const QImage &image, const QRectF &box, bool contain)
{
    const QSizeF size = image.size();
    if (size.isEmpty())
        return;
    const qreal scale = contain ? std::min(box.width() / size.width(), box.height() / size.height())
                                : std::max(box.width() / size.width(), box.height() / size.height());
    QRectF target(0, 0, size.width() * scale, size.height() * scale);
    target.moveCenter(box.center());
    painter.drawImage(target, image);
}

void postFeedBlockChanged(QAbstractItemView *view, const QModelIndex &row, bool heightChanged)
{
    if (!view)
        return;
    if (!heightChanged) {
        view->viewport()->update(view->visualRect(row));
        return;
    }
    // The view's slot is protected.
    const QModelIndex index(row);
    // Both corners are the same index, which limits the change to one row. The slot is looked up
    // by name at run time, so the argument types must match its signature.
    QMetaObject::invokeMethod(
        view, "dataChanged", Q_ARG(QModelIndex, index), Q_ARG(QModelIndex, index), Q_ARG(QList<int>, QList<int> {}));
}

/*
 * Lays out, paints and hit-tests the image block of a card, and paints its avatar, for a list that
 * draws its rows itself. A PostMediaGridView from the pool describes the block; height(), paint()
 * and activate() work out their geometry from it by matching arithmetic, so they need the same
 * content and width. Painting a row asks the pool for its controller, and activate() looks up an
 * existing one. Missing tile pictures are requested during painting and end in a viewport update.
 */
#include "components/mine/mine_card_media.h"

#include "async/fire_and_forget.h"
#include "api/feed/feed_post.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/mine/mine_collection_style.h"
#include "components/post/post_feed_card_media_pool.h"
#include "components/post/post_media_style.h"
#include "platform/images/image_loader.h"
#include "viewmodels/post/post_media_grid_controller.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

int mineCardMediaLine(const PostMediaStyle &m)
{
    return QFontMetrics(m.statusText.font).height();
}

} // namespace

MineCardMedia::MineCardMedia(QObject *parent)
    : QObject(parent)
{
}

void MineCardMedia::attach(QAbstractItemView *view, PostFeedCardMediaPool *pool)
{
    m_view = view;
    m_pool = pool;
    if (pool)
        // Blocks change while rows are painted: the row is measured again after the paint.
        connect(pool, &PostFeedCardMediaPool::blockChanged, this, &MineCardMedia::onBlockChanged, Qt::QueuedConnection);
    bindPictures();
}

void MineCardMedia::setImageLoader(ImageLoader *loader)
{
    m_loader = loader;
    if (m_pool)
        m_pool->setImageLoader(loader);
    bindPictures();
}

// Looks the loader up on first need, since the view may not be attached yet. The pointer clears
// itself when the loader is destroyed, and the next call looks again.
ImageLoader *MineCardMedia::loader() const
{
    if (!m_loader && m_view)
        m_loader = ImageLoaderScope::loaderFor(m_view);
    return m_loader;
}

void MineCardMedia::bindPictures() const
{
    ImageLoader *images = loader();
    QWidget *target = m_view ? m_view->viewport() : nullptr;
    m_avatars.bind(images, target);
}

PostMediaGridContent MineCardMedia::contentOf(const FeedPost &post, qreal maxWidth)
{
    PostMediaGridContent content;
    content.postId = post.id;
    content.assets = post.assets;
    content.assetCount = int(post.assetCount);
    content.coverUrl = post.coverUrl;
    content.maxWidth = maxWidth;
    return content;
}

PostMediaGridView MineCardMedia::viewFor(const PostMediaGridContent &content) const
{
    return m_pool ? m_pool->viewFor(content) : PostMediaGridView {};
}

// Must agree with statusRect(), or the status line would fall outside the measured row. A tile
// area of 120.2 rounds up to 121; with a gap of 8 and a line of 16 the block is 145 high. Without
// tiles the gap is dropped.
int MineCardMedia::height(const PostMediaGridContent &content, int width) const
{
    const PostMediaGridView view = viewFor(content);
    const PostMediaStyle &m = PostMediaStyle::standard();
    if (view.kind == PostMediaGridView::Kind::Unavailable)
        return mineCardMediaLine(m);
    if (view.kind != PostMediaGridView::Kind::Tiles)
        return 0;
    int height = int(std::ceil(view.tileAreaHeight(width)));
    if (view.statusText)
        height += (view.tileCount() > 0 ? m.statusGap : 0) + mineCardMediaLine(m);
    return height;
}

QList<QRect> MineCardMedia::tileRects(const PostMediaGridView &view, const QRect &box) const
{
    QList<QRect> rects;
    if (view.kind != PostMediaGridView::Kind::Tiles)
        return rects;
    for (const QRectF &tile : view.tileRects(box.width()))
        rects.append(tile.translated(box.topLeft()).toAlignedRect());
    return rects;
}

// Returns an empty rectangle when there is no line to show, so no tap can hit it. With the box at
// 40, tiles 120.2 high and a gap of 8, the line starts at 40 + 121 + 8 = 169.
QRect MineCardMedia::statusRect(const PostMediaGridView &view, const QRect &box) const
{
    const PostMediaStyle &m = PostMediaStyle::standard();
    if (view.kind == PostMediaGridView::Kind::Unavailable)
        return QRect(box.left(), box.top(), box.width(), mineCardMediaLine(m));
    if (view.kind != PostMediaGridView::Kind::Tiles || !view.statusText)
        return {};
    const int top = box.top()
        + (view.tileCount() > 0 ? int(std::ceil(view.tileAreaHeight(box.width()))) + m.statusGap : 0);
    return QRect(box.left(), top, box.width(), mineCardMediaLine(m));
}

void MineCardMedia::paint(
    QPainter &painter, const PostMediaGridContent &content, const QModelIndex &row, const QRect &box) const
{
    if (!m_pool)
        return;
    // Comes before viewFor() so that the view is read after the pool has been asked for this row's
    // block; the returned controller itself is not needed.
    m_pool->controllerFor(content, row);
    const PostMediaGridView view = m_pool->viewFor(content);
    const PostMediaStyle &m = PostMediaStyle::standard();
    painter.save();
    painter.setFont(m.statusText.font);
    if (view.kind == PostMediaGridView::Kind::Unavailable) {
        painter.setPen(m.statusText.color);
        painter.drawText(statusRect(view, box), Qt::AlignLeft | Qt::AlignVCenter, PostMediaGridController::kUnavailableText);
        painter.restore();
        return;
    }
    // Tiles ask for pictures in device pixels to stay sharp: 100 by 100 at a ratio of 2 asks for
    // 200 by 200.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QList<QRect> tiles = tileRects(view, box);
    for (qsizetype i = 0; i < tiles.size() && i < view.tiles.size(); ++i) {
        const QRect &tileBox = tiles.at(i);
        const PostMediaGridTile &tile = view.tiles.at(i);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(tileBox), m.tileRadius, m.tileRadius);
        painter.fillPath(clip, m.tileBackground);
        QImage image;
        if (tile.hasImage && !tile.address.isEmpty())
            image = tilePicture(tile.address, (QSizeF(tileBox.size()) * dpr).toSize());
        if (image.isNull()) {
            QRectF icon(0, 0, m.placeholderIconSize, m.placeholderIconSize);
            icon.moveCenter(QRectF(tileBox).center());
            NuvoIcons::paint(painter, NuvoIconShape::Landscape, icon, m.placeholderIcon);
        } else {
            painter.save();
            painter.setClipPath(clip);
            postFeedDrawPicture(painter, image, QRectF(tileBox), tile.contain);
            painter.restore();
        }
    }
    const QRect status = statusRect(view, box);
    if (view.statusText && !status.isEmpty()) {
        painter.setPen(view.statusEnabled ? m.statusText.color : m.statusDisabled);
        painter.drawText(status, Qt::AlignLeft | Qt::AlignVCenter,
            painter.fontMetrics().elidedText(*view.statusText, Qt::ElideRight, status.width()));
    }
    painter.restore();
}

// Returns false when the post has no controller, so the tap can open the post instead. The box
// must be the one the block was painted in, as the hit areas are computed again from it.
bool MineCardMedia::activate(const PostMediaGridContent &content, const QRect &box, const QPoint &point)
{
    if (!m_pool)
        return false;
    const PostMediaGridView view = m_pool->viewFor(content);
    PostMediaGridController *block = m_pool->existing(content.postId);
    if (!block)
        return false;
    if (statusRect(view, box).contains(point)) {
        if (view.kind == PostMediaGridView::Kind::Unavailable) {
            block->retryUnavailable();
            return true;
        }
        if (view.statusEnabled) {
            block->retry();
            return true;
        }
        // A disabled status line takes no tap of its own, so the card handles it.
        return false;
    }
    const QList<QRect> tiles = tileRects(view, box);
    for (qsizetype i = 0; i < tiles.size() && i < view.tiles.size(); ++i) {
        if (tiles.at(i).contains(point) && view.tiles.at(i).tappable) {
            fireAndForget(block->openAlbum(int(i)));
            return true;
        }
    }
    return false;
}

// Looks in the kept pictures first, then in the loader's memory, and starts a load only for a key
// not asked for before. The size is part of the key, as in address@200x200, so a resized tile is a
// new request. A null result makes paint() draw the placeholder icon.
QImage MineCardMedia::tilePicture(const QString &address, const QSize &size) const
{
    ImageLoader *images = loader();
    if (!images || size.isEmpty())
        return {};
    const QString key = address + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
    QImage image = m_kept.value(key);
    if (image.isNull())
        image = images->cached(address, size);
    if (!image.isNull() || m_asked.contains(key))
        return image;
    // Marked before the load starts, so repaints while it runs do not start a second one.
    m_asked.insert(key);
    // The lambda captures nothing and takes its values as parameters, because a coroutine keeps
    // its parameters in its own frame while captures would die with the lambda object. The guarded
    // pointer to this covers a load that finishes after the object is gone.
    auto load = [](QPointer<const MineCardMedia> self, QPointer<ImageLoader> images, QString address, QSize size,
                    QString key) -> QCoro::Task<void> {
        QImage loaded;
        try {
            auto loading = images->load(address, size);
            loaded = co_await std::move(loading);
        } catch (...) {
            // The placeholder stays; the next paint does not ask again.
            co_return;
        }
        if (!self)
            co_return;
        self->keep(key, loaded);
        if (self->m_view)
            self->m_view->viewport()->update();
    };
    fireAndForget(load(QPointer<const MineCardMedia>(this), QPointer<ImageLoader>(images), address, size, key));
    return image;
}

// m_keptOrder holds each key once, oldest first. Storing a known key replaces its picture but not
// its place; with the limit of 96, the 97th key pushes out the first.
void MineCardMedia::keep(const QString &key, const QImage &image) const
{
    if (image.isNull())
        return;
    if (!m_kept.contains(key))
        m_keptOrder.append(key);
    m_kept.insert(key, image);
    while (m_keptOrder.size() > kKeptPictures)
        m_kept.remove(m_keptOrder.takeFirst());
}

void MineCardMedia::paintAvatar(QPainter &painter, const QRect &circle, const FeedAuthor &author) const
{
    const MineCollectionStyle &s = MineCollectionStyle::standard();
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage picture = m_avatars.picture(author.avatarUrl, (QSizeF(circle.size()) * dpr).toSize());
    QFont font = painter.font();
    font.setBold(true);
    // Half the circle's height, but at least 10: a circle of 40 gives 20, one of 16 gives 10.
    font.setPixelSize(std::max(10, circle.height() / 2));
    PaintedAvatars::paint(&painter, circle, picture, PaintedAvatars::initialOf(author.displayName, QStringLiteral("?")),
        s.lightGreen, s.accent, font);
}

void MineCardMedia::onBlockChanged(const QModelIndex &row, bool heightChanged)
{
    postFeedBlockChanged(m_view.data(), row, heightChanged);
}

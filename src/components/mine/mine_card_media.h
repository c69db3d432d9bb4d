#pragma once

#include "components/common/painted_avatars.h"
#include "viewmodels/post/post_media_grid_view.h"

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QImage>
#include <QSet>

class ImageLoader;
class PostFeedCardMediaPool;
class QAbstractItemView;
class QModelIndex;
class QPainter;
class QPoint;
class QRect;
struct FeedAuthor;
struct FeedPost;

// What the collection cards paint beyond their text: the author's avatar picture and the post's image block.
// Blocks come from the media pool of the list (none: the cards show no block); a block that changes its height
// has its row measured again, and pictures repaint the list's viewport when they arrive.
class MineCardMedia final : public QObject {
    Q_OBJECT

public:
    explicit MineCardMedia(QObject *parent = nullptr);

    // The view the rows are painted in and the image blocks of its rows; set once the view exists.
    void attach(QAbstractItemView *view, PostFeedCardMediaPool *pool);
    // Tests hand in their own picture loader; by default the loader of the view's window.
    void setImageLoader(ImageLoader *loader);

    [[nodiscard]] static PostMediaGridContent contentOf(const FeedPost &post, qreal maxWidth);
    // The block as it renders now (an estimate before its row was painted; nothing without a pool).
    [[nodiscard]] PostMediaGridView viewFor(const PostMediaGridContent &content) const;
    // The block's height at the width: its tiles and its status line; 0 when it shows nothing.
    [[nodiscard]] int height(const PostMediaGridContent &content, int width) const;
    // Paints the block at the top of the box (as wide as the box); painting a row puts its block on screen.
    void paint(QPainter &painter, const PostMediaGridContent &content, const QModelIndex &row, const QRect &box) const;
    // A tap at the point of the block: opens the album at a tile, or retries from the status line; false when
    // the point asks nothing of it (the card then opens the post).
    bool activate(const PostMediaGridContent &content, const QRect &box, const QPoint &point);

    // The author's round avatar: the picture once loaded, the initial on light green until then.
    void paintAvatar(QPainter &painter, const QRect &circle, const FeedAuthor &author) const;

private:
    [[nodiscard]] ImageLoader *loader() const;
    // A tile's picture at its decode size from the loader's memory, asked for once per address and size (a
    // failed one is not asked again); the viewport repaints when it has come.
    [[nodiscard]] QImage tilePicture(const QString &address, const QSize &size) const;
    void bindPictures() const;
    void onBlockChanged(const QModelIndex &row, bool heightChanged);
    // Where the tiles and the status line sit in a block laid out at the box's width.
    [[nodiscard]] QList<QRect> tileRects(const PostMediaGridView &view, const QRect &box) const;
    [[nodiscard]] QRect statusRect(const PostMediaGridView &view, const QRect &box) const;

    QPointer<QAbstractItemView> m_view;
    QPointer<PostFeedCardMediaPool> m_pool;
    mutable QPointer<ImageLoader> m_loader;
    mutable PaintedAvatars m_avatars;
    void keep(const QString &key, const QImage &image) const;

    static constexpr int kKeptPictures = 96;

    mutable QSet<QString> m_asked;
    // The tile pictures that came last, as the loader gave them: a loader without a memory of its own still
    // draws them without asking again.
    mutable QHash<QString, QImage> m_kept;
    mutable QList<QString> m_keptOrder;
};

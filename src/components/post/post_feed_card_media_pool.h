#pragma once

#include "viewmodels/post/post_media_grid_view.h"
#include "viewmodels/post/post_media_source.h"

#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>

class ClockTimer;
class ImageLoader;
class PostMediaGridController;
class PostMediaLoader;
class QAbstractItemView;
class QImage;
class QModelIndex;
class QPainter;
class QRectF;

// A card's picture drawn into its box: filling it (cropped), or whole and centred when `contain`.
void postFeedDrawPicture(QPainter &painter, const QImage &image, const QRectF &box, bool contain);
// A card's image block changed: repaints its row, or measures that one row again when its height changed (a size
// hint change would lay out every row).
void postFeedBlockChanged(QAbstractItemView *view, const QModelIndex &row, bool heightChanged);

// The image blocks of the cards of one list: one PostMediaGridController per post whose card has been shown,
// holding its post in the session's media loader only while its row overlaps the viewport (checked after each
// paint and at most every 50 ms while scrolling). Blocks of rows scrolled away keep their last result for a
// while; the pool keeps at most kKeptOffScreen of them. A new session's loader rebinds every block.
class PostFeedCardMediaPool final : public QObject {
    Q_OBJECT

public:
    static constexpr int kKeptOffScreen = 48;

    // The view must outlive the pool.
    PostFeedCardMediaPool(PostMediaSource media, QAbstractItemView *view, QObject *parent = nullptr);
    ~PostFeedCardMediaPool() override;

    // What the block of the post renders now; an estimate (placeholders for its count) before it was shown.
    [[nodiscard]] PostMediaGridView viewFor(const PostMediaGridContent &content) const;
    // The block of a shown row, made on first use; the row is remembered for visibility checks.
    PostMediaGridController *controllerFor(const PostMediaGridContent &content, const QModelIndex &row);
    [[nodiscard]] PostMediaGridController *existing(qint64 postId) const;
    [[nodiscard]] int size() const { return int(m_blocks.size()); }

    // The picture loader the album uses; by default the nearest loader scope's.
    void setImageLoader(ImageLoader *loader);

    // Runs the visibility check now (tests; the pool schedules its own).
    void checkVisibility();

Q_SIGNALS:
    // A block rendered anew; heightChanged when the row must be measured again.
    void blockChanged(const QModelIndex &row, bool heightChanged);

private:
    struct Block;
    void queueCheck();
    void scrolled();
    void onBlockChanged(qint64 postId);
    void trim();

    PostMediaSource m_media;
    QPointer<QAbstractItemView> m_view;
    QPointer<ImageLoader> m_imageLoader;
    std::shared_ptr<PostMediaLoader> m_loader;
    std::unique_ptr<ClockTimer> m_scrollTimer;
    QHash<qint64, std::shared_ptr<Block>> m_blocks;
    mutable QHash<qint64, PostMediaGridView> m_estimates;
    quint64 m_useCounter = 0;
    bool m_checkQueued = false;
};

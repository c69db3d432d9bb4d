#pragma once

#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_layout.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <optional>

class ImageLoader;
class PostFeedCardMediaPool;
class PostListActions;
class QAbstractItemView;

// Paints the feed card of a post in any list of posts (no widget per row) and tells which control a point is
// on. A list gives each item row its PostFeedCardContent under ContentRole (with a PagedListModel: the
// screen's itemData answers that role); the action row reads the interaction overlay of the given
// PostListActions, and the image block comes from the media pool of the list (see PostFeedCardList).
// Pictures load through the window's shared image loader; the view repaints when one arrives.
class PostFeedCardDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The item role answering the row's PostFeedCardContent (PagedListModel::FirstItemRole).
    static constexpr int ContentRole = Qt::UserRole + 64;

    enum class Hit {
        none, // outside the card
        card, // the card anywhere else: opens the post
        avatar,
        name,
        follow,
        menu, // the "more" button of the author line
        mediaTile,
        mediaRetryImage, // the failure view of a tile picture
        mediaStatus,
        mediaUnavailable,
        footer,
        like,
        comment,
        share,
    };
    struct HitResult {
        Hit hit = Hit::none;
        int tile = -1;
    };

    PostFeedCardDelegate(PostListActions *actions, QObject *parent = nullptr);
    ~PostFeedCardDelegate() override;

    // The view the rows are painted in and the image blocks of its cards; set once the view exists.
    void attach(QAbstractItemView *view, PostFeedCardMediaPool *media);
    void setImageLoader(ImageLoader *loader);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    [[nodiscard]] static std::optional<PostFeedCardContent> contentOf(const QModelIndex &index);
    // The card of the row laid out at that width (the row's own coordinates, from its top-left corner).
    [[nodiscard]] std::optional<PostFeedCardLayout> layoutFor(const QModelIndex &index, int rowWidth) const;
    [[nodiscard]] HitResult hitAt(const QModelIndex &index, const QRect &rowRect, const QPoint &point) const;
    [[nodiscard]] QString toolTipAt(const QModelIndex &index, const QRect &rowRect, const QPoint &point) const;
    // The accessible label of an action: its label, a space and its count text.
    [[nodiscard]] QString actionLabel(const FeedPost &post, Hit action) const;

    // The control under the mouse, drawn with its hover look.
    void setHovered(const QModelIndex &index, Hit hit);
    // A tile picture that failed twice is asked again.
    void retryImage(const QModelIndex &index, int tile);
    // Whether a tile picture failed for good (tests).
    [[nodiscard]] bool imageFailed(const QString &address) const { return m_failed.contains(address); }

private:
    void paintHeader(QPainter &painter, const PostFeedCardContent &content, const PostFeedCardLayout &l) const;
    void paintMedia(QPainter &painter, const PostFeedCardContent &content, const QModelIndex &index,
        const PostFeedCardLayout &l) const;
    void paintActions(QPainter &painter, const PostFeedCardContent &content, const QModelIndex &index,
        const PostFeedCardLayout &l) const;
    void paintAction(QPainter &painter, const QRect &cell, Qt::Alignment alignment, int icon, bool active, bool busy,
        const QString &count, bool hovered) const;
    [[nodiscard]] QImage picture(const QString &address, const QString &fallback, QSize decodeSize,
        std::function<void(QSize)> naturalSize) const;
    void request(const QString &address, const QString &fallback, QSize decodeSize,
        std::function<void(QSize)> naturalSize) const;
    [[nodiscard]] ImageLoader *loader() const;
    void remember(const QString &source, QSize decodeSize, const QImage &image) const;

    static constexpr int kKeptPictures = 96;

    QPointer<PostListActions> m_actions;
    QPointer<QAbstractItemView> m_view;
    QPointer<PostFeedCardMediaPool> m_media;
    mutable QPointer<ImageLoader> m_loader;
    mutable QSet<QString> m_pending;
    // Tile pictures shown from their fallback address, and those that failed on both.
    mutable QHash<QString, QString> m_usingFallback;
    mutable QSet<QString> m_failed;
    // The pictures of the rows painted last, as the loader gave them: a loader without a memory of its own still
    // draws without a request per paint.
    mutable QHash<QString, QImage> m_pictures;
    mutable QList<QString> m_pictureOrder;
    // The lone images whose shape was told to their block: (address, binding, post).
    mutable QSet<QString> m_sized;
    QPersistentModelIndex m_hoveredRow;
    Hit m_hoveredHit = Hit::none;
};

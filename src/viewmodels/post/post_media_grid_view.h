#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// What a post's image block is given by the card or page that embeds it: the feed record's own addresses.
struct PostMediaGridContent final {
    qint64 postId = 0;
    QStringList assets;
    std::optional<int> assetCount;
    QString coverUrl;
    // Upper bound of a lone image's width.
    qreal maxWidth = std::numeric_limits<qreal>::infinity();
    // A lone image keeps its own aspect ratio (within 0.75 and 16/9) and is shown whole.
    bool adaptiveSingleImage = false;

    friend bool operator==(const PostMediaGridContent &, const PostMediaGridContent &) = default;
};

// One tile of the block.
struct PostMediaGridTile final {
    // Whether a shown image belongs to this tile (else a placeholder icon).
    bool hasImage = false;
    // The picture and the address tried once when it fails; empty while the grid is off screen.
    QString address;
    QString fallbackAddress;
    bool contain = false;
    // Keeps a tile's picture while the block re-renders: (post, asset id or index, address).
    QString identity;
    QString accessibleLabel;
    bool tappable = false;
    // Where the tile's image sat among the candidate addresses, for the album opening.
    int candidatePosition = -1;

    friend bool operator==(const PostMediaGridTile &, const PostMediaGridTile &) = default;
};

// The block as it renders now; the geometry helpers lay it out for a width.
struct PostMediaGridView final {
    static constexpr int kMaxTiles = 9;
    static constexpr qreal kSpacing = 4;
    static constexpr qreal kDefaultAspect = 16.0 / 9.0;
    static constexpr qreal kMinAspect = 0.75;

    enum class Kind {
        Nothing, // no images to show, or the server said they may not be seen
        Unavailable, // only the "图片暂不可用，点击重试" button
        Tiles, // the tile area and/or the status line
    };

    Kind kind = Kind::Nothing;
    bool loading = false;
    int columns = 1;
    QList<PostMediaGridTile> tiles;
    qreal singleAspect = kDefaultAspect;
    qreal maxWidth = std::numeric_limits<qreal>::infinity();
    bool singleImageMode = false;
    // The status line under the tiles; disabled while loading.
    std::optional<QString> statusText;
    bool statusEnabled = false;

    [[nodiscard]] int tileCount() const { return int(tiles.size()); }
    // The tiles' boxes in a block of the given width, from its top-left corner.
    [[nodiscard]] QList<QRectF> tileRects(qreal width) const;
    [[nodiscard]] qreal tileAreaHeight(qreal width) const;

    // 1 for up to one tile, 2 for two or four, else 3.
    [[nodiscard]] static int columnsFor(int tileCount);

    friend bool operator==(const PostMediaGridView &, const PostMediaGridView &) = default;
};

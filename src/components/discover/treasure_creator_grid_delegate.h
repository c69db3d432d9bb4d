#pragma once

#include <QRect>
#include <QStyledItemDelegate>

#include <functional>

class MessageTimelineImages;
class TreasureCreatorGridModel;
struct CreatorSummary;

// Paints one row of the new creators grid: a white card per creator with the cover (when there is one), the
// round avatar beside the name and the first interest, two lines of introduction, the follower and post counts,
// and a full-width follow button. Rows and tiles are hit-tested here, so the page knows which tile or button a
// click landed on.
class TreasureCreatorGridDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using NameOf = std::function<QString(const CreatorSummary &)>;

    struct Hit final {
        qint64 creatorId = 0; // 0: no tile
        bool onFollowButton = false;
    };

    // The tile's regions for a width; heights follow the creator's content.
    struct TileLayout final {
        QRect cover;
        QRect avatar;
        QRect name;
        QRect pill;
        QRect intro;
        QRect stats;
        QRect follow;
        int height = 0;
    };

    TreasureCreatorGridDelegate(TreasureCreatorGridModel *model, MessageTimelineImages *images, NameOf nameOf,
        QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a point of a row (view coordinates, the row's rectangle given) lands.
    [[nodiscard]] Hit hitTest(const QRect &rowRect, int row, const QPoint &point) const;
    // The cell of a column inside a row's rectangle, without the gap below the row.
    [[nodiscard]] QRect cellRect(const QRect &rowRect, int column) const;
    [[nodiscard]] static TileLayout tileLayout(const CreatorSummary &creator, int width);
    // "粉丝 1.2w  ·  作品 8".
    [[nodiscard]] static QString statsText(const CreatorSummary &creator);

private:
    void paintTile(QPainter &painter, const CreatorSummary &creator, const QRect &cell) const;
    void paintRoundImage(QPainter &painter, const QString &url, const QRect &box, int ring) const;

    TreasureCreatorGridModel *m_model = nullptr;
    MessageTimelineImages *m_images = nullptr;
    NameOf m_nameOf;
};

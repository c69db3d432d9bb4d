#pragma once

#include <QStyledItemDelegate>

// Paints one row of the image sort sheet: the 48 px preview, "图片 n", the up and down buttons (disabled at the
// ends) and the drag handle. The list view asks it where each region sits.
class PostImageSortDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Regions {
        QRect preview;
        QRect label;
        QRect up;
        QRect down;
        QRect handle;
    };

    using QStyledItemDelegate::QStyledItemDelegate;

    [[nodiscard]] static Regions regions(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

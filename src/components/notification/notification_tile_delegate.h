#pragma once

#include <QStyledItemDelegate>

class QTextLayout;
struct NotificationItem;

// Paints one notice row of the notification center: the kind badge, the title (heavier while unread), the text
// with its emphasised phrases (at most three lines), the status chip, and the time with the unread dot.
class NotificationTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Lays the row out in `width`, painting when painter is given; answers the row's height.
    int layoutRow(QPainter *painter, const QRect &rect, const NotificationItem &item, const QString &time,
        bool enabled) const;
};

#pragma once

#include <QStyledItemDelegate>

// Paints one blocked account of the blocklist: a round initial, the name over "已被限制向你发送消息" and an
// outlined "移除" button at the end, whose click is reported as removeClicked. No widget per row.
class BlockedUserDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit BlockedUserDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the "移除" button sits in a row of that rectangle.
    [[nodiscard]] static QRect removeButtonRect(const QRect &row);
    // The first code point of the trimmed name, or "M" when it is empty.
    [[nodiscard]] static QString initialOf(const QString &name);
};

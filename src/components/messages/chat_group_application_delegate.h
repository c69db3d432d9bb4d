#pragma once

#include <QStyledItemDelegate>

// Paints a pending join application of the management section (ChatGroupApplicationRowModel's roles): the
// applicant's name in bold, the member-invite line, the application text wrapped, and at the end the small
// outlined "拒绝" and filled "通过". The row grows with its text; the list hit-tests taps with the two boxes.
class ChatGroupApplicationDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    [[nodiscard]] static QRect rejectRect(const QRect &row);
    [[nodiscard]] static QRect approveRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#pragma once

#include <QStyledItemDelegate>

// Paints a member of the management section's "成员管理" panel (ChatGroupMemberRowModel's roles), a row of the
// section's member height on the card's white: the round initial avatar, the display name over the role and
// status line, and at the end the "群主" pill or the "成员操作" button. The list hit-tests taps with the two boxes.
class ChatGroupMemberDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the avatar and the action button sit in a row's box.
    [[nodiscard]] static QRect avatarRect(const QRect &row);
    [[nodiscard]] static QRect actionsRect(const QRect &row);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

/*
 * Paints a member row directly from the model's roles, with no child widgets. avatarRect and
 * actionsRect give the geometry that paint uses too, so a tap tested against them matches what is
 * on screen. Paint works from both ends towards the middle: the avatar fixes the left limit, the
 * pill or button fixes the right one, and the two text lines are elided to the space between.
 * Sizes, colours and fonts come from the shared ChatGroupScreenStyle.
 */
#include "components/messages/chat_group_member_delegate.h"

#include "components/common/nuvo_icons.h"
#include "components/common/painted_avatars.h"
#include "components/messages/chat_group_member_row_model.h"
#include "components/messages/chat_group_screen_style.h"
#include "components/messages/chat_group_screen_views.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

// The action button is a square of the row's avatar size, its icon in the middle.
int actionBox()
{
    return ChatGroupScreenStyle::standard().memberAvatarSize;
}

} // namespace

QRect ChatGroupMemberDelegate::avatarRect(const QRect &row)
{
    const int size = ChatGroupScreenStyle::standard().memberAvatarSize;
    // QRect::center() rounds down for an even height, which the + 1 makes up for. With a row of 64
    // px from 0 and a size of 40, the centre is 31 and the top 31 - 20 + 1 = 12, leaving 12 px
    // above and below.
    return { row.left(), row.center().y() - size / 2 + 1, size, size };
}

QRect ChatGroupMemberDelegate::actionsRect(const QRect &row)
{
    const int size = actionBox();
    // right() is the last pixel inside the row, hence the + 1: in a row from 0 to 299 a 40 px box
    // starts at 260 and ends flush at 299.
    return { row.right() - size + 1, row.center().y() - size / 2 + 1, size, size };
}

QSize ChatGroupMemberDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return { option.rect.width(), ChatGroupScreenStyle::standard().memberRowHeight };
}

void ChatGroupMemberDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ChatGroupScreenStyle &s = ChatGroupScreenStyle::standard();
    const QRect box = option.rect;
    const QString name = index.data(ChatGroupMemberRowModel::NameRole).toString();
    const bool owner = index.data(ChatGroupMemberRowModel::OwnerRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The base class's paint is not called, so no selection or hover look is drawn over this
    // background.
    painter->fillRect(box, s.card);

    const QRect avatar = avatarRect(box);
    // The null image makes this an initial on a pale disc; member rows carry no picture here.
    PaintedAvatars::paint(painter, avatar, QImage(),
        PaintedAvatars::initialOf(name, ChatGroupInitialAvatar::kFallbackGlyph), s.accentPale, s.initial.color,
        s.initial.font);

    // At the end: the owner's pill, or the action button (faded while an action runs).
    qreal trailingLeft = box.right();
    // Either branch must set trailingLeft, because the text width below is measured up to it.
    if (owner) {
        const QFontMetricsF metrics(s.badgeText.font);
        // The pill is as wide as its text plus padding on both sides, so it follows the badge
        // font.
        const qreal width = metrics.horizontalAdvance(QStringLiteral("群主")) + 2 * s.badgePaddingX;
        const QRectF pill(box.right() + 1 - width, box.center().y() - s.badgeHeight / 2.0 + 0.5, width, s.badgeHeight);
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.badge);
        painter->drawRoundedRect(pill, s.badgeHeight / 2.0, s.badgeHeight / 2.0);
        painter->setFont(s.badgeText.font);
        painter->setPen(s.onBadge);
        painter->drawText(pill, Qt::AlignCenter, QStringLiteral("群主"));
        trailingLeft = pill.left();
    } else {
        const QRect button = actionsRect(box);
        const bool pending = index.data(ChatGroupMemberRowModel::PendingRole).toBool();
        const qreal icon = s.iconSize;
        QColor ink = s.ink;
        // Pending only fades the icon here. The box stays the same size, so the texts do not shift
        // when an action starts or ends.
        if (pending)
            ink.setAlphaF(0.35);
        NuvoIcons::paint(*painter, NuvoIconShape::More,
            QRectF(QPointF(button.center()) - QPointF(icon / 2 - 0.5, icon / 2 - 0.5), QSizeF(icon, icon)), ink);
        trailingLeft = button.left();
    }

    const qreal gap = s.rowGap + s.rowGap / 2.0;
    const qreal left = avatar.right() + 1 + gap;
    const qreal width = trailingLeft - gap - left;
    const QFontMetricsF nameMetrics(s.memberName.font);
    const QFontMetricsF metaMetrics(s.memberMeta.font);
    // Name and subtitle are centred as one block, so an empty subtitle still takes its line and
    // the name stays at the same height.
    const qreal top = box.center().y() - (nameMetrics.height() + metaMetrics.height()) / 2;
    painter->setFont(s.memberName.font);
    painter->setPen(s.memberName.color);
    painter->drawText(QRectF(left, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(name, Qt::ElideRight, width));
    painter->setFont(s.memberMeta.font);
    painter->setPen(s.memberMeta.color);
    painter->drawText(QRectF(left, top + nameMetrics.height(), width, metaMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        metaMetrics.elidedText(
            index.data(ChatGroupMemberRowModel::SubtitleRole).toString(), Qt::ElideRight, width));
    // The painter is shared with the other rows, so pen, brush, font and hints go back to what
    // they were.
    painter->restore();
}

/*
 * Paints a blocklist row straight from the model item, without a widget per row. The geometry
 * comes from the row rectangle and the shared style, and the button's rectangle is a static
 * function so that painting and other users of the position agree on it. The text column takes
 * whatever width is left between the avatar and that button.
 */
#include "components/mine/blocked_user_delegate.h"

#include "api/mine/mine_blocked_users_page.h"
#include "components/mine/mine_style.h"
#include "stores/paging/paged_list_model.h"
#include "utils/text.h"

#include <QPainter>

BlockedUserDelegate::BlockedUserDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString BlockedUserDelegate::initialOf(const QString &name)
{
    const QString initial = Text::avatarInitial(name);
    return initial.isEmpty() ? QStringLiteral("M") : initial;
}

QRect BlockedUserDelegate::removeButtonRect(const QRect &row)
{
    const MineStyle &style = MineStyle::standard();
    const QSize size = style.account.smallButton;
    // QRect::right() is the last pixel inside the row, hence the + 1. For a row 400 wide from 0,
    // inset 16 and button width 60, x is 399 - 16 - 60 + 1 = 324, which leaves exactly 16 pixels
    // at the end.
    return QRect(row.right() - style.account.rowInset - size.width() + 1, row.center().y() - size.height() / 2, size.width(),
        size.height());
}

QSize BlockedUserDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), MineStyle::standard().account.blockedRowHeight);
}

void BlockedUserDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Rows that carry no blocked user are left unpainted.
    const MineBlockedUser *user = PagedListModel::itemOf<MineBlockedUser>(index);
    if (!user)
        return;
    const MineStyle &style = MineStyle::standard();
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(row, style.surface);
    painter->setPen(QPen(style.hairline, 1));
    painter->drawLine(row.bottomLeft(), row.bottomRight());
    // Each row draws its bottom line, which also serves as the top edge of the next one. Only the
    // first row, or one whose predecessor has no item, needs a top line of its own.
    if (index.row() == 0 || !index.sibling(index.row() - 1, 0).data(PagedListModel::ItemRole).isValid())
        painter->drawLine(row.topLeft(), row.topRight());

    const int avatar = style.account.blockedAvatarSize;
    const QRect circle(row.left() + style.account.rowInset, row.center().y() - avatar / 2, avatar, avatar);
    painter->setPen(Qt::NoPen);
    painter->setBrush(style.account.avatarGround);
    painter->drawEllipse(circle);
    painter->setPen(style.brand);
    painter->setFont(style.account.rowTitle.font);
    painter->drawText(circle, Qt::AlignCenter, initialOf(user->nickname));

    const QRect button = removeButtonRect(row);
    const int textLeft = circle.right() + style.account.rowGap;
    const QRect texts(textLeft, row.top(), button.left() - style.account.rowGap - textLeft, row.height());
    // Must be the same font that was set for the initial above, because the name is drawn with it
    // still active.
    const QFontMetrics nameMetrics(style.account.rowTitle.font);
    painter->setPen(style.ink);
    // The name's box ends at the row's centre and the caption starts 2 pixels below it, so the
    // pair straddles the middle.
    painter->drawText(QRect(texts.left(), row.center().y() - nameMetrics.height(), texts.width(), nameMetrics.height()),
        Qt::AlignLeft | Qt::AlignBottom, nameMetrics.elidedText(user->nickname, Qt::ElideRight, texts.width()));
    painter->setFont(style.account.caption.font);
    painter->setPen(style.muted);
    painter->drawText(QRect(texts.left(), row.center().y() + 2, texts.width(), nameMetrics.height()),
        Qt::AlignLeft | Qt::AlignTop, QStringLiteral("已被限制向你发送消息"));

    painter->setPen(QPen(style.hairline, 1));
    painter->setBrush(Qt::NoBrush);
    // The half-pixel inset puts the centre of the 1-wide pen inside the button's edge pixels, so
    // the outline is not smeared or cut. A radius of half the height gives round ends.
    painter->drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), button.height() / 2.0, button.height() / 2.0);
    painter->setPen(style.ink);
    painter->setFont(style.account.caption.font);
    painter->drawText(button, Qt::AlignCenter, QStringLiteral("移除"));
    // Undoes the pen, brush, font and render hint changes, as the view uses the same painter for
    // other rows.
    painter->restore();
}

/*
 * Lays cards out in items whose widths already include the margins and gaps, and turns mouse
 * releases into signals carrying the creator's id. paint() and editorEvent() both find the card
 * with cardRect(), whose left offset must match the margin that sizeHint() adds to the first row,
 * or cards would be drawn and clicked in the wrong place.
 */
#include "components/home/hall_creator_card_delegate.h"

#include "components/home/hall_creator_card.h"
#include "components/home/home_image_address.h"
#include "components/home/home_style.h"
#include "components/messages/message_timeline_images.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Avatars are decoded at twice their size for sharp high-density screens.
constexpr int kHallAvatarDecode = 112;

} // namespace

HallCreatorCardDelegate::HallCreatorCardDelegate(MessageTimelineImages *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
{
}

QRect HallCreatorCardDelegate::cardRect(const QRect &row, const QModelIndex &index) const
{
    const int left = index.row() == 0 ? m_sideMargin : 0;
    return { row.left() + left, row.top(), HallCreatorCard::kWidth, HallCreatorCard::preferredHeight() };
}

QSize HallCreatorCardDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int rows = index.model() ? index.model()->rowCount(index.parent()) : 1;
    const bool first = index.row() == 0;
    const bool last = index.row() == rows - 1;
    // With margins of 16 and gaps of 12, three rows are 172, 156 and 160 px wide. A single row is
    // both first and last and gets 16 + 144 + 16 = 176.
    const int width = HallCreatorCard::kWidth + (first ? m_sideMargin : 0) + (last ? m_sideMargin : m_spacing);
    return { width, HallCreatorCard::preferredHeight() };
}

void HallCreatorCardDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto content = index.data(ContentRole).value<HallCreatorCardContent>();
    QImage avatar;
    // The guarded pointer turns null if the picture source is destroyed; the placeholder is
    // painted then.
    if (m_images)
        avatar = m_images->remote(HomeImageAddress::resolve(content.avatarUrl), QSize(kHallAvatarDecode, kHallAvatarDecode));
    HallCreatorCard::paint(*painter, cardRect(option.rect, index), content, avatar,
        option.state.testFlag(QStyle::State_MouseOver));
}

bool HallCreatorCardDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
    const QModelIndex &index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const QRect card = cardRect(option.rect, index);
    const QPoint at = mouse->position().toPoint();
    if (!card.contains(at))
        return false;
    const auto content = index.data(ContentRole).value<HallCreatorCardContent>();
    const qint64 creatorId = index.data(CreatorIdRole).toLongLong();
    // The button lies inside the card, so it is tested first. While a follow is running the click
    // is still consumed, or it would count as a click on the card.
    if (HallCreatorCard::followButtonRect(card, content).contains(at)) {
        if (!content.followBusy)
            Q_EMIT followClicked(creatorId);
        return true;
    }
    Q_EMIT cardClicked(creatorId);
    return true;
}

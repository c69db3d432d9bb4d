/*
 * Paints a rounded card behind its children, whose layout is kept inside the padding by the
 * contents margins.
 */
#include "components/messages/group_notice_card.h"

#include "components/messages/group_notice_style.h"

#include <QPainter>
#include <QPainterPath>

GroupNoticeCard::GroupNoticeCard(QWidget *parent)
    : QFrame(parent)
{
    const int padding = GroupNoticeStyle::standard().cardPadding;
    setContentsMargins(padding, padding, padding, padding);
}

void GroupNoticeCard::paintEvent(QPaintEvent *)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset keeps the whole 1-px outline inside the widget; on the bare edge, half
    // of it would be cut off.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), style.cardRadius, style.cardRadius);
    painter.fillPath(card, style.cardFill);
    painter.setPen(QPen(style.cardBorder, 1));
    painter.drawPath(card);
}

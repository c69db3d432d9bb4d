/*
 * Draws a vertical bar of rounded segments with one highlighted. setPosition stores the raw index
 * and count, and painting reads them through segmentCount and activeSegment, which bring them into
 * range.
 */
#include "components/messages/pinned_position_stripe.h"

#include "components/messages/group_pinned_message_style.h"

#include <QPainter>

#include <algorithm>

PinnedPositionStripe::PinnedPositionStripe(QWidget *parent)
    : QWidget(parent)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    setObjectName(QStringLiteral("im_group_message_pin_stripe"));
    setFixedSize(style.stripeWidth, style.stripeHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PinnedPositionStripe::setPosition(int index, int count)
{
    if (index == m_index && count == m_count)
        return;
    m_index = index;
    m_count = count;
    update();
}

int PinnedPositionStripe::segmentCount() const
{
    // The lower bound of 1 covers a count of zero and keeps paintEvent from dividing by zero.
    return std::clamp(m_count, 1, GroupPinnedMessageStyle::standard().stripeMaxSegments);
}

int PinnedPositionStripe::activeSegment() const
{
    // Positions past the last segment share it: with a maximum of 10, index 12 of 15 pins lights
    // segment 9.
    return std::clamp(m_index, 0, segmentCount() - 1);
}

void PinnedPositionStripe::paintEvent(QPaintEvent *)
{
    const GroupPinnedMessageStyle &style = GroupPinnedMessageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int n = segmentCount();
    const qreal gaps = qreal(style.stripeGap) * (n - 1);
    // The gaps come off before dividing: height 30, gap 3 and 4 segments give (30 - 9) / 4 = 5.25
    // each.
    const qreal segment = (qreal(height()) - gaps) / n;
    const qreal radius = width() / 2.0;
    for (int i = 0; i < n; ++i) {
        const QRectF rect(0, i * (segment + style.stripeGap), width(), segment);
        painter.setBrush(i == activeSegment() ? style.stripeActive : style.stripeInactive);
        painter.drawRoundedRect(rect, std::min(radius, segment / 2), std::min(radius, segment / 2));
    }
}

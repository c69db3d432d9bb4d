/*
 * Draws a heading line by hand from left to right: flame, title, then a divider over whatever
 * width is left. Sizes and colours come from the shared style.
 */
#include "components/discover/treasure_section_heading.h"

#include "components/discover/treasure_creators_style.h"

#include <QPainter>
#include <QPainterPath>

TreasureSectionHeading::TreasureSectionHeading(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TreasureSectionHeading::sizeHint() const
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    // The taller of icon and text sets the height, plus 4; the width is only a hint, as the widget
    // expands.
    return { 240, std::max(s.headingIcon, QFontMetrics(s.heading.font).height()) + 4 };
}

QSize TreasureSectionHeading::minimumSizeHint() const
{
    return sizeHint();
}

void TreasureSectionHeading::paintEvent(QPaintEvent *)
{
    const TreasureCreatorsStyle &s = TreasureCreatorsStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The flame: a drop pointing up with a small inner tongue.
    const QRectF icon(0, (height() - s.headingIcon) / 2.0, s.headingIcon, s.headingIcon);
    QPainterPath flame;
    flame.moveTo(icon.center().x(), icon.top());
    // Two mirrored curves, down the right side and back up the left, close the drop at its tip.
    flame.cubicTo(icon.right() + 1, icon.top() + icon.height() * 0.45, icon.right(), icon.bottom(), icon.center().x(),
        icon.bottom());
    flame.cubicTo(icon.left(), icon.bottom(), icon.left() - 1, icon.top() + icon.height() * 0.45, icon.center().x(),
        icon.top());
    painter.fillPath(flame, s.headingFlame);
    QPainterPath tongue;
    // For the 20 pixel icon this leaves an oval of 7.2 x 9, from 9 below the top to 2 above the
    // bottom.
    const QRectF inner = icon.adjusted(icon.width() * 0.32, icon.height() * 0.45, -icon.width() * 0.32, -icon.height() * 0.1);
    tongue.addEllipse(inner);
    painter.fillPath(tongue, s.tileBackground);

    painter.setFont(s.heading.font);
    painter.setPen(s.heading.color);
    const int textLeft = int(icon.right()) + s.headingGap;
    const int textWidth = QFontMetrics(s.heading.font).horizontalAdvance(m_title);
    painter.drawText(QRect(textLeft, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    const int lineLeft = textLeft + textWidth + s.headingGap * 1.5;
    // A title that reaches the right edge leaves no room, and a line would run backwards through
    // it.
    if (lineLeft < width()) {
        painter.setPen(QPen(s.divider, 1));
        painter.drawLine(QPointF(lineLeft, height() / 2.0), QPointF(width(), height() / 2.0));
    }
}

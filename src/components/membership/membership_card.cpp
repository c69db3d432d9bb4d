/*
 * Lays out one optional child inside even padding and paints a rounded, bordered box behind it,
 * with measures and colours from the shared view style. The highlight flag is set at construction
 * and only picks the fill colour.
 */
#include "components/membership/membership_card.h"

#include "components/membership/membership_view_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

MembershipCard::MembershipCard(QWidget *child, bool highlighted, QWidget *parent)
    : QWidget(parent)
    , m_highlighted(highlighted)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(style.padding, style.padding, style.padding, style.padding);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

QColor MembershipCard::background() const
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    return m_highlighted ? style.highlightedSurface : style.surface;
}

void MembershipCard::paintEvent(QPaintEvent *)
{
    const MembershipViewStyle &style = MembershipViewStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the border width. With a width
    // of 1 it sits 0.5 inside the edge, and the outer half isn't clipped by the widget.
    const qreal inset = style.borderWidth / 2.0;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), style.radius, style.radius);
    painter.fillPath(path, background());
    painter.setPen(QPen(style.border, style.borderWidth));
    painter.drawPath(path);
}

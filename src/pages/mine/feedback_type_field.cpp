/*
 * Draws a button as a bordered field with a prefixed label and an arrow, taking sizes and colours
 * from SupportPageStyle. setLabel stores the text and asks for a repaint, paintEvent draws it, and
 * clicks come from QAbstractButton.
 */
#include "pages/mine/feedback_type_field.h"

#include "components/mine/support_page_style.h"

#include <QPainter>
#include <QPainterPath>

FeedbackTypeField::FeedbackTypeField(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("help-feedback-type"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(SupportPageStyle::standard().fieldText.font);
}

void FeedbackTypeField::setLabel(const QString &label)
{
    // The bare label is kept for label(), while the button text carries the prefix and is what
    // paintEvent draws.
    m_label = label;
    setText(QStringLiteral("反馈类型：") + label);
    update();
}

QSize FeedbackTypeField::sizeHint() const
{
    // Width 0 leaves the width to the layout through the Expanding policy; the Fixed policy makes
    // this height binding.
    return QSize(0, SupportPageStyle::standard().fieldMinHeight);
}

void FeedbackTypeField::paintEvent(QPaintEvent *)
{
    const SupportPageStyle &style = SupportPageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so a 2 px border needs a 1 px inset or its outer half would be
    // clipped.
    const qreal half = style.fieldBorder / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    painter.setPen(QPen(style.hairline, style.fieldBorder));
    painter.setBrush(style.surface);
    painter.drawRoundedRect(box, style.fieldRadius, style.fieldRadius);
    // Set after the box is drawn, so only the text and arrow fade.
    if (!isEnabled())
        painter.setOpacity(style.inertTileOpacity);

    const QRect inner = rect().marginsRemoved(style.fieldPadding);
    const int arrow = style.faqChevronSize;
    painter.setPen(style.fieldText.color);
    // The arrow's width is kept free on the right so that long text does not run under it.
    painter.drawText(inner.adjusted(0, 0, -arrow, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    // A small filled triangle pointing down.
    const QPointF centre(inner.right() - arrow / 2.0, inner.center().y());
    // With an arrow size of 24 the triangle is 12 wide and 7 high, from 3 above the centre to 4
    // below.
    QPainterPath triangle;
    triangle.moveTo(centre + QPointF(-arrow / 4.0, -arrow / 8.0));
    triangle.lineTo(centre + QPointF(arrow / 4.0, -arrow / 8.0));
    triangle.lineTo(centre + QPointF(0, arrow / 6.0));
    triangle.closeSubpath();
    painter.fillPath(triangle, style.muted);
}

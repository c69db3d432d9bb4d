/*
 * Paints a fixed-size round button with an arrow, taking sizes and colours from the shared
 * IntroGuideStyle. Clicks come from QAbstractButton; only the look is defined here, with a darker
 * fill while the button is held down.
 */
#include "pages/auth/guide_next_button.h"

#include "pages/auth/intro_guide_style.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

GuideNextButton::GuideNextButton(QWidget *parent)
    : QAbstractButton(parent)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(style.buttonShadow);
    shadow->setBlurRadius(style.buttonShadowBlur);
    shadow->setOffset(0, style.buttonShadowOffset);
    // The widget takes ownership of the effect, which draws the shadow from whatever paintEvent()
    // puts out, so the shadow follows the circle and not the square widget.
    setGraphicsEffect(shadow);
}

QSize GuideNextButton::sizeHint() const
{
    const int size = IntroGuideStyle::standard().nextButtonSize;
    return QSize(size, size);
}

void GuideNextButton::paintEvent(QPaintEvent *)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? style.buttonFill.darker(115) : style.buttonFill);
    painter.drawEllipse(QRectF(rect()));

    // A forward arrow: a shaft and a rounded head, centred.
    const qreal half = style.nextArrowSize / 2.0;
    const QPointF centre = QRectF(rect()).center();
    QPen pen(style.enterLabel.color, style.nextArrowStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Shaft and head share their right end at 0.75 of half: with an arrow size of 20, half is 10,
    // the shaft runs from -7.5 to +7.5 about the centre and the tip lands on +7.5.
    painter.drawLine(QPointF(centre.x() - half * 0.75, centre.y()), QPointF(centre.x() + half * 0.75, centre.y()));
    QPainterPath head;
    head.moveTo(centre.x() + half * 0.1, centre.y() - half * 0.62);
    head.lineTo(centre.x() + half * 0.75, centre.y());
    head.lineTo(centre.x() + half * 0.1, centre.y() + half * 0.62);
    painter.drawPath(head);
}

/*
 * Fills the widget with a three-stop gradient stretched to its current size.
 */
#include "pages/auth/guide_background.h"

#include "pages/auth/intro_guide_style.h"

#include <QLinearGradient>
#include <QPainter>

GuideBackground::GuideBackground(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent() fills the whole rect, so Qt may skip erasing first; a partial fill would leave
    // stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GuideBackground::paintEvent(QPaintEvent *)
{
    const auto &colors = IntroGuideStyle::standard().backgroundGradient;
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, colors[0]);
    gradient.setColorAt(0.5, colors[1]);
    gradient.setColorAt(1, colors[2]);
    QPainter painter(this);
    painter.fillRect(rect(), gradient);
}

/*
 * Draws a three-quarter arc and turns it with a timer that advances the angle and requests a
 * repaint. Show and hide events start and stop that timer, so a hidden spinner causes no wake-ups.
 */
#include "components/mine/mine_spinner.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int kFrameMs = 16;
// Six degrees per 16 ms frame makes 60 frames, about 0.96 s, for a full turn.
constexpr int kStepDegrees = 6;
constexpr int kArcDegrees = 270;
} // namespace

MineSpinner::MineSpinner(int size, int stroke, QColor color, QWidget *parent)
    : QWidget(parent)
    , m_stroke(stroke)
    , m_color(std::move(color))
    , m_timer(new QTimer(this))
{
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Wraps from 354 to 0; painting negates the angle, so the arc turns clockwise.
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

void MineSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on its path, so the arc is inset by half the stroke to avoid clipping:
    // size 16 with stroke 2 leaves a 14 by 14 arc.
    const qreal half = m_stroke / 2.0;
    const QRectF arc = QRectF(rect()).adjusted(half, half, -half, -half);
    // QPainter angles are sixteenths of a degree, counter-clockwise.
    painter.drawArc(arc, -m_angle * 16, kArcDegrees * 16);
}

void MineSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void MineSpinner::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

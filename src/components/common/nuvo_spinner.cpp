/*
 * Draws a three-quarter arc whose start angle is driven by an endless animation; each animation
 * step stores the angle and requests a repaint.
 */
#include "components/common/nuvo_spinner.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int kTurnMs = 1000;
constexpr int kArcDegrees = 270;
// QPainter angles are in sixteenths of a degree.
constexpr int kAngleUnit = 16;

} // namespace

NuvoSpinner::NuvoSpinner(int size, qreal strokeWidth, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_stroke(strokeWidth)
    , m_color(color)
{
    setObjectName(QStringLiteral("nuvo-spinner"));
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("加载中"));
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(kTurnMs);
    // -1 repeats without end. 360 degrees looks the same as 0, so the restart does not show.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
    m_spin->start();
}

QSize NuvoSpinner::sizeHint() const
{
    return { m_size, m_size };
}

void NuvoSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // The pen is centred on the arc, so half its width would fall outside the widget without this
    // inset.
    const qreal inset = m_stroke / 2;
    const QRectF arc = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Positive angles run counter-clockwise in Qt, so the minus makes it turn clockwise: 90
    // degrees gives -1440.
    painter.drawArc(arc, int(-m_angle * kAngleUnit), kArcDegrees * kAngleUnit);
}

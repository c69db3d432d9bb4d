/*
 * Paints a row of rounded segments and fades their colours when the active one changes. Each
 * segment has a start and an end colour in m_from and m_to, and m_progress says how far all of
 * them have moved between the two. setActive() fills the arrays and restarts the animation, whose
 * ticks store m_progress and ask for a repaint; segmentColor() blends the colour that paintEvent()
 * uses.
 */
#include "pages/auth/guide_progress.h"

#include "pages/auth/intro_guide_style.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Must equal the size of the m_from and m_to arrays, which are indexed up to this count.
constexpr int kSegments = 3;

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
        lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

GuideProgress::GuideProgress(int active, QWidget *parent)
    : QWidget(parent)
    , m_active(active)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    // Start and end colours are equal at first, so the row shows its final colours without a fade.
    for (int i = 0; i < kSegments; ++i)
        m_from[size_t(i)] = m_to[size_t(i)] = i == active ? style.progressActive : style.progressInactive;
    m_fade = new QVariantAnimation(this);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->setDuration(int(style.progressAnimation.count()));
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void GuideProgress::setActive(int active)
{
    if (active == m_active)
        return;
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    for (int i = 0; i < kSegments; ++i) {
        // Read the colour on screen before m_to and m_progress change: if a fade is interrupted
        // halfway, the new one starts from the blended colour instead of jumping.
        m_from[size_t(i)] = segmentColor(i);
        m_to[size_t(i)] = i == active ? style.progressActive : style.progressInactive;
    }
    m_active = active;
    m_progress = 0;
    m_fade->stop();
    m_fade->start();
    update();
}

QColor GuideProgress::segmentColor(int index) const
{
    const size_t i = size_t(std::clamp(index, 0, kSegments - 1));
    return mix(m_from[i], m_to[i], m_progress);
}

QSize GuideProgress::sizeHint() const
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    return QSize(int(style.progressSegment.width()) * kSegments + style.progressGap * (kSegments - 1),
        int(style.progressSegment.height()));
}

QSize GuideProgress::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the row, and paintEvent() then narrows the
    // segments.
    return QSize(0, sizeHint().height());
}

void GuideProgress::paintEvent(QPaintEvent *)
{
    const IntroGuideStyle &style = IntroGuideStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Segments are "up to" their width: a narrow row shares what is left between the three.
    const qreal gaps = style.progressGap * (kSegments - 1);
    // With gaps of 8 and segments of up to 40, a width of 100 gives min(40, (100 - 16) / 3) = 28;
    // a width below the gaps gives 0, not a negative size.
    const qreal segment = std::max<qreal>(0, std::min(style.progressSegment.width(), (width() - gaps) / kSegments));
    const qreal height = std::min<qreal>(style.progressSegment.height(), this->height());
    const qreal top = (this->height() - height) / 2;
    for (int i = 0; i < kSegments; ++i) {
        painter.setBrush(segmentColor(i));
        const QRectF box(i * (segment + style.progressGap), top, segment, height);
        painter.drawRoundedRect(box, height / 2, height / 2);
    }
}

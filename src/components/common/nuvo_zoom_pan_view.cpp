/*
 * Scales and moves one child widget inside the view and sorts left-button presses into taps, pans,
 * drags and holds. Wheel and keys go through zoomTo, which changes scale and offset together,
 * while panTo changes the offset alone; both then run clampOffset before place turns the two
 * values into the child's geometry. A press records its starting state, and later moves and the
 * release are judged against that state, so m_pressed gates them and the long-press timer.
 */
#include "components/common/nuvo_zoom_pan_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// One wheel notch (120) zooms by this factor, as does one Ctrl+ or Ctrl-.
constexpr qreal kStepFactor = 1.25;

// Each axis is tested by itself: (7, 7) is still a tap though its diagonal is about 9.9, while (8,
// 0) is not.
bool beyondSlop(QPointF d)
{
    return std::abs(d.x()) >= NuvoZoomPanView::kTapSlop || std::abs(d.y()) >= NuvoZoomPanView::kTapSlop;
}

} // namespace

NuvoZoomPanView::NuvoZoomPanView(QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_content(content)
{
    setObjectName(QStringLiteral("nuvo-zoom-pan-view"));
    setFocusPolicy(Qt::ClickFocus);
    if (m_content) {
        // Presses the content does not take itself (a retry button does) come on to the viewer.
        m_content->setParent(this);
        m_content->show();
    }
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed)
            return;
        m_held = true;
        Q_EMIT saveGesture();
    });
    place();
}

void NuvoZoomPanView::zoomTo(qreal scale, QPointF focal)
{
    const qreal next = std::clamp(scale, kMinScale, kMaxScale);
    // At a limit the clamped scale equals the current one, so further wheel steps there neither
    // move the content nor emit scaleChanged.
    if (std::abs(next - m_scale) < 1e-9)
        return;
    // The content point under the focal point stays there.
    const QPointF contentPoint = (focal - m_offset) / m_scale;
    m_scale = next;
    // Zooming from 1 to 2 with offset 0 and the focal point at 100 gives content point 100 and
    // offset 100 - 200 = -100.
    m_offset = focal - contentPoint * m_scale;
    // The edges win over the focal point: when zooming out near a border the point may shift so
    // that the content still covers the view.
    clampOffset();
    place();
    Q_EMIT scaleChanged(m_scale);
}

void NuvoZoomPanView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    clampOffset();
    place();
}

void NuvoZoomPanView::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    // The exponent makes part notches add up: a delta of 120 gives 1.25, and two of 60 give about
    // 1.118 each, 1.25 together.
    zoomTo(m_scale * std::pow(kStepFactor, delta / 120.0), event->position());
    event->accept();
}

void NuvoZoomPanView::keyPressEvent(QKeyEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomTo(m_scale * kStepFactor);
            return;
        case Qt::Key_Minus:
            zoomTo(m_scale / kStepFactor);
            return;
        case Qt::Key_0:
            resetZoom();
            return;
        default:
            break;
        }
    }
    QWidget::keyPressEvent(event);
}

void NuvoZoomPanView::contextMenuEvent(QContextMenuEvent *event)
{
    // The right click already saved on its press; the menu key saves here.
    if (event->reason() == QContextMenuEvent::Keyboard)
        Q_EMIT saveGesture();
    event->accept();
}

void NuvoZoomPanView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT saveGesture();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_held = false;
    // Decided once per press: a wheel zoom in the middle of a drag does not turn it into a pan,
    // which is why dragged carries the scale at both ends.
    m_panning = isZoomed();
    m_zoomAtPress = m_scale;
    m_pressAt = event->position();
    m_offsetAtPress = m_offset;
    m_longPress.start();
}

void NuvoZoomPanView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    if (beyondSlop(event->position() - m_pressAt))
        m_longPress.stop();
    if (m_panning)
        panTo(event->position());
}

void NuvoZoomPanView::panTo(QPointF pointer)
{
    // Measured from the press: the picture follows the pointer, held at the edges.
    m_offset = m_offsetAtPress + (pointer - m_pressAt);
    clampOffset();
    place();
}

void NuvoZoomPanView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    m_longPress.stop();
    // A hold has already emitted saveGesture, so its release emits neither tapped nor dragged.
    if (m_held)
        return;
    const QPointF end = event->position();
    if (m_panning)
        panTo(end);
    if (!beyondSlop(end - m_pressAt)) {
        Q_EMIT tapped();
        return;
    }
    if (!m_panning)
        Q_EMIT dragged(m_pressAt, end, m_zoomAtPress, m_scale);
}

void NuvoZoomPanView::clampOffset()
{
    const qreal w = width() * m_scale;
    const qreal h = height() * m_scale;
    // A width of 400 at scale 2 allows x from -400 to 0; at scale 1 only 0 is left. The min keeps
    // the lower bound from passing the upper one, which std::clamp requires.
    m_offset.setX(std::clamp(m_offset.x(), std::min(0.0, width() - w), 0.0));
    m_offset.setY(std::clamp(m_offset.y(), std::min(0.0, height() - h), 0.0));
}

void NuvoZoomPanView::place()
{
    if (!m_content)
        return;
    m_content->setGeometry(QRect(m_offset.toPoint(),
        QSize(int(std::lround(width() * m_scale)), int(std::lround(height() * m_scale)))));
}

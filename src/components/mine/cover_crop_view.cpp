/*
 * Shows a picture with a crop frame that is dragged to move and wheeled to resize at a fixed
 * ratio. The crop is kept in pixels of the full picture, not of the widget or the preview, so
 * resizing the widget does not change it. Painting multiplies by scale() to reach widget
 * coordinates, and dragging divides by it to get back. Both gestures end in clampCrop, which holds
 * the frame inside the picture.
 */
#include "components/mine/cover_crop_view.h"

#include "components/mine/creator_homepage_style.h"
#include "viewmodels/creator/cover_crop_ratio.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <cmath>

CoverCropView::CoverCropView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cover-crop-editor"));
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
}

void CoverCropView::setPicture(QImage preview, QSize pictureSize)
{
    m_preview = std::move(preview);
    m_pictureSize = pictureSize;
    // Starts the crop afresh for the new picture size.
    setRatio(m_ratio);
}

// Discards any move or zoom. The initial crop is kept as well, since it is the largest frame the
// wheel allows.
void CoverCropView::setRatio(double ratio)
{
    m_ratio = ratio;
    m_initial = CoverCropRatio::initialCrop(QSizeF(m_pictureSize), ratio);
    m_crop = m_initial;
    update();
}

std::optional<QRectF> CoverCropView::cropRect() const
{
    if (m_pictureSize.isEmpty() || m_crop.isEmpty())
        return std::nullopt;
    return m_crop;
}

// The picture fitted into the padded widget and centred: 4000 x 2000 in an area of 400 x 400 shows
// as 400 x 200, making the scale 0.1. Empty when there is no picture or no room.
QRectF CoverCropView::pictureRect() const
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    const QRectF area = QRectF(rect()).adjusted(s.cropPadding, s.cropPadding, -s.cropPadding, -s.cropPadding);
    if (m_pictureSize.isEmpty() || area.isEmpty())
        return {};
    QSizeF size = QSizeF(m_pictureSize).scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

double CoverCropView::scale() const
{
    const QRectF shown = pictureRect();
    return m_pictureSize.width() > 0 ? shown.width() / m_pictureSize.width() : 1.0;
}

void CoverCropView::clampCrop()
{
    const QSizeF bounds(m_pictureSize);
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not permit;
    // a crop wider than the picture then sits at 0.
    m_crop.moveLeft(std::clamp(m_crop.left(), 0.0, std::max(0.0, bounds.width() - m_crop.width())));
    m_crop.moveTop(std::clamp(m_crop.top(), 0.0, std::max(0.0, bounds.height() - m_crop.height())));
}

void CoverCropView::paintEvent(QPaintEvent *)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), s.cropBackground);
    const QRectF shown = pictureRect();
    if (shown.isEmpty() || m_preview.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(shown, m_preview);
    const double k = scale();
    const QRectF frame(shown.topLeft() + m_crop.topLeft() * k, m_crop.size() * k);
    QPainterPath outside;
    outside.addRect(shown);
    QPainterPath inside;
    inside.addRect(frame);
    // Shades only the part of the picture outside the frame.
    painter.fillPath(outside.subtracted(inside), s.cropShade);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(s.cropFrame, std::max(1.0, s.cropLine * 2)));
    painter.drawRect(frame);
    const double w = s.cropCorner.width();
    const double h = s.cropCorner.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.cropFrame);
    // An L of two bars at each corner, pointing into the frame.
    const struct {
        QPointF at;
        double sx;
        double sy;
    } corners[] = { { frame.topLeft(), 1, 1 }, { frame.topRight(), -1, 1 }, { frame.bottomLeft(), 1, -1 },
        { frame.bottomRight(), -1, -1 } };
    for (const auto &corner : corners) {
        // The signs give negative sizes where a bar must run left or up from its corner;
        // normalized() turns those into ordinary rectangles.
        painter.drawRect(QRectF(corner.at, QSizeF(w * corner.sx, h * corner.sy)).normalized());
        painter.drawRect(QRectF(corner.at, QSizeF(h * corner.sx, w * corner.sy)).normalized());
    }
}

void CoverCropView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_pictureSize.isEmpty()) {
        m_dragFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void CoverCropView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragFrom)
        return;
    const double k = scale();
    // The scale is 0 when the padding leaves no room for the picture, and the division below needs
    // it positive.
    if (k <= 0)
        return;
    // At scale 0.1, a 5-pixel mouse move shifts the crop by 50 picture pixels.
    const QPointF delta = (event->position() - *m_dragFrom) / k;
    // Moving the start point along makes each delta incremental, so after pushing against an edge
    // the frame follows as soon as the mouse turns back.
    m_dragFrom = event->position();
    m_crop.translate(delta);
    clampCrop();
    update();
}

void CoverCropView::mouseReleaseEvent(QMouseEvent *)
{
    m_dragFrom.reset();
    setCursor(Qt::OpenHandCursor);
}

void CoverCropView::wheelEvent(QWheelEvent *event)
{
    if (m_initial.isEmpty())
        return;
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    // An ordinary wheel notch reports 120, so this counts notches, with fractions from finer
    // devices.
    const double steps = event->angleDelta().y() / 120.0;
    // Zooming in makes the frame smaller over the picture, down to the zoom limit.
    const double factor = std::pow(0.9, steps);
    // One notch up takes a width of 1000 to 900, two take it to 810. The height follows from the
    // width to hold the ratio.
    const double width = std::clamp(m_crop.width() * factor, m_initial.width() / s.cropMaxZoom, m_initial.width());
    const QPointF centre = m_crop.center();
    m_crop.setSize(QSizeF(width, width / m_ratio));
    // setSize keeps the top left corner, so the centre is restored to zoom around it; clamping
    // comes last because a grown frame may cross an edge.
    m_crop.moveCenter(centre);
    clampCrop();
    update();
    event->accept();
}

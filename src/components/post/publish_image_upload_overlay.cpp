/*
 * Paints a dark rounded cover over an image tile, with content chosen by a status fixed at
 * construction. While uploading, a spinner child stands in until the first positive progress
 * arrives through setProgress(); from then on paintEvent() draws a ring. Only the failed cover
 * reacts to a click, which it reports through retryRequested(). The status names used in the
 * object name are defined here too.
 */
#include "components/post/publish_image_upload_overlay.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "constants/theme/nuvo_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kUploadOverlayRadius = 8;
constexpr int kUploadOverlayRing = 24;
constexpr int kUploadOverlayIcon = 22;
constexpr int kUploadOverlayCoverAlpha = 140;

} // namespace

QString PublishImageGridItem::statusName(Status status)
{
    switch (status) {
    case Status::Queued:
        return QStringLiteral("queued");
    case Status::Uploading:
        return QStringLiteral("uploading");
    case Status::Uploaded:
        return QStringLiteral("uploaded");
    case Status::Failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enum; the switch has no default.
    return QString();
}

PublishImageUploadOverlay::PublishImageUploadOverlay(const PublishImageGridItem &item, QWidget *parent)
    : QWidget(parent)
    , m_status(item.status)
    , m_progress(item.progress)
{
    setObjectName(QStringLiteral("post-image-%1-%2").arg(item.localId).arg(PublishImageGridItem::statusName(item.status)));
    if (m_status == PublishImageGridItem::Status::Failed) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(item.error.isEmpty() ? QStringLiteral("图片上传失败") : item.error);
        // Reads the accessible name back, so it has to follow the line that sets it. The tooltip
        // thus shows the upload's error, or the general text if that is empty.
        setToolTip(nuvoPlainToolTip(accessibleName()));
    } else {
        setAccessibleName(QStringLiteral("图片正在上传"));
    }
    // The spinner is for an upload without measurable progress; one that already has some starts
    // with the ring.
    if (m_status == PublishImageGridItem::Status::Uploading && m_progress <= 0) {
        const NuvoTheme theme = NuvoTheme::light();
        m_spinner = new NuvoSpinner(kUploadOverlayRing, 2.5, theme.colors().onAccent, this);
    }
}

void PublishImageUploadOverlay::setProgress(double progress)
{
    // qFuzzyCompare() compares relative to the size of its arguments and is of no use near 0,
    // hence the shift by 1. Unchanged progress costs no repaint.
    if (qFuzzyCompare(progress + 1, m_progress + 1))
        return;
    m_progress = progress;
    // The ring takes the spinner's place, so the two are not shown together.
    if (m_spinner && m_progress > 0) {
        delete m_spinner;
        m_spinner = nullptr;
    }
    update();
}

void PublishImageUploadOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The spinner is in no layout and is centred by hand: in a tile of 104 it sits at (104 - 24) /
    // 2 = 40.
    if (m_spinner)
        m_spinner->move((width() - kUploadOverlayRing) / 2, (height() - kUploadOverlayRing) / 2);
}

void PublishImageUploadOverlay::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cover;
    cover.addRoundedRect(QRectF(rect()), kUploadOverlayRadius, kUploadOverlayRadius);
    QColor shade = theme.colors().text;
    shade.setAlpha(kUploadOverlayCoverAlpha);
    painter.fillPath(cover, shade);
    const QColor fore = theme.colors().onAccent;
    painter.setPen(fore);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QRectF box(rect());
    switch (m_status) {
    case PublishImageGridItem::Status::Failed: {
        // The icon ends at the middle and the text starts 4 pixels below it. At height 104 the
        // icon spans 30 to 52 and the text begins at 56.
        const QRectF icon(box.center().x() - kUploadOverlayIcon / 2.0, box.center().y() - kUploadOverlayIcon,
            kUploadOverlayIcon, kUploadOverlayIcon);
        NuvoIcons::paint(painter, NuvoIconShape::Refresh, icon, fore);
        painter.setPen(fore);
        painter.drawText(box.adjusted(0, box.height() / 2 + 4, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
            QStringLiteral("点击重试"));
        break;
    }
    case PublishImageGridItem::Status::Queued:
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("等待上传"));
        break;
    case PublishImageGridItem::Status::Uploading:
        // At zero progress nothing is painted here, as the spinner child covers that case.
        if (m_progress > 0) {
            const QRectF ring(box.center().x() - kUploadOverlayRing / 2.0, box.center().y() - kUploadOverlayRing / 2.0,
                kUploadOverlayRing, kUploadOverlayRing);
            QPen track(QColor(fore.red(), fore.green(), fore.blue(), 80), 2.5);
            painter.setPen(track);
            painter.drawEllipse(ring);
            QPen arc(fore, 2.5);
            arc.setCapStyle(Qt::RoundCap);
            painter.setPen(arc);
            // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. The
            // arc starts at the top, and the minus makes it run clockwise: progress 0.25 gives
            // -1440, a quarter turn. Clamping keeps it within one full turn.
            painter.drawArc(ring, 90 * 16, -int(360 * 16 * std::clamp(m_progress, 0.0, 1.0)));
        }
        break;
    case PublishImageGridItem::Status::Uploaded:
        break;
    }
}

void PublishImageUploadOverlay::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the cover cancels the click. The tile removes a cover with deleteLater(),
    // so this object still exists for the base call below even if the signal led to a new cover.
    if (event->button() == Qt::LeftButton && m_interactive && m_status == PublishImageGridItem::Status::Failed
        && rect().contains(event->position().toPoint()))
        Q_EMIT retryRequested();
    QWidget::mouseReleaseEvent(event);
}

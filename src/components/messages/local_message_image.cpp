/*
 * Decodes a local picture once, in the constructor, and keeps the result for painting. Each paint
 * either fits that image into the widget's present size or, with no image, draws a centred icon,
 * so a resize never reads the file again.
 */
#include "components/messages/local_message_image.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_style.h"
#include "platform/images/image_scaling.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>

LocalMessageImage::LocalMessageImage(const QString &path, NuvoBoxFit fit, QWidget *parent)
    : QWidget(parent)
    , m_fit(fit)
{
    m_blank = path.trimmed().isEmpty();
    if (!m_blank) {
        m_image = decode(path.trimmed(), kDecodeWidth);
        m_broken = m_image.isNull();
    }
}

QImage LocalMessageImage::decode(const QString &path, int width)
{
    if (path.trimmed().isEmpty())
        return {};
    QImageReader reader(path.trimmed());
    // Applies the orientation stored in the file, so that a photo taken sideways is shown upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // A 4000 x 3000 file at width 640 gets the height 3000 * 640 / 4000 = 480. The 64-bit product
    // cannot overflow, and a very flat picture still gets one row. When the reader cannot tell the
    // size beforehand, the file is read unscaled.
    if (size.isValid() && size.width() > 0)
        return ImageScaling::read(reader, QSize(width, std::max(1, int(qint64(size.height()) * width / size.width()))));
    return reader.read();
}

void LocalMessageImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    if (m_image.isNull()) {
        const int icon = style.fallbackIconSize;
        const QRectF box(QPointF(width() / 2.0 - icon / 2.0, height() / 2.0 - icon / 2.0), QSizeF(icon, icon));
        NuvoIcons::paint(painter, m_broken ? NuvoIconShape::Warning : NuvoIconShape::Landscape, box, style.fallbackIcon);
        return;
    }
    // For a 640 x 480 image in a 100 x 100 widget, Cover gives 133 x 100 at x = -16, with the
    // overhang clipped by the widget, and the other fits give 100 x 75 at y = 12.
    const Qt::AspectRatioMode mode = m_fit == NuvoBoxFit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    const QSize scaled = m_image.size().scaled(size(), mode);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.drawImage(target, m_image);
}

/*
 * Paints a bundled image into a fixed square, cropping whatever does not match the square's
 * aspect; the side given to the constructor sets the widget size, the size hint and the paint
 * target alike.
 */
#include "components/common/marovane_logo.h"

#include "components/common/bundled_image.h"

#include <QPainter>

MarovaneLogo::MarovaneLogo(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("MaroVane"));
}

QSize MarovaneLogo::sizeHint() const
{
    return { m_size, m_size };
}

void MarovaneLogo::paintEvent(QPaintEvent *)
{
    const QPixmap pixmap = BundledImage::pixmap(QString::fromLatin1(MarovaneLogo::kAssetPath));
    if (pixmap.isNull())
        return;
    // Cover: crop the source to the target's aspect, centred, then scale.
    const QRectF target(0, 0, m_size, m_size);
    // The largest area of the target's shape that fits in the pixmap: a 300 x 200 source gives 200
    // x 200, taken from x = 50.
    const QSizeF crop = target.size().scaled(pixmap.size().toSizeF(), Qt::KeepAspectRatio);
    const QRectF sourceRect(
        (pixmap.width() - crop.width()) / 2, (pixmap.height() - crop.height()) / 2, crop.width(), crop.height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(target, pixmap, sourceRect);
}

/*
 * Paints a flat tile with a centred refresh icon, leaving mouse and keyboard activation to
 * QAbstractButton.
 */
#include "components/common/nuvo_retry_tile.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_style.h"

#include <QPainter>

NuvoRetryTile::NuvoRetryTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("nuvo-image-retry"));
    setAccessibleName(kAccessibleLabel);
    setToolTip(kAccessibleLabel);
    setCursor(Qt::PointingHandCursor);
}

void NuvoRetryTile::paintEvent(QPaintEvent *)
{
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.retryTileBackground);
    const int side = style.retryIconSize;
    // Dividing as doubles keeps the icon centred at odd sizes: a 101 wide tile with a 24 icon
    // starts it at 38.5.
    NuvoIcons::paint(painter, NuvoIconShape::Refresh,
        QRectF(width() / 2.0 - side / 2.0, height() / 2.0 - side / 2.0, side, side), style.retryTileIcon);
}

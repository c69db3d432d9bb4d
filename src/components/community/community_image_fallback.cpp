/*
 * Paints a flat ground with a people icon in its middle, using the sizes and colours of
 * CommunityCardStyle.
 */
#include "components/community/community_image_fallback.h"

#include "components/common/nuvo_icons.h"
#include "components/community/community_card_style.h"

#include <QPainter>

CommunityImageFallback::CommunityImageFallback(QWidget *parent)
    : QWidget(parent)
{
    // Presses go through to whatever lies under this widget, so the icon does not swallow a click
    // meant for it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CommunityImageFallback::paintEvent(QPaintEvent *)
{
    const CommunityCardStyle &style = CommunityCardStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), style.fallbackBackground);
    const QRectF icon(QPointF(rect().center()) - QPointF(style.fallbackIconSize / 2.0, style.fallbackIconSize / 2.0),
        QSizeF(style.fallbackIconSize, style.fallbackIconSize));
    NuvoIcons::paint(painter, NuvoIconShape::People, icon, style.fallbackIcon);
}

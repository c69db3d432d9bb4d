/*
 * Paints a flat box that either holds a centred spinner or carries a landscape icon, as fixed by
 * the constructor flag. The spinner is a child widget, so paintEvent only has to add the icon in
 * the other state.
 */
#include "components/common/nuvo_image_fallback.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_spinner.h"

#include <QPainter>

NuvoImageFallback::NuvoImageFallback(bool loading, QWidget *parent)
    : QWidget(parent)
    , m_loading(loading)
{
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    setObjectName(loading ? QStringLiteral("nuvo-image-loading") : QStringLiteral("nuvo-image-fallback"));
    if (loading)
        m_spinner = new NuvoSpinner(style.spinnerSize, style.spinnerStroke, style.spinner, this);
}

void NuvoImageFallback::paintEvent(QPaintEvent *)
{
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    QPainter painter(this);
    painter.fillRect(rect(), style.fallbackBackground);
    if (!m_loading) {
        const int side = style.fallbackIconSize;
        // Halved in floating point, so odd sizes centre exactly: a 24 px icon in a box 101 wide
        // starts at 38.5.
        const QRectF icon(QPointF(width() / 2.0 - side / 2.0, height() / 2.0 - side / 2.0), QSizeF(side, side));
        NuvoIcons::paint(painter, NuvoIconShape::Landscape, icon, style.fallbackIcon);
    }
}

void NuvoImageFallback::resizeEvent(QResizeEvent *)
{
    // Null in the icon state, where nothing needs moving.
    if (m_spinner)
        m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

/*
 * Draws a rounded, tinted box with a centred icon for a picture slot. The static paint() holds all
 * the drawing, and paintEvent() calls it with the widget's own rectangle, variant and radius, so
 * the widget and delegates that paint directly look the same.
 */
#include "components/home/home_image_placeholder.h"

#include "components/common/nuvo_icons.h"
#include "components/home/home_style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

HomeImagePlaceholder::HomeImagePlaceholder(HomeImagePlaceholderVariant variant, QWidget *parent)
    : QWidget(parent)
    , m_variant(variant)
{
    // Mouse events go to whatever lies beneath, so a placeholder laid over a clickable parent does
    // not take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HomeImagePlaceholder::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void HomeImagePlaceholder::paint(QPainter &painter, const QRectF &rect, HomeImagePlaceholderVariant variant, qreal radius)
{
    const HomeStyle &style = HomeStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(rect, radius, radius);
    painter.fillPath(box, style.placeholderFill);
    if (variant != HomeImagePlaceholderVariant::Avatar) {
        QLinearGradient diagonal(rect.topLeft(), rect.bottomRight());
        diagonal.setColorAt(0, style.placeholderGradient);
        // The end stop keeps the start's colour and drops only the alpha, so the tint fades out
        // towards the bottom right.
        QColor clear = style.placeholderGradient;
        clear.setAlpha(0);
        diagonal.setColorAt(1, clear);
        painter.fillPath(box, diagonal);
    }
    const bool avatar = variant == HomeImagePlaceholderVariant::Avatar;
    // The icon never exceeds either side of the box: in one of 20 by 12 it is at most 12.
    const qreal icon = std::min<qreal>({ qreal(avatar ? style.placeholderAvatarIcon : style.placeholderPictureIcon),
        rect.width(), rect.height() });
    const QRectF iconRect(rect.center().x() - icon / 2, rect.center().y() - icon / 2, icon, icon);
    NuvoIcons::paint(painter, avatar ? NuvoIconShape::Person : NuvoIconShape::Landscape, iconRect, style.placeholderIcon);
    painter.restore();
}

void HomeImagePlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_variant, m_radius);
}

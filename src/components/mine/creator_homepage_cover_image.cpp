/*
 * Shows a cover from one of three sources, settled in the constructor: decoded bytes, a network
 * image child, or a painted placeholder. m_pending and m_network are not both set, and paintEvent
 * tells the cases apart by them. With an aspect ratio, the size policy and heightForWidth() let a
 * layout derive the height from the width.
 */
#include "components/mine/creator_homepage_cover_image.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_network_image.h"
#include "components/mine/creator_homepage_style.h"

#include <QPainter>

#include <cmath>

CreatorHomepageCoverImage::CreatorHomepageCoverImage(
    const std::optional<QByteArray> &bytes, const QString &url, std::optional<double> aspect, QWidget *parent)
    : QWidget(parent)
    , m_aspect(aspect)
{
    if (bytes)
        m_pending.loadFromData(*bytes);
    // Bytes that fail to decode leave m_pending null, so they fall back to the URL just as absent
    // bytes do. A blank URL leaves m_network null, which selects the icon.
    if (m_pending.isNull() && !url.trimmed().isEmpty()) {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        options.cacheWidth = 800;
        options.cacheHeight = 400;
        m_network = new NuvoNetworkImage(options, this);
        m_network->setUrl(url);
    }
    if (aspect) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

int CreatorHomepageCoverImage::heightForWidth(int width) const
{
    // The ratio is width over height and must not be zero: at 39:19 a width of 390 gives a height
    // of 190.
    return m_aspect ? int(std::lround(width / *m_aspect)) : QWidget::heightForWidth(width);
}

void CreatorHomepageCoverImage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the network image, so it must be given the new size here on each resize.
    if (m_network)
        m_network->setGeometry(rect());
}

void CreatorHomepageCoverImage::paintEvent(QPaintEvent *)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_pending.isNull()) {
        // Expanding covers the box and lets the longer side overflow evenly. A 1000 by 1000
        // picture in a 390 by 190 box becomes 390 by 390 at y = -100, so 100 pixels are cut at the
        // top and at the bottom.
        const QSizeF scaled = QSizeF(m_pending.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        painter.drawImage(target, m_pending);
        return;
    }
    painter.fillRect(rect(), s.placeholderGround);
    if (!m_network) {
        // The icon takes half the shorter side, up to twice iconSize: a 390 by 190 box gives 36, a
        // 32 by 32 box gives 16.
        const int icon = std::min(std::min(width(), height()) / 2, s.iconSize * 2);
        NuvoIcons::paint(painter, NuvoIconShape::Landscape,
            QRectF((width() - icon) / 2.0, (height() - icon) / 2.0, icon, icon), s.brand);
    }
}

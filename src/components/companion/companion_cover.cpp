/*
 * Stacks a network picture over a painted landscape and clips both to rounded corners. The
 * constructor makes the landscape once and hands over to setService, which may be called again
 * with another service or address. The image view exists just while the address is loadable, so
 * m_image can be null. The resize handler keeps both children and the mask at the widget's size.
 */
#include "components/companion/companion_cover.h"

#include "components/common/nuvo_network_image.h"
#include "components/companion/companion_service_landscape.h"
#include "components/companion/companion_style.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>


CompanionCover::CompanionCover(
    const QString &serviceType, const QString &coverUrl, int height, int width, bool compact, QWidget *parent)
    : QWidget(parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    m_radius = compact ? style.coverCompactRadius : style.coverRadius;
    setFixedHeight(height);
    if (width > 0)
        setFixedWidth(width);
    setAccessibleName(QStringLiteral("服务配图"));
    m_landscape = new CompanionServiceLandscape(false, this);
    setService(serviceType, coverUrl);
}

bool CompanionCover::isLoadableCover(const QString &coverUrl)
{
    const QUrl url(coverUrl.trimmed(), QUrl::StrictMode);
    return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

void CompanionCover::setService(const QString &serviceType, const QString &coverUrl)
{
    m_landscape->setDefaultService(serviceType == QStringLiteral("shanghai_disney"));
    if (!isLoadableCover(coverUrl)) {
        delete m_image;
        m_image = nullptr;
        m_landscape->show();
        return;
    }
    if (!m_image) {
        NuvoNetworkImageOptions options;
        options.fit = NuvoBoxFit::Cover;
        options.fadeInMs = CompanionStyle::standard().coverFadeInMs;
        m_image = new NuvoNetworkImage(options, this);
        m_image->setPlaceholder(new CompanionServiceLandscape(m_landscape->defaultService()));
        m_image->setErrorWidget(new CompanionServiceLandscape(m_landscape->defaultService()));
        // The cover may have its final size by now, with no resize event to come, so the new child
        // is placed and shown by hand.
        m_image->setGeometry(rect());
        m_image->show();
    }
    m_image->setUrl(coverUrl.trimmed());
}

void CompanionCover::resizeEvent(QResizeEvent *)
{
    m_landscape->setGeometry(rect());
    if (m_image)
        m_image->setGeometry(rect());
    QBitmap mask(size());
    // Bits left at color0 are cut away; the rounded rectangle in color1 is what stays visible.
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.end();
    setMask(mask);
}

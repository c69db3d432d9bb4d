/*
 * Paints a profile header's background and hosts its content as a child widget on top. setTheme()
 * resolves and loads the picture once, and paintEvent() only scales the stored image, so painting
 * never looks up a theme.
 */
#include "components/membership/profile_theme_surface.h"

#include "components/membership/membership_frame_image.h"
#include "components/membership/membership_view_style.h"
#include "constants/membership/membership_frame_assets.h"

#include <QPainter>
#include <QVBoxLayout>

ProfileThemeSurface::ProfileThemeSurface(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

void ProfileThemeSurface::setTheme(const QString &themeId, bool preview)
{
    // Avoids reloading the picture when nothing changed. A first call with "default" and no
    // preview also ends here, leaving the image null.
    if (themeId == m_themeId && preview == m_preview)
        return;
    m_themeId = themeId;
    m_preview = preview;
    const std::optional<QString> path = MembershipThemeAssets::path(themeId);
    m_image = path ? MembershipFrameImage::bundledImage(*path) : QImage();
    update();
}

QString ProfileThemeSurface::themeKey() const
{
    if (m_image.isNull())
        return {};
    return m_preview ? QStringLiteral("theme-preview-") + m_themeId : QStringLiteral("membership-effective-theme");
}

void ProfileThemeSurface::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The base colour comes first, as it shows through transparent parts and below a picture
    // shorter than the widget.
    painter.fillRect(rect(), MembershipViewStyle::standard().themeBase);
    if (m_image.isNull() || m_image.width() <= 0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Keeps the picture's proportions: 1200 by 600 on a width of 400 is drawn 200 high. Anything
    // taller than the widget is cut off at the bottom.
    const qreal height = qreal(width()) * m_image.height() / m_image.width();
    painter.drawImage(QRectF(0, 0, width(), height), m_image);
}

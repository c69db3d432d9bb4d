/*
 * Shows one bundled frame picture, scaled to fit and centred, in a widget that ignores the mouse
 * and takes no focus. setFrameId() turns the id into an asset path and fetches the image through a
 * cache shared by all instances; an absent or unknown id leaves the image null and nothing is
 * painted.
 */
#include "components/membership/membership_frame_image.h"

#include "components/common/bundled_image.h"
#include "constants/membership/membership_frame_assets.h"

#include <QHash>
#include <QPainter>

MembershipFrameImage::MembershipFrameImage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QImage MembershipFrameImage::bundledImage(const QString &assetPath)
{
    // Frames and themes are few and shown on many headers: each is read from the bundle once.
    static QHash<QString, QImage> decoded;
    const auto found = decoded.constFind(assetPath);
    if (found != decoded.constEnd())
        return *found;
    QImage image = BundledImage::read(QStringLiteral(":/") + assetPath);
    // Stored whatever the result, so a path that gave a null image isn't read again either.
    decoded.insert(assetPath, image);
    return image;
}

void MembershipFrameImage::setFrameId(const std::optional<QString> &frameId)
{
    if (frameId == m_frameId)
        return;
    m_frameId = frameId;
    const std::optional<QString> path = frameId ? MembershipFrameAssets::path(*frameId) : std::nullopt;
    m_image = path ? bundledImage(*path) : QImage();
    // The size hint follows the image, so the parent layout must be told as well as the painter.
    updateGeometry();
    update();
}

QSize MembershipFrameImage::sizeHint() const
{
    return m_image.isNull() ? QSize(0, 0) : m_image.size();
}

void MembershipFrameImage::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A square image in a 200 by 100 widget becomes 100 by 100 and starts at x 50.
    const QSize fitted = m_image.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, m_image);
}

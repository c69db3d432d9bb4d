/*
 * Shows one picture of the grid with up to three layers above its own painting: the prepared
 * image, the upload cover and the delete button. setItem() compares the new item with the old one
 * and redoes only what changed, because it runs on each progress update. place() sizes the layers
 * and puts the delete button on top, so it follows each rebuild and resize. Delete and retry
 * clicks leave as signals carrying the item's localId.
 */
#include "components/post/publish_image_tile.h"

#include "components/common/nuvo_icon_cache.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_network_image.h"
#include "components/post/publish_image_upload_overlay.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/images/image_scaling.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace {

constexpr int kPublishTileRadius = 8;
constexpr int kPublishThumbnailSide = 480;
// The button is larger than its 20 pixel icon, to be easy to hit.
constexpr int kPublishDeleteTouch = 44;
constexpr int kPublishDeleteIcon = 20;

// Decoded straight to the thumbnail size, filling the square (the tile crops what is left over).
QImage decodePublishThumbnail(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The size is read before the pixels, so a large picture need not be decoded in full first:
    // 4000 by 3000 is read as 640 by 480, its shorter side filling the square. A picture within
    // 480 by 480, or one whose size the reader can't tell, is read as it is.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kPublishThumbnailSide || size.height() > kPublishThumbnailSide))
        return ImageScaling::read(
            reader, size.scaled(kPublishThumbnailSide, kPublishThumbnailSide, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}

// A white cross on a dark disc, readable on light and dark pictures alike.
QIcon publishDeleteIcon()
{
    const NuvoTheme theme = NuvoTheme::light();
    const qreal ratio = 2.0;
    // Drawn at double density: 40 by 40 real pixels addressed as 20 by 20 logical ones, so the
    // edges stay sharp on dense screens.
    QPixmap pixmap(QSize(kPublishDeleteIcon, kPublishDeleteIcon) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor disc = theme.colors().text;
    disc.setAlpha(150);
    painter.setPen(Qt::NoPen);
    painter.setBrush(disc);
    painter.drawEllipse(QRectF(0, 0, kPublishDeleteIcon, kPublishDeleteIcon));
    NuvoIcons::paint(painter, NuvoIconShape::Close, QRectF(3, 3, kPublishDeleteIcon - 6, kPublishDeleteIcon - 6),
        theme.colors().onAccent);
    return QIcon(pixmap);
}

} // namespace

PublishImageTile::PublishImageTile(const PublishImageGridItem &item, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    m_thumbnail = decodePublishThumbnail(item.bytes);
    m_delete = new QToolButton(this);
    m_delete->setObjectName(QStringLiteral("delete-post-image-%1").arg(item.localId));
    m_delete->setToolTip(QStringLiteral("删除图片"));
    m_delete->setAccessibleName(QStringLiteral("删除图片"));
    m_delete->setAutoRaise(true);
    m_delete->setFixedSize(kPublishDeleteTouch, kPublishDeleteTouch);
    m_delete->setIconSize(QSize(kPublishDeleteIcon, kPublishDeleteIcon));
    m_delete->setIcon(NuvoIconCache::icon("publish-delete", {}, &publishDeleteIcon));
    m_delete->setCursor(Qt::PointingHandCursor);
    connect(m_delete, &QToolButton::clicked, this, [this] { Q_EMIT deleteRequested(m_item.localId); });
    // Both rebuilds may call place(), which moves the delete button, so the button has to exist by
    // now. The cover is made second and therefore lies above the prepared image.
    rebuildPrepared();
    rebuildOverlay();
}

void PublishImageTile::setItem(const PublishImageGridItem &item)
{
    // The old item is kept for the comparisons, and m_item is replaced before them because both
    // rebuilds read their data from it.
    const PublishImageGridItem previous = m_item;
    m_item = item;
    // The bytes are shared with the editor's list: comparing the data, not the content, keeps a progress tick
    // from scanning megabytes.
    if (previous.bytes.constData() != item.bytes.constData() || previous.bytes.size() != item.bytes.size())
        m_thumbnail = decodePublishThumbnail(item.bytes);
    if (previous.preparedUrl != item.preparedUrl)
        rebuildPrepared();
    // A cover is fixed to one status and error text, so a change of either needs a new one. A
    // change of progress alone goes to the existing cover.
    if (previous.status != item.status || previous.error != item.error)
        rebuildOverlay();
    else if (m_overlay)
        m_overlay->setProgress(item.progress);
    update();
}

// The flag is stored as well as applied, since a cover made later has to start with the same
// setting.
void PublishImageTile::setActionsEnabled(bool enabled)
{
    m_actionsEnabled = enabled;
    m_delete->setEnabled(enabled);
    if (m_overlay)
        m_overlay->setInteractive(enabled);
}

// Replaces the prepared image widget, or only removes it when the item has no URL. The old one is
// hidden at once and deleted later, from the event loop.
void PublishImageTile::rebuildPrepared()
{
    if (m_prepared) {
        m_prepared->hide();
        m_prepared->deleteLater();
    }
    if (m_item.preparedUrl.isEmpty())
        return;
    auto *image = new NuvoNetworkImage({ .fit = NuvoBoxFit::Contain });
    image->setUrl(m_item.preparedUrl);
    m_prepared = new NuvoImagePreview(image, m_item.preparedUrl, this);
    m_prepared->show();
    place();
}

void PublishImageTile::rebuildOverlay()
{
    // The old cover may be the sender of the retry click that changed the state: it goes once that is over.
    if (m_overlay) {
        m_overlay->hide();
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    // An uploaded image gets no cover, and m_overlay stays null; its users check for that.
    if (m_item.status != PublishImageGridItem::Status::Uploaded) {
        m_overlay = new PublishImageUploadOverlay(m_item, this);
        m_overlay->setInteractive(m_actionsEnabled);
        connect(m_overlay, &PublishImageUploadOverlay::retryRequested, this,
            [this] { Q_EMIT retryRequested(m_item.localId); });
        m_overlay->show();
    }
    place();
}

void PublishImageTile::place()
{
    if (m_prepared)
        m_prepared->setGeometry(rect());
    if (m_overlay)
        m_overlay->setGeometry(rect());
    m_delete->move(width() - m_delete->width(), 0);
    // A widget created later is stacked above its siblings, so without this a new cover would lie
    // over the delete button and take its clicks.
    m_delete->raise();
}

void PublishImageTile::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void PublishImageTile::paintEvent(QPaintEvent *)
{
    const NuvoTheme theme = NuvoTheme::light();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kPublishTileRadius, kPublishTileRadius);
    painter.fillPath(clip, theme.colors().accentPale);
    painter.setClipPath(clip);
    // The prepared widget shows the picture itself, so the local one is drawn only without it.
    // Bytes that could not be decoded leave just the pale background.
    if (!m_prepared && !m_thumbnail.isNull()) {
        // Scales to cover the tile and centres the surplus: 640 by 480 in a tile of 104 becomes
        // 138 by 104 at x = -17, and the clip cuts both sides.
        const QSize filled = m_thumbnail.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled.width(), filled.height());
        painter.drawImage(target, m_thumbnail);
    }
}

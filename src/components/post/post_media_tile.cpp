/*
 * Draws one image tile as a button: a rounded background, with either a thumbnail child on top or
 * a placeholder icon. setTile() stores the new data and rebuilds the thumbnail only when something
 * about the picture changed. A null m_thumbnail is what tells paintEvent() to draw the
 * placeholder.
 */
#include "components/post/post_media_tile.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_thumbnail_image.h"
#include "components/post/post_media_style.h"
#include "components/post/post_thumbnail_retry_view.h"
#include "platform/images/image_loader.h"

#include <QPainter>
#include <QPainterPath>

PostMediaTile::PostMediaTile(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("post-media-tile"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

NuvoThumbnailImage *PostMediaTile::thumbnail() const
{
    return m_thumbnail;
}

void PostMediaTile::setLoader(ImageLoader *loader)
{
    // Only stored here: rebuildThumbnail() hands it over, so it has to be set before the setTile()
    // call that should use it.
    m_loader = loader;
}

void PostMediaTile::setTile(const PostMediaGridTile &tile, std::function<void(QSize)> sizeCallback)
{
    // Compared before m_tile is overwritten. When nothing changed the running thumbnail is kept,
    // together with the size callback it was given earlier, and the new callback is dropped. A
    // tile without a thumbnail always takes the rebuild path.
    const bool pictureChanged = tile.address != m_tile.address || tile.fallbackAddress != m_tile.fallbackAddress
        || tile.identity != m_tile.identity || tile.contain != m_tile.contain || !m_thumbnail;
    m_tile = tile;
    setAccessibleName(tile.accessibleLabel);
    setEnabled(tile.tappable);
    setCursor(tile.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (pictureChanged)
        rebuildThumbnail(std::move(sizeCallback));
    update();
}

void PostMediaTile::rebuildThumbnail(std::function<void(QSize)> sizeCallback)
{
    // Comes before the early return, so a tile that loses its picture falls back to the
    // placeholder; the guarded pointer becomes null by itself.
    delete m_thumbnail.data();
    if (!m_tile.hasImage || m_tile.address.isEmpty())
        return;
    m_thumbnail = new NuvoThumbnailImage(this);
    // Clicks reach the tile; only the failure view takes its own.
    m_thumbnail->setFit(m_tile.contain ? NuvoBoxFit::Contain : NuvoBoxFit::Cover);
    if (m_loader)
        m_thumbnail->setLoader(m_loader);
    if (sizeCallback)
        m_thumbnail->setOnImageSize(std::move(sizeCallback));
    m_thumbnail->setErrorBuilder([](std::function<void()> retry) -> QWidget * {
        auto *view = new PostThumbnailRetryView;
        QObject::connect(view, &QAbstractButton::clicked, view, [retry] { retry(); });
        return view;
    });
    // Comes after the fit, loader, callback and error builder, so they are in place whenever
    // loading starts. The fallback address goes first.
    m_thumbnail->setUrls(m_tile.fallbackAddress, m_tile.address);
    fitThumbnail();
    m_thumbnail->show();
}

void PostMediaTile::fitThumbnail()
{
    if (!m_thumbnail)
        return;
    const PostMediaStyle &style = PostMediaStyle::standard();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), style.tileRadius, style.tileRadius);
    m_thumbnail->setGeometry(rect());
    // The child would otherwise paint square corners over the tile's rounded background. The mask
    // depends on the size, so resizeEvent() renews it.
    m_thumbnail->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
}

void PostMediaTile::paintEvent(QPaintEvent *)
{
    const PostMediaStyle &style = PostMediaStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), style.tileRadius, style.tileRadius);
    painter.fillPath(path, style.tileBackground);
    if (!m_thumbnail) {
        const int icon = style.placeholderIconSize;
        // Centres the icon: in a tile 100 wide, an icon of 24 starts at 38.
        const QRectF box(QPointF(width() / 2.0 - icon / 2.0, height() / 2.0 - icon / 2.0), QSizeF(icon, icon));
        NuvoIcons::paint(painter, NuvoIconShape::Landscape, box, style.placeholderIcon);
    }
    if (hasFocus()) {
        painter.setPen(QPen(style.focusRing, 2));
        // The pen is 2 wide and centred on the line, so moving the line in by 1 keeps the whole
        // ring inside the tile.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), style.tileRadius, style.tileRadius);
    }
}

void PostMediaTile::resizeEvent(QResizeEvent *)
{
    fitThumbnail();
}

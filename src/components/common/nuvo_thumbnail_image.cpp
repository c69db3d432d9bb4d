/*
 * Shows a thumbnail, falls back to the full picture when that fails, and offers a retry. rebuild()
 * replaces the inner image widget with a new one for the address from shownUrl(); a failure
 * reaches onFailed(), which queues the fallback and installs the error widget. Both the fallback
 * and the retry go back through rebuild() on a later event loop turn.
 */
#include "components/common/nuvo_thumbnail_image.h"

#include "platform/images/image_loader.h"
#include "components/common/nuvo_image_style.h"
#include "components/common/nuvo_retry_tile.h"
#include "utils/image_urls.h"
#include "utils/text.h"

#include <QTimer>

NuvoThumbnailImage::NuvoThumbnailImage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("nuvo-thumbnail-image"));
}

void NuvoThumbnailImage::setUrls(const QString &imageUrl, const QString &thumbnailUrl)
{
    // Repeating the same addresses keeps the current image, and also a switch already made to the
    // full picture.
    if (imageUrl == m_imageUrl && thumbnailUrl == m_thumbnailUrl && m_image)
        return;
    m_imageUrl = imageUrl;
    m_thumbnailUrl = thumbnailUrl;
    m_useFullImage = false;
    m_retryCount = 0;
    rebuild();
}

void NuvoThumbnailImage::setFit(NuvoBoxFit fit)
{
    m_fit = fit;
    rebuild();
}

// Only stored, like the error builder, size callback and loader: it applies from the next
// rebuild(), whereas setFit() rebuilds at once.
void NuvoThumbnailImage::setPlaceholderBuilder(std::function<QWidget *()> builder)
{
    m_placeholderBuilder = std::move(builder);
}

void NuvoThumbnailImage::setErrorBuilder(ErrorBuilder builder)
{
    m_errorBuilder = std::move(builder);
}

void NuvoThumbnailImage::setOnImageSize(std::function<void(QSize)> callback)
{
    m_onImageSize = std::move(callback);
}

void NuvoThumbnailImage::setLoader(ImageLoader *loader)
{
    m_loader = loader;
}

QString NuvoThumbnailImage::shownUrl() const
{
    const QString full = Text::trim(m_imageUrl);
    if (m_useFullImage)
        return full;
    // A blank thumbnail address falls through to the full one; if both are blank, rebuild() leaves
    // no image.
    return firstNonBlankImageUrl(QList<std::optional<QString>> { m_thumbnailUrl, full });
}

QSize NuvoThumbnailImage::sizeHint() const
{
    return m_image ? m_image->sizeHint() : QSize(0, 0);
}

void NuvoThumbnailImage::rebuild()
{
    // A new image per (address, retry): the picture loads afresh under its new key.
    delete m_image.data();
    const QString shown = shownUrl();
    if (shown.isEmpty()) {
        updateGeometry();
        return;
    }
    const NuvoImageStyle &style = NuvoImageStyle::standard();
    NuvoNetworkImageOptions options;
    options.fit = m_fit;
    options.directDecode = true;
    options.cacheWidth = options.cacheHeight = style.thumbnailSize;
    options.maxDiskWidth = options.maxDiskHeight = style.thumbnailSize;
    options.onImageSize = m_onImageSize;
    m_image = new NuvoNetworkImage(options, this);
    m_image->setGeometry(rect());
    if (m_loader)
        m_image->setLoader(m_loader);
    if (m_placeholderBuilder)
        m_image->setPlaceholder(m_placeholderBuilder());
    connect(m_image, &NuvoNetworkImage::failed, this, &NuvoThumbnailImage::onFailed);
    m_image->setUrl(shown);
    // An address that leaves the image unusable right after setUrl() is handled like a failed
    // load.
    if (m_image && m_image->state() == NuvoNetworkImage::State::Unusable)
        onFailed();
    m_image->show();
    updateGeometry();
}

void NuvoThumbnailImage::onFailed()
{
    if (!m_image)
        return;
    const QString full = Text::trim(m_imageUrl);
    const QString shown = shownUrl();
    // If the full address is what just failed, there is nothing left to fall back to and only the
    // error widget is set.
    if (!m_useFullImage && !full.isEmpty() && full != shown) {
        // The thumbnail failed: switch to the full-size picture after this frame, unless the addresses
        // changed meanwhile.
        const QString thumbnailAtFailure = shown;
        QTimer::singleShot(0, this, [this, thumbnailAtFailure, full] {
            if (m_useFullImage || Text::trim(m_thumbnailUrl) != thumbnailAtFailure || Text::trim(m_imageUrl) != full)
                return;
            m_useFullImage = true;
            rebuild();
        });
    }
    // The error builder's widget may keep this callback, so the guard makes a call after this
    // object is gone do nothing.
    auto retry = [guard = QPointer<NuvoThumbnailImage>(this)] {
        if (guard)
            guard->retry();
    };
    if (m_errorBuilder) {
        m_image->setErrorWidget(m_errorBuilder(retry));
    } else {
        auto *tile = new NuvoRetryTile;
        connect(tile, &NuvoRetryTile::clicked, this, retry);
        m_image->setErrorWidget(tile);
    }
}

// Keeps m_useFullImage, so a retry after the fallback loads the full picture again, not the
// thumbnail.
void NuvoThumbnailImage::retry()
{
    ++m_retryCount;
    // Deferred: the tile that was clicked belongs to the image being replaced.
    QTimer::singleShot(0, this, &NuvoThumbnailImage::rebuild);
}

void NuvoThumbnailImage::resizeEvent(QResizeEvent *)
{
    if (m_image)
        m_image->setGeometry(rect());
}

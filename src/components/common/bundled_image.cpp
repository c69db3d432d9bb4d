/*
 * Decodes bundled pictures by their file suffix, with an optional pixmap cache in front keyed by
 * path.
 */
#include "components/common/bundled_image.h"

#include "utils/startup_record.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPixmapCache>

QPixmap BundledImage::pixmap(const QString &path)
{
    StartupRecord::notePicture(path);
    QPixmap pixmap;
    if (QPixmapCache::find(path, &pixmap))
        return pixmap;
    pixmap = QPixmap::fromImage(read(path));
    // A failed read is not cached, so the next call tries again.
    if (!pixmap.isNull())
        QPixmapCache::insert(path, pixmap);
    return pixmap;
}

QImage BundledImage::read(const QString &path)
{
    StartupRecord::notePicture(path);
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    // Without this the reader could fall back on probing the content.
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

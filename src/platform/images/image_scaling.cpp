/*
 * Scales pictures in memory or while they are decoded. read() lets the reader do the scaling where
 * it can; a 1-bit picture is decoded at full size and goes through smoothScaled(), which turns it
 * into 32-bit colour first.
 */
#include "platform/images/image_scaling.h"

#include <QImageReader>

namespace {

bool isOneBitFormat(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

} // namespace

QImage ImageScaling::smoothScaled(const QImage &image, QSize size)
{
    if (image.isNull() || image.size() == size)
        return image;
    if (!isOneBitFormat(image.format()))
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The alpha check keeps transparent palette entries transparent.
    const QImage colours
        = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return colours.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ImageScaling::read(QImageReader &reader, QSize size)
{
    if (!size.isValid() || size.isEmpty())
        return reader.read();
    if (!isOneBitFormat(reader.imageFormat())) {
        // Must be set before read(), which applies it while decoding.
        reader.setScaledSize(size);
        return reader.read();
    }
    const QImage image = reader.read();
    // The size was asked of the stored orientation; the read picture is already turned.
    if (reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return smoothScaled(image, size);
}

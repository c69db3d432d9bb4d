/*
 * Takes a picture's content from memory when it is there, otherwise from its path, under the same
 * size limit.
 */
#include "platform/media/picked_image_file.h"

#include <QFile>

#include <limits>
#include <stdexcept>

QByteArray PickedImageFile::readBytes() const
{
    // No size exceeds this limit, so the result always holds a value; an unreadable file throws
    // instead.
    return *readBytesWithin(std::numeric_limits<qint64>::max());
}

std::optional<QByteArray> PickedImageFile::readBytesWithin(qint64 limit) const
{
    if (bytes)
        return bytes->size() > limit ? std::nullopt : bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("picked image unreadable");
    if (file.size() > limit)
        return std::nullopt;
    QByteArray read = file.readAll();
    // A file that grew after its size was read is still refused.
    if (read.size() > limit)
        return std::nullopt;
    return read;
}

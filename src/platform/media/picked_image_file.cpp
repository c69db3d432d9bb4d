#include "platform/media/picked_image_file.h"

#include <QFile>

#include <stdexcept>

QByteArray PickedImageFile::readBytes() const
{
    if (bytes)
        return *bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("picked image unreadable");
    return file.readAll();
}

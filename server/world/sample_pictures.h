#pragma once

#include "world/picture_painter.h"

#include <QString>

class MediaStore;

// Paints a sample-world picture into the media folder once and answers its served path ("/media/sample/...").
namespace samplePictures {

[[nodiscard]] QString avatar(MediaStore &media, const QString &key, const QString &name);
[[nodiscard]] QString scene(MediaStore &media, const QString &key, picturePainter::Scene scene, int width, int height,
    const QString &caption = {});
// The seed a key paints with: the same key, the same picture.
[[nodiscard]] quint32 seedOf(const QString &key);

} // namespace samplePictures

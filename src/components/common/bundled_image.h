#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// Pictures of the asset bundle (":/assets/..."), read as the format their name ends in. Left to guess, Qt's
// reader asks every image plugin whether it claims the picture, loading all of them and their codec libraries,
// even for a PNG it decodes itself: the first screen, which draws only the logo, would map a dozen libraries.
class BundledImage final {
public:
    BundledImage() = delete;

    // The picture through the pixmap cache, decoded when the cache does not hold it; null when the bundle lacks it.
    [[nodiscard]] static QPixmap pixmap(const QString &path);
    // The picture decoded anew; null when the bundle lacks it or it is not of the format its name says.
    [[nodiscard]] static QImage read(const QString &path);
};

#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

#include <cstdlib>

namespace testsupport {

// The PNG encoding of a picture of one colour, as a server would send it.
inline QByteArray pngBytes(QSize size, QColor colour = Qt::red)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A 1-bit palette picture (saved as PNG, a 1-bit palette PNG, as drawings and scans often are) of two colours in
// squares of block pixels, the first colour in the top left square.
inline QImage onePaletteBitPicture(QSize size, QColor first, QColor second, int block)
{
    QImage image(size, QImage::Format_Mono);
    image.setColorTable({ first.rgb(), second.rgb() });
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, uint((x / block + y / block) % 2));
    }
    return image;
}

inline QByteArray onePaletteBitPngBytes(QSize size, QColor first, QColor second, int block)
{
    const QImage image = onePaletteBitPicture(size, first, second, block);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Whether a pixel shows the colour, give or take what smoothing leaves at a square's centre.
inline bool showsColour(QRgb pixel, QColor colour)
{
    constexpr int kSlack = 6;
    return std::abs(qRed(pixel) - colour.red()) <= kSlack && std::abs(qGreen(pixel) - colour.green()) <= kSlack
        && std::abs(qBlue(pixel) - colour.blue()) <= kSlack;
}

} // namespace testsupport

#pragma once

#include <QImage>
#include <QSize>

class QImageReader;

// Scaling that keeps the colours of 1-bit palette pictures. Qt (6.4) scales a 1-bit picture smoothly to less than
// half its size back into 1 bit with the default black-and-white table, a dithered hatch whatever colours its
// palette held, and its PNG reader scales a read at a set size that way too. Such pictures are scaled as 32-bit
// colour instead; every other picture goes the toolkit's own way.
namespace ImageScaling {

// The picture at exactly size, smoothly; the picture itself when it has that size or is null.
[[nodiscard]] QImage smoothScaled(const QImage &image, QSize size);

// Reads the reader's picture at size (in the stored orientation, as QImageReader::setScaledSize takes it); an
// invalid or empty size reads it as stored.
[[nodiscard]] QImage read(QImageReader &reader, QSize size);

} // namespace ImageScaling

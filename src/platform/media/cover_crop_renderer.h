#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSize>

#include <qcoro/qcorotask.h>

// Cuts a rectangle (in picture pixels) out of an encoded picture and encodes the cut as PNG of at most 2048 px
// on its longer side, drawn with smooth filtering.
namespace CoverCropRenderer {

inline constexpr int kMaxSide = 2048;

// Each side scaled by 2048 over the longer side when that is longer, rounded half away from zero and kept in
// 1 … 2048. Throws ClientError::pictureFormat for a size that is not finite.
[[nodiscard]] QSize outputSize(const QSizeF &crop);
// On the calling thread; throws ClientError::pictureFormat when the picture cannot be decoded, cut or encoded.
[[nodiscard]] QByteArray render(const QByteArray &encoded, const QRectF &crop);
// The same on a worker thread, so the UI loop keeps drawing meanwhile.
[[nodiscard]] QCoro::Task<QByteArray> renderOffThread(QByteArray encoded, QRectF crop);

} // namespace CoverCropRenderer

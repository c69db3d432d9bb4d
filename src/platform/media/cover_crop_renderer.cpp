/*
 * Cuts a rectangle out of an encoded picture and returns it as PNG bytes. outputSize() sets the
 * pixel size, render() decodes, draws and encodes, and renderOffThread() runs render() on a worker
 * thread and brings its bytes or its exception back to the awaiting coroutine.
 */
#include "platform/media/cover_crop_renderer.h"

#include "utils/client_error.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

namespace {

int side(double value)
{
    // std::lround rounds halves away from zero.
    return int(std::clamp<long>(std::lround(value), 1, CoverCropRenderer::kMaxSide));
}

} // namespace

QSize CoverCropRenderer::outputSize(const QSizeF &crop)
{
    // NaN is not caught by the <= 0 tests, hence the isfinite() checks.
    if (!std::isfinite(crop.width()) || !std::isfinite(crop.height()) || crop.width() <= 0 || crop.height() <= 0)
        throw ClientError::pictureFormat(QStringLiteral("crop size is not finite"));
    const double longer = std::max(crop.width(), crop.height());
    // One factor for both sides keeps the aspect ratio up to rounding; smaller crops are not
    // enlarged.
    const double factor = longer > kMaxSide ? kMaxSide / longer : 1.0;
    return QSize(side(crop.width() * factor), side(crop.height() * factor));
}

QByteArray CoverCropRenderer::render(const QByteArray &encoded, const QRectF &crop)
{
    QByteArray input = encoded;
    QBuffer buffer(&input);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage frame = reader.read();
    if (frame.isNull())
        throw ClientError::pictureFormat(QStringLiteral("picture cannot be decoded"));
    const QSize size = outputSize(crop.size());
    QImage output(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show through wherever the picture is
    // transparent.
    output.fill(Qt::transparent);
    {
        // The scope ends the painter before the image is saved.
        QPainter painter(&output);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawImage(QRectF(0, 0, size.width(), size.height()), frame, crop);
    }
    // Frees the decoded picture before encoding, to lower peak memory.
    frame = QImage();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!output.save(&out, "PNG") || png.isEmpty())
        throw ClientError::pictureFormat(QStringLiteral("picture cannot be encoded"));
    return png;
}

QCoro::Task<QByteArray> CoverCropRenderer::renderOffThread(QByteArray encoded, QRectF crop)
{
    using Outcome = std::variant<QByteArray, std::exception_ptr>;
    QFuture<Outcome> future = QtConcurrent::run([encoded = std::move(encoded), crop]() -> Outcome {
        try {
            return render(encoded, crop);
        } catch (...) {
            // Carried back as a value, because QtConcurrent itself keeps the type of QException
            // subclasses only.
            return std::current_exception();
        }
    });
    Outcome outcome = co_await std::move(future);
    if (auto *failure = std::get_if<std::exception_ptr>(&outcome))
        std::rethrow_exception(*failure);
    co_return std::get<QByteArray>(std::move(outcome));
}

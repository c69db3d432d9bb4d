#pragma once

#include "async/cancel_token.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

// Where the image views get their pictures from: remote http(s) addresses and bundled "assets/..." paths,
// decoded to at most the size asked for. Every other address is refused without any access. A QObject so
// that a view can tell when the loader it was given has gone.
class ImageLoader : public QObject {
    Q_OBJECT

public:
    ~ImageLoader() override = default;

    // decodeSize: an empty size keeps the picture's own size; otherwise the picture is scaled down (never up)
    // to fit inside it, keeping its aspect ratio. Callers asking for the same address and size while one load
    // runs share it. cancelToken: this caller stops waiting (CancelledError); the transfer itself stops once
    // nobody waits for it any more. A picture that cannot be had throws ClientError::pictureFormat (an address
    // that is not a picture's, a picture that cannot be decoded) or ClientError::pictureState (the loader went
    // away, the transfer failed); image views show their failure view for either.
    [[nodiscard]] virtual QCoro::Task<QImage> load(QString address, QSize decodeSize = {}, CancelTokenPtr cancelToken = {}) = 0;
    // The decoded picture when it is in memory already, so a view can draw it without a loading frame.
    [[nodiscard]] virtual QImage cached(const QString &address, QSize decodeSize = {}) const = 0;
    virtual void clearMemory() = 0;

protected:
    explicit ImageLoader(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
};

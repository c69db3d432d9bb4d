#pragma once

#include <QByteArray>
#include <QString>

// One image tile of the publish editor's grid, as the grid shows it.
struct PublishImageGridItem final {
    enum class Status { Queued, Uploading, Uploaded, Failed };
    int localId = 0;
    QByteArray bytes;
    Status status = Status::Queued;
    double progress = 0;
    // The failed upload's message, announced on the retry cover.
    QString error;
    // The prepared image at this position, or empty to show the local bytes.
    QString preparedUrl;

    // "queued", "uploading", "uploaded" or "failed": it goes into the cover's key.
    [[nodiscard]] static QString statusName(Status status);
};

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// One picture the user chose. A picker that already holds the picture in memory (scaled or re-encoded) hands the
// bytes; otherwise they are read from the path when needed.
struct PickedImageFile final {
    QString path;
    // The last segment of the path as the platform names it.
    QString name;
    // The type the platform declares for the file, empty when it declares none.
    QString mimeType;
    std::optional<QByteArray> bytes;

    // The in-memory bytes, else the file's; throws std::runtime_error when the file cannot be read.
    [[nodiscard]] QByteArray readBytes() const;
    // As readBytes(), but none when there are more than limit bytes: a file's size is checked before anything
    // of it is read, so a huge file is refused without being loaded.
    [[nodiscard]] std::optional<QByteArray> readBytesWithin(qint64 limit) const;
};

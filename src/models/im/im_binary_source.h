#pragma once

#include <QString>

// A picked attachment on its way to sending. The chat client refuses a source without a path.
struct ImBinarySource final {
    QString name;
    qint64 sizeBytes = 0;
    QString path;

    [[nodiscard]] bool hasPath() const { return !path.trimmed().isEmpty(); }
};

enum class ImImagePickSource { gallery, camera };

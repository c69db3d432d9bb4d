#pragma once

#include "utils/json.h"

#include <QString>

// One image of a post as the media read gives it. The grid shows displayUrl(), the album previewDisplayUrl(),
// and a save writes the file behind downloadUrl.
struct PostMedia final {
    QString assetId;
    QString thumbnailUrl;
    QString previewUrl;
    QString downloadUrl;

    // Lenient: every field falls back to an empty text; the set decides whether an empty asset id is allowed.
    [[nodiscard]] static PostMedia fromJson(const Json &json);

    // The tile address: thumbnail, else the full-size file.
    [[nodiscard]] QString displayUrl() const;
    // The album address: preview, else the full-size file, else the thumbnail.
    [[nodiscard]] QString previewDisplayUrl() const;

    friend bool operator==(const PostMedia &, const PostMedia &) = default;
};

#pragma once

#include "api/media/post_media.h"
#include "utils/json.h"

#include <QList>

#include <optional>

// The media state of one post: whether the viewer may see its images, how many the server counts, and whether
// images holds all of them. After decoding every asset id is non-empty and unique, and an available set has a
// total of at least images.size() (exactly that when complete).
struct PostMediaSet final {
    qint64 postId = 0;
    bool available = false;
    std::optional<int> imageTotal;
    bool complete = false;
    QList<PostMedia> images;

    // One element of the "/post-media" answer's "items". Throws JsonFormatError: "未知图片状态", "图片身份无效",
    // "图片数量无效", or for a "post_id" that is not an integer.
    [[nodiscard]] static PostMediaSet fromJson(const Json &json);
    // The data of the single-post read: its "assets" and "asset_count", always available.
    [[nodiscard]] static PostMediaSet fromPostDetailJson(qint64 postId, const Json &json);

    friend bool operator==(const PostMediaSet &, const PostMediaSet &) = default;
};

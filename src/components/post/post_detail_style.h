#pragma once

#include <QColor>

// Looks of the post detail screen's frame, in logical pixels.
struct PostDetailStyle final {
    // A wider window keeps the post, its comments and the composer in a centred column of this width.
    int contentMaxWidth = 720;
    QColor sideBackground; // beside the column

    [[nodiscard]] static const PostDetailStyle &standard();
};

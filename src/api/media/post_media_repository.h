#pragma once

#include "api/media/post_media_set.h"

#include <QList>

#include <qcoro/qcorotask.h>

// The read of posts' current images. Every failure reaches the caller as the network client's ApiException.
class PostMediaRepository {
public:
    virtual ~PostMediaRepository() = default;

    // One batch read of "/post-media" for the posts in the given order; the answer's order is kept.
    [[nodiscard]] virtual QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> postIds) = 0;
    // The single-post read, for servers without the media endpoint: always available, complete when every
    // counted asset came along.
    [[nodiscard]] virtual QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) = 0;
};

#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

class PostMediaRepository;
struct PostMediaSet;

// The post's media asked afresh: the batch read of this one post, or the single-post read when the media
// endpoint is missing (404 or 405). Any other failure, and an answer without exactly this post, propagate.
QCoro::Task<PostMediaSet> readFreshPostMedia(std::shared_ptr<PostMediaRepository> repository, qint64 postId);

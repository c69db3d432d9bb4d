/*
 * Reads one post's media through the batch fetch and, if that answers 404 or 405, through the
 * single-post read instead.
 */
#include "viewmodels/post/post_media_fresh_read.h"

#include "api/client/api_exception.h"
#include "api/media/post_media_repository.h"
#include "utils/json_format_error.h"

QCoro::Task<PostMediaSet> readFreshPostMedia(std::shared_ptr<PostMediaRepository> repository, qint64 postId)
{
    bool missingEndpoint = false;
    try {
        auto fetching = repository->fetch({ postId });
        const QList<PostMediaSet> sets = co_await std::move(fetching);
        if (sets.size() != 1)
            throw JsonFormatError("fresh media read did not answer exactly one post");
        co_return sets.front();
    } catch (const ApiException &error) {
        if (error.statusCode() != 404 && error.statusCode() != 405)
            throw;
        // A handler cannot contain co_await, so it only records the case and lets control fall out
        // to the second read below.
        missingEndpoint = true;
    }
    Q_ASSERT(missingEndpoint);
    auto detail = repository->fetchDetail(postId);
    co_return co_await std::move(detail);
}

#pragma once

#include "api/post/post_watermark_policy.h"
#include "api/post/prepared_post_images.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

struct FeedPost;

// The two-step publication of posts with images (prepare the uploaded sources, then publish the prepared
// publication) and the author's watermark policy, all on the version 2 API. Every failure is an ApiException; a
// stale policy version on savePolicy is business code 40904. Callers order and de-duplicate the calls: a retried
// prepare of the same input keeps its idempotency key, a publication is always published under its own id.
class PostPublicationRepository {
public:
    virtual ~PostPublicationRepository() = default;

    // GET "/me/post-watermark".
    [[nodiscard]] virtual QCoro::Task<PostWatermarkPolicy> readPolicy() = 0;
    // PUT "/me/post-watermark" {"enabled", "scopes"} with If-Match: the current version in double quotes.
    [[nodiscard]] virtual QCoro::Task<PostWatermarkPolicy> savePolicy(
        PostWatermarkPolicy current, bool enabled, QStringList scopes)
        = 0;
    // POST "/post-publications/prepare" {"post_type", "community_id" (only when given), "policy_token",
    // "source_ids"} with the caller's Idempotency-Key.
    [[nodiscard]] virtual QCoro::Task<PreparedPostImages> prepare(std::optional<qint64> communityId,
        QString idempotencyKey, QString policyToken, QString postType, QStringList sourceIds)
        = 0;
    // GET "/post-publications/<id encoded as one segment>".
    [[nodiscard]] virtual QCoro::Task<PreparedPostImages> status(QString publicationId) = 0;
    // POST "/post-publications/<encoded id>/publish" with the body as given and the id itself as Idempotency-Key.
    [[nodiscard]] virtual QCoro::Task<FeedPost> publish(QString publicationId, Json body) = 0;

protected:
    PostPublicationRepository() = default;
};

/*
 * Sends the requests for the post watermark policy and for post publications. Each method builds
 * its address, body and headers, awaits one request and returns the record that a decoder from the
 * top of the file makes of the answer. Policy requests use a plain path through endpoint(),
 * publication requests go through publicationEndpoint(), which can carry an encoded id.
 */
#include "api/post/network_post_publication_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/feed/feed_post.h"
#include "api/post/post_publication_fields.h"
#include "utils/json_read.h"

#include <QUrl>

namespace {

constexpr QLatin1StringView kPostWatermarkPath("/me/post-watermark");

// As encodeURIComponent: everything but the unreserved characters and !'()*, so "/" and " " never split the path.
QString publicationSegment(const QString &publicationId)
{
    // For example "a/b c" becomes "a%2Fb%20c", one path segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(publicationId, QByteArrayLiteral("!'()*")));
}

// The publication path with an encoded tail. contentPolicyEndpoint takes a decoded path (its "%" would become
// "%25"), so the encoded segment is put on afterwards, as it is.
QString publicationEndpoint(const NetworkClient &client, const QString &encodedTail)
{
    QUrl url(contentPolicyEndpoint(client, QStringLiteral("/post-publications")));
    // Both halves are already encoded when they are joined. Tolerant mode keeps their "%2F" as it
    // is, where decoded mode would take the "%" literally and send "%252F".
    url.setPath(url.path(QUrl::FullyEncoded) + encodedTail, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

PostWatermarkPolicy decodeWatermarkPolicy(const Json &data)
{
    return PostWatermarkPolicy::fromJson(ApiDecoders::object(data));
}

PreparedPostImages decodePreparedPostImages(const Json &data)
{
    return PreparedPostImages::fromJson(ApiDecoders::object(data));
}

FeedPost decodePublishedPost(const Json &data)
{
    return FeedPost::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkPostPublicationRepository::NetworkPostPublicationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QString NetworkPostPublicationRepository::endpoint(const QString &path) const
{
    return contentPolicyEndpoint(*m_client, path);
}

QCoro::Task<PostWatermarkPolicy> NetworkPostPublicationRepository::readPolicy()
{
    // The copy lives in the coroutine frame, so the client stays alive until the answer even if
    // the repository is released meanwhile. The other methods do the same.
    const auto client = m_client;
    auto reading = client->get<PostWatermarkPolicy>(endpoint(kPostWatermarkPath), &decodeWatermarkPolicy);
    co_return co_await std::move(reading);
}

QCoro::Task<PostWatermarkPolicy> NetworkPostPublicationRepository::savePolicy(
    PostWatermarkPolicy current, bool enabled, QStringList scopes)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    Json body = Json::object();
    body["enabled"] = enabled;
    body["scopes"] = JsonRead::stringArray(scopes);
    args.data = RequestBody(std::move(body));
    // The version is sent in quotes, as an entity tag: version 7 goes out as "7" with its quotes.
    // If-Match makes the save conditional on the policy still being at that version; nothing else
    // of current is used.
    args.options.headers.set(QStringLiteral("If-Match"), u'"' + QString::number(current.version) + u'"');
    auto saving
        = client->put<PostWatermarkPolicy>(endpoint(kPostWatermarkPath), &decodeWatermarkPolicy, std::move(args));
    co_return co_await std::move(saving);
}

QCoro::Task<PreparedPostImages> NetworkPostPublicationRepository::prepare(std::optional<qint64> communityId,
    QString idempotencyKey, QString policyToken, QString postType, QStringList sourceIds)
{
    const auto client = m_client;
    Json body = Json::object();
    body["post_type"] = JsonRead::toStd(postType);
    // Without a community the key is left out of the body, not sent as null.
    if (communityId)
        body["community_id"] = *communityId;
    body["policy_token"] = JsonRead::toStd(policyToken);
    body["source_ids"] = JsonRead::stringArray(sourceIds);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // The key comes from the caller, so a repeated attempt counts as the same request only if the
    // caller passes the same key again.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    auto preparing = client->post<PreparedPostImages>(
        publicationEndpoint(*client, QStringLiteral("/prepare")), &decodePreparedPostImages, std::move(args));
    co_return co_await std::move(preparing);
}

QCoro::Task<PreparedPostImages> NetworkPostPublicationRepository::status(QString publicationId)
{
    const auto client = m_client;
    auto reading = client->get<PreparedPostImages>(
        publicationEndpoint(*client, u'/' + publicationSegment(publicationId)), &decodePreparedPostImages);
    co_return co_await std::move(reading);
}

QCoro::Task<FeedPost> NetworkPostPublicationRepository::publish(QString publicationId, Json body)
{
    const auto client = m_client;
    // The id travels twice: percent-encoded in the path, but raw in the header. An id with a line
    // break could go into the path as "%0A", yet not into the header, so it is refused here.
    if (!PostPublicationFields::isHeaderValue(publicationId))
        throw ApiException(ApiExceptionType::invalidResponse, QStringLiteral("服务器返回数据格式异常"));
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // The publication id doubles as the idempotency key, so each repeated publish of one
    // publication carries the same key.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), publicationId);
    auto publishing = client->post<FeedPost>(
        publicationEndpoint(*client, u'/' + publicationSegment(publicationId) + QStringLiteral("/publish")),
        &decodePublishedPost, std::move(args));
    co_return co_await std::move(publishing);
}

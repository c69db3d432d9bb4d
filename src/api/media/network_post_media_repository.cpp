/*
 * Reads post images through the network client, either for many posts in one request or from the
 * detail of a single post. Both reads wait for the client to fetch and decode the answer, and each
 * keeps its own reference to the client so that it outlives the suspension.
 */
#include "api/media/network_post_media_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_read.h"

#include <QStringList>

namespace {

// Both reads use the ordinary base: the media endpoint is not one of the content-policy (version 2) paths.
QString postMediaBatchPath()
{
    return QStringLiteral("/post-media");
}

QString postMediaDetailPath(qint64 postId)
{
    return QStringLiteral("/posts/") + QString::number(postId);
}

} // namespace

NetworkPostMediaRepository::NetworkPostMediaRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

// A missing "items" is passed on as a JSON null, so the list decoder treats an absent and a null
// list alike.
QList<PostMediaSet> NetworkPostMediaRepository::decodeBatch(const Json &data)
{
    const Json &answer = ApiDecoders::object(data);
    const Json *items = JsonRead::find(answer, "items");
    return ApiDecoders::list<PostMediaSet>(
        items ? *items : Json(), [](const Json &item) { return PostMediaSet::fromJson(item); });
}

QCoro::Task<QList<PostMediaSet>> NetworkPostMediaRepository::fetch(QList<qint64> postIds)
{
    const auto client = m_client;
    // All ids travel in one comma-separated parameter: the posts 7 and 9 give "7,9".
    QStringList ids;
    ids.reserve(postIds.size());
    for (const qint64 id : postIds)
        ids.append(QString::number(id));
    NetworkRequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["post_ids"] = JsonRead::toStd(ids.join(QLatin1Char(',')));
    NetworkClient::Decoder<QList<PostMediaSet>> decoder = [](const Json &data) { return decodeBatch(data); };
    auto request = client->get<QList<PostMediaSet>>(postMediaBatchPath(), std::move(decoder), std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<PostMediaSet> NetworkPostMediaRepository::fetchDetail(qint64 postId)
{
    const auto client = m_client;
    // The post id is captured by value because the decoder runs only once the answer has arrived;
    // the set takes its id from the request.
    NetworkClient::Decoder<PostMediaSet> decoder = [postId](const Json &data) {
        return PostMediaSet::fromPostDetailJson(postId, ApiDecoders::object(data));
    };
    auto request = client->get<PostMediaSet>(postMediaDetailPath(postId), std::move(decoder));
    co_return co_await std::move(request);
}

/*
 * Creates share links, reports events on them and turns a token back into its target. The first
 * two post to paths given relative to the client, while resolving asks a full URL built from the
 * client's base address. The two static decoders are handed to the requests and throw
 * JsonFormatError for replies that parse but cannot be used.
 */
#include "api/share/network_share_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "platform/crypto/crypto.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QUrl>

NetworkShareRepository::NetworkShareRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ShareLink> NetworkShareRepository::createLink(ShareTarget target)
{
    NetworkRequestArgs args;
    args.data = Json { { "target_type", JsonRead::toStd(target.type) }, { "target_id", target.id } };
    args.options.headers.set(QStringLiteral("Idempotency-Key"), Crypto::uuidV4());
    auto request = m_client->post<ShareLink>(
        QStringLiteral("/share-links"),
        &NetworkShareRepository::decodeCreatedLink, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<void> NetworkShareRepository::recordEvent(qint64 shareId, QString eventType, QString shareMode)
{
    // The event id is made anew in each call, so reporting the same event twice sends two
    // different ids.
    const Json body { { "event_type", JsonRead::toStd(eventType) }, { "share_mode", JsonRead::toStd(shareMode) },
        { "client_event_id", JsonRead::toStd(Crypto::uuidV4()) } };
    auto posting = m_client->postEmpty(
        QStringLiteral("/share-links/") + QString::number(shareId) + QStringLiteral("/events"), body);
    co_await std::move(posting);
}

QCoro::Task<ShareTarget> NetworkShareRepository::resolveTarget(QString shareToken)
{
    auto request = m_client->get<ShareTarget>(
        publicShareUrl(m_client->apiBaseUrl(), shareToken), &NetworkShareRepository::decodeResolution);
    co_return co_await std::move(request);
}

QString NetworkShareRepository::publicShareUrl(const QString &apiBaseUrl, const QString &shareToken)
{
    // Only the path, query and fragment of the base change: a base path of "/api/v1" with the
    // token "a/b" ends as "/api/public/v1/shares/a%2Fb".
    QUrl url(apiBaseUrl);
    // Set already encoded: QUrl would otherwise decode "%2F" back into a path separator.
    url.setPath(QStringLiteral("/api/public/v1/shares/") + Text::encodeUriComponent(shareToken), QUrl::StrictMode);
    // FullyEncoded keeps the token's escapes in the returned text; a decoded form could split the
    // token into two segments.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded);
}

ShareLink NetworkShareRepository::decodeCreatedLink(const Json &data)
{
    ShareLink link = ShareLink::fromJson(ApiDecoders::object(data));
    // The record itself never fails, but a link without an address would copy nothing, send nothing and draw a
    // QR code of nothing: it is a failed creation, which every caller reports as such.
    if (Text::isBlank(link.shareUrl))
        throw JsonFormatError("share link without a url");
    return link;
}

ShareTarget NetworkShareRepository::decodeResolution(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    // Checked before the target is read, so a share that is not available fails with this message
    // whether or not the reply has an "app_target". A missing status fails here too.
    if (JsonRead::optionalText(object, "status") != QStringLiteral("available"))
        throw JsonFormatError("share target unavailable");
    return ShareTarget::fromJson(JsonRead::requireObject(object, "app_target"));
}

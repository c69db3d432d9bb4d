/*
 * Loads the preview of a shared chat item for a token by one GET to the public share url built
 * from the API base, decoded from a JSON object.
 */
#include "api/chat/network_chat_share_preview_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/share/network_share_repository.h"
#include "models/chat/chat_share_reference.h"
#include "utils/json_format_error.h"

NetworkChatSharePreviewRepository::NetworkChatSharePreviewRepository(
    std::shared_ptr<NetworkClient> client, QString apiBaseUrl)
    : m_client(std::move(client))
    , m_apiBaseUrl(std::move(apiBaseUrl))
{
}

QCoro::Task<ChatSharePreview> NetworkChatSharePreviewRepository::load(QString token, CancelTokenPtr cancelToken)
{
    // Checked before the url is built, so a malformed token sends no request.
    if (!ChatShareReference::isShareToken(token))
        throw JsonFormatError("invalid share token");
    NetworkRequestArgs args;
    // Distinct from the share token: this one lets the caller cancel the running request.
    args.cancelToken = std::move(cancelToken);
    args.options.followRedirects = false;
    auto request = m_client->get<ChatSharePreview>(NetworkShareRepository::publicShareUrl(m_apiBaseUrl, token),
        [](const Json &data) { return ChatSharePreview::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(request);
}

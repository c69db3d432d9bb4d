/*
 * Posts a link's address to the service and returns the preview that WebPagePreview::decode makes
 * of the reply, or none when the reply offers no preview.
 */
#include "api/chat/network_web_page_preview_repository.h"

#include "api/client/network_client.h"
#include "utils/json_read.h"

NetworkWebPagePreviewRepository::NetworkWebPagePreviewRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<std::optional<WebPagePreview>> NetworkWebPagePreviewRepository::load(QString url, CancelTokenPtr cancelToken)
{
    NetworkRequestArgs args;
    // The address goes out as the caller gave it, with no trimming or check on this side.
    args.data = Json { { "url", JsonRead::toStd(url) } };
    args.cancelToken = std::move(cancelToken);
    auto request = m_client->post<std::optional<WebPagePreview>>(
        QStringLiteral("/chat/web-preview"), &WebPagePreview::decode, std::move(args));
    co_return co_await std::move(request);
}

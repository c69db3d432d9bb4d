/*
 * Declares the web page preview repository that sends its requests through a shared NetworkClient.
 */
#pragma once

#include "api/chat/web_page_preview_repository.h"

#include <memory>

class NetworkClient;

class NetworkWebPagePreviewRepository final : public WebPagePreviewRepository {
public:
    explicit NetworkWebPagePreviewRepository(std::shared_ptr<NetworkClient> client);

    // {"url": url}; cancelling the token abandons the request.
    [[nodiscard]] QCoro::Task<std::optional<WebPagePreview>> load(QString url, CancelTokenPtr cancelToken) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

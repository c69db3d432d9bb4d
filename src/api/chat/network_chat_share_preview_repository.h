#pragma once

#include "api/chat/chat_share_preview_repository.h"

#include <memory>

class NetworkClient;

class NetworkChatSharePreviewRepository final : public ChatSharePreviewRepository {
public:
    // apiBaseUrl is the REST API base of the build; only its origin is used.
    NetworkChatSharePreviewRepository(std::shared_ptr<NetworkClient> client, QString apiBaseUrl);

    // Redirects are not followed: the answer must come from the API's own origin.
    [[nodiscard]] QCoro::Task<ChatSharePreview> load(QString token, CancelTokenPtr cancelToken) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    QString m_apiBaseUrl;
};

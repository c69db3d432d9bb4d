#pragma once

#include "api/chat/group_send_authorization_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// GET "/chat-groups/{id}/send-authorization" with "provider_group_id" sent as given.
class NetworkGroupSendAuthorizationRepository final : public GroupSendAuthorizationRepository {
public:
    explicit NetworkGroupSendAuthorizationRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<bool> readReceiptsEnabled(qint64 chatGroupId, QString providerGroupId) override;

    // The switch of an answer that names exactly this group; throws JsonFormatError otherwise.
    [[nodiscard]] static bool decode(const Json &data, qint64 chatGroupId, const QString &providerGroupId);

private:
    std::shared_ptr<NetworkClient> m_client;
};

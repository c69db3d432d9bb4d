/*
 * Declares the repository that finds a group by its code and turns that kind of search on or off
 * for a group.
 */
#pragma once

#include "api/chat/group_discovery_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// GET "/chat-groups/search" and PUT "/chat-groups/{id}/discovery".
class NetworkGroupDiscoveryRepository final : public GroupDiscoveryRepository {
public:
    explicit NetworkGroupDiscoveryRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<std::optional<ChatGroupSummary>> search(QString groupCode) override;
    QCoro::Task<ChatGroupDetail> update(ChatGroupDetail detail, bool enabled) override;

    // Static and independent of the client, so a reply can be decoded without sending a request.
    [[nodiscard]] static std::optional<ChatGroupSummary> decodeSearch(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};

#include "api/chat/group_governance_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"

namespace {

Json groupGovernanceDecodePending(const Json &data)
{
    return ApiDecoders::object(data);
}

} // namespace

NetworkGroupGovernanceRepository::NetworkGroupGovernanceRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<Json> NetworkGroupGovernanceRepository::pending(qint64 chatGroupId)
{
    auto request = m_client->get<Json>(
        QStringLiteral("/chat-groups/") + QString::number(chatGroupId) + QStringLiteral("/management-changes/pending"),
        &groupGovernanceDecodePending);
    co_return co_await std::move(request);
}

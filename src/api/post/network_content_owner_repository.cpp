#include "api/post/network_content_owner_repository.h"

#include "api/client/network_client.h"
#include "api/feed/content_policy_endpoint.h"

NetworkContentOwnerRepository::NetworkContentOwnerRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<void> NetworkContentOwnerRepository::deleteContent(OwnedContentType type, qint64 id)
{
    // The type is an enum, so nothing but the two known segments can reach the path.
    const QString segment = type == OwnedContentType::post ? QStringLiteral("post") : QStringLiteral("comment");
    const QString path = QStringLiteral("/me/content/") + segment + u'/' + QString::number(id);
    auto request = m_client->deleteRequest<bool>(
        contentPolicyEndpoint(*m_client, path), [](const Json &) { return true; });
    co_await std::move(request);
}

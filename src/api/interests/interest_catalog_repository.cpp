/*
 * Fetches the interest categories with one GET and decodes the reply into a list without empty
 * categories.
 */
#include "api/interests/interest_catalog_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"

#include <utility>

InterestCatalogRepository::InterestCatalogRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QList<InterestCategory> InterestCatalogRepository::decodeCategories(const Json &data)
{
    QList<InterestCategory> categories = ApiDecoders::list<InterestCategory>(data, &InterestCategory::fromJson);
    // Runs after the options were filtered, so a category whose only option lacks a name is
    // dropped too.
    categories.removeIf([](const InterestCategory &category) { return category.interests.isEmpty(); });
    return categories;
}

QCoro::Task<QList<InterestCategory>> InterestCatalogRepository::fetchCategories() const
{
    // This copy keeps the client alive should the repository be destroyed during the wait.
    const std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->get<QList<InterestCategory>>(QStringLiteral("/interest-categories"), &decodeCategories);
    QList<InterestCategory> categories = co_await std::move(request);
    co_return categories;
}

/*
 * Sends one search as a GET and decodes the object it answers with.
 */
#include "api/search/search_results_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_read.h"

NetworkSearchResultsRepository::NetworkSearchResultsRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<SearchResultsData> NetworkSearchResultsRepository::search(
    QString keyword, SearchScope scope, std::optional<QString> cursor)
{
    // Kept in the coroutine frame so that the client lives until the reply, even if this
    // repository is replaced meanwhile.
    const std::shared_ptr<NetworkClient> client = m_client;
    NetworkRequestArgs args;
    args.queryParameters["keyword"] = JsonRead::toStd(keyword);
    args.queryParameters["scope"] = JsonRead::toStd(searchScope::apiValue(scope));
    // An empty cursor is left out like an absent one, so both send the same request.
    if (cursor && !cursor->isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    auto request = client->get<SearchResultsData>(QStringLiteral("/search/results"),
        [](const Json &data) { return SearchResultsData::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(request);
}

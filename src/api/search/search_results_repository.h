#pragma once

#include "api/search/search_results_data.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NetworkClient;

// One search: a page of creators, of contents and of communities for a keyword and a scope. A cursor goes on
// with the page it came from. Every failure reaches the caller as the network client's ApiException.
class SearchResultsRepository {
public:
    virtual ~SearchResultsRepository() = default;

    [[nodiscard]] virtual QCoro::Task<SearchResultsData> search(
        QString keyword, SearchScope scope, std::optional<QString> cursor = std::nullopt) = 0;

protected:
    SearchResultsRepository() = default;
};

// GET "/search/results" with "keyword", "scope" and a cursor only when one is given and not empty.
class NetworkSearchResultsRepository final : public SearchResultsRepository {
public:
    explicit NetworkSearchResultsRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<SearchResultsData> search(
        QString keyword, SearchScope scope, std::optional<QString> cursor = std::nullopt) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

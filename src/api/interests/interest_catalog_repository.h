#pragma once

#include "api/interests/interest_category.h"

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;

// The server's catalogue of interest tags (GET "/interest-categories").
class InterestCatalogRepository final {
public:
    explicit InterestCatalogRepository(std::shared_ptr<NetworkClient> client);

    // Categories without interests are dropped; the rest keep the server's order. Failures are ApiException.
    [[nodiscard]] QCoro::Task<QList<InterestCategory>> fetchCategories() const;
    [[nodiscard]] static QList<InterestCategory> decodeCategories(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};

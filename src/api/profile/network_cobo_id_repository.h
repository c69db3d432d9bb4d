/*
 * Implements the public ID repository over a shared network client, which is its only state, so
 * calls do not depend on one another's order.
 */
#pragma once

#include "api/profile/cobo_id_repository.h"

#include <memory>

class NetworkClient;

class NetworkCoboIdRepository final : public CoboIdRepository {
public:
    explicit NetworkCoboIdRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<CoboIdSettings> fetch() override;
    [[nodiscard]] QCoro::Task<CoboIdSettings> change(QString newId, QString expectedCurrentId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

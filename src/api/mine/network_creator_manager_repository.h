/*
 * Declares the creator-manager calls as coroutines over one shared network client, which is the
 * object's sole state.
 */
#pragma once

#include "api/mine/creator_manager_repository.h"

#include <memory>

class NetworkClient;

class NetworkCreatorManagerRepository final : public CreatorManagerRepository {
public:
    explicit NetworkCreatorManagerRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<CreatorManagerDashboard> fetchOwned() override;
    [[nodiscard]] QCoro::Task<CreatorManagerDashboard> fetchIncomingAndManaged() override;
    /* Arguments are taken by value so that they live in the coroutine frame across suspension;
       references could dangle once the caller's own variables are gone. */
    [[nodiscard]] QCoro::Task<CreatorManagerDelegation> invite(qint64 managerUserId, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<CreatorManagerDelegation> decide(
        CreatorManagerDelegation delegation, QString decision, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<CreatorManagerDelegation> revoke(
        CreatorManagerDelegation delegation, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<CreatorManagerDelegation> exit(
        CreatorManagerDelegation delegation, QString idempotencyKey) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

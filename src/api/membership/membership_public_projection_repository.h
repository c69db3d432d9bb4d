#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;
struct MembershipPublicProjection;

// Any user's public member decoration.
class MembershipPublicProjectionRepository {
public:
    virtual ~MembershipPublicProjectionRepository() = default;

    // Fails with ApiException; a user id of 0 or less with std::invalid_argument naming "userId".
    [[nodiscard]] virtual QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) = 0;
};

// GET "/users/<id>/membership-appearance/v2".
class NetworkMembershipPublicProjectionRepository final : public MembershipPublicProjectionRepository {
public:
    explicit NetworkMembershipPublicProjectionRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MembershipPublicProjection> fetch(qint64 userId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

#pragma once

#include "api/membership/membership_support_message.h"
#include "api/membership/membership_support_records.h"
#include "providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class NetworkClient;

// The membership support routes: capabilities, the create and append commands, the accepted questions and the
// read-back of a command's operation.
class MembershipSupportRepository {
public:
    virtual ~MembershipSupportRepository() = default;

    [[nodiscard]] virtual QCoro::Task<SupportCapabilities> loadCapabilities() = 0;
    // The command's body under its operation id as "Idempotency-Key"; the caller compares the answer's id.
    [[nodiscard]] virtual QCoro::Task<SupportOperation> submit(SupportCommand command) = 0;
    [[nodiscard]] virtual QCoro::Task<SupportPage> listRequests(
        std::optional<QString> cursor, std::optional<QString> orderId) = 0;
    [[nodiscard]] virtual QCoro::Task<SupportRequest> loadRequest(QString requestId) = 0;
    [[nodiscard]] virtual QCoro::Task<SupportOperation> readOperation(QString operationId) = 0;

protected:
    MembershipSupportRepository() = default;
};

class NetworkMembershipSupportRepository final : public MembershipSupportRepository {
public:
    explicit NetworkMembershipSupportRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<SupportCapabilities> loadCapabilities() override;
    [[nodiscard]] QCoro::Task<SupportOperation> submit(SupportCommand command) override;
    [[nodiscard]] QCoro::Task<SupportPage> listRequests(std::optional<QString> cursor, std::optional<QString> orderId) override;
    [[nodiscard]] QCoro::Task<SupportRequest> loadRequest(QString requestId) override;
    [[nodiscard]] QCoro::Task<SupportOperation> readOperation(QString operationId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

// Kept for the process; over the watched network client and rebuilt with it.
extern const Provider<std::shared_ptr<MembershipSupportRepository>> membershipSupportRepositoryProvider;

#pragma once

#include "utils/json.h"

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;

// The pending management changes of a group (administrators granted or revoked, a new owner), which the chat
// service applies after the server: followed until the server reports "idle".
class GroupGovernanceRepository {
public:
    virtual ~GroupGovernanceRepository() = default;

    // GET "/chat-groups/{id}/management-changes/pending": the data object; its "status" is "idle" when nothing is
    // pending. Every failure is an ApiException.
    [[nodiscard]] virtual QCoro::Task<Json> pending(qint64 chatGroupId) = 0;
};

class NetworkGroupGovernanceRepository final : public GroupGovernanceRepository {
public:
    explicit NetworkGroupGovernanceRepository(std::shared_ptr<NetworkClient> client);

    QCoro::Task<Json> pending(qint64 chatGroupId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};

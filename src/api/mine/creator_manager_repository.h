#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

struct CreatorManagerDashboard;
struct CreatorManagerDelegation;

// A creator's managers and the signed-in user's invitations and managed creators. The server owns every rule;
// writes carry the version the user saw ("If-Match") and the caller's idempotency key. Failures are the network
// client's ApiException.
class CreatorManagerRepository {
public:
    virtual ~CreatorManagerRepository() = default;

    // GET "/me/creator-managers": the creator's own pending invitations and managers.
    [[nodiscard]] virtual QCoro::Task<CreatorManagerDashboard> fetchOwned() = 0;
    // GET "/me/creator-manager-invitations": the invitations to the user and the creators the user manages.
    [[nodiscard]] virtual QCoro::Task<CreatorManagerDashboard> fetchIncomingAndManaged() = 0;
    [[nodiscard]] virtual QCoro::Task<CreatorManagerDelegation> invite(qint64 managerUserId, QString idempotencyKey)
        = 0;
    // decision is "accept" or "decline".
    [[nodiscard]] virtual QCoro::Task<CreatorManagerDelegation> decide(
        CreatorManagerDelegation delegation, QString decision, QString idempotencyKey)
        = 0;
    [[nodiscard]] virtual QCoro::Task<CreatorManagerDelegation> revoke(
        CreatorManagerDelegation delegation, QString idempotencyKey)
        = 0;
    [[nodiscard]] virtual QCoro::Task<CreatorManagerDelegation> exit(
        CreatorManagerDelegation delegation, QString idempotencyKey)
        = 0;
};

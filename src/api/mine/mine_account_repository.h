#pragma once

#include "async/cancel_token.h"

#include <QString>

#include <qcoro/qcorotask.h>

// The signed-in user's account-level actions on other users. Failures are the network client's ApiException.
class MineAccountRepository {
public:
    virtual ~MineAccountRepository() = default;

    // PUT /users/{id}/block with an empty JSON body and the "Idempotency-Key" header; also ends a friendship.
    [[nodiscard]] virtual QCoro::Task<void> blockUser(
        QString userId, QString idempotencyKey, CancelTokenPtr cancelToken = {})
        = 0;
};

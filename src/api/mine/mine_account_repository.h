#pragma once

#include "api/mine/mine_profile.h"
#include "async/cancel_token.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The editable profile values sent by PATCH "/me/profile"; an absent optional value is left out of the body.
struct MineProfileUpdate final {
    QString nickname;
    QString bio;
    // Sent as null when absent.
    std::optional<QString> gender;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    // Year-month-day.
    std::optional<QString> birthday;
    std::optional<QString> occupationCode;
    std::optional<QString> regionProvinceCode;
    std::optional<QString> regionCityCode;
    std::optional<QString> regionDistrictCode;
    // Sent in "If-Match", in double quotes.
    qint64 expectedProfileVersion = 0;
};

// The signed-in user's account-level actions: profile editing and blocking other users. Failures are the
// network client's ApiException.
class MineAccountRepository {
public:
    virtual ~MineAccountRepository() = default;

    // PATCH "/me/profile" with "If-Match"; the server's profile after the change. A stale version is the server's
    // business error, neither retried nor re-read here.
    [[nodiscard]] virtual QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) = 0;

    // PUT /users/{id}/block with an empty JSON body and the "Idempotency-Key" header; also ends a friendship.
    [[nodiscard]] virtual QCoro::Task<void> blockUser(
        QString userId, QString idempotencyKey, CancelTokenPtr cancelToken = {})
        = 0;
};

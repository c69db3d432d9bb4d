#pragma once

#include "api/notification/interaction_like_preference.h"

#include <qcoro/qcorotask.h>

#include <optional>

// The last known like-notification preference of each account, shown before the server answers. Sign-out
// removes the ending account's entry.
class NotificationPreferencesCacheStore {
public:
    virtual ~NotificationPreferencesCacheStore() = default;

    // None when absent; a damaged entry or one of another account is removed and reads as none. Never fails.
    [[nodiscard]] virtual QCoro::Task<std::optional<InteractionLike::NotificationPreference>> read(qint64 accountId)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(qint64 accountId, InteractionLike::NotificationPreference preference)
        = 0;
    [[nodiscard]] virtual QCoro::Task<void> clearAccount(qint64 accountId) = 0;
};

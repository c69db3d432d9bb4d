#pragma once

#include "api/notification/interaction_like_preference.h"

#include <qcoro/qcorotask.h>

// The like-notification preference ("interaction_like"). Unlike the other preference writes its If-Match is
// the bare version number.
class NotificationPreferencesRepository {
public:
    virtual ~NotificationPreferencesRepository() = default;

    [[nodiscard]] virtual QCoro::Task<InteractionLike::NotificationPreference> fetchInteractionLike() = 0;
    [[nodiscard]] virtual QCoro::Task<InteractionLike::NotificationPreference> updateInteractionLike(
        bool enabled, qint64 expectedVersion)
        = 0;
};

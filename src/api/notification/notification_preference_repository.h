#pragma once

#include "api/notification/notification_preference.h"
#include "async/cancel_token.h"

#include <qcoro/qcorotask.h>

#include <QList>

// The per-kind in-app notification preferences of the account: GET "/me/notification-preferences" and PUT
// "/me/notification-preferences/{key}" with If-Match. Only the five supported keys are read or written.
class NotificationPreferenceRepository {
public:
    virtual ~NotificationPreferenceRepository() = default;

    // Supported records in the server's order, one per key (a later duplicate replaces the earlier one).
    [[nodiscard]] virtual QCoro::Task<QList<NotificationPreference>> fetchPreferences(CancelTokenPtr cancelToken = {})
        = 0;
    [[nodiscard]] virtual QCoro::Task<NotificationPreference> updatePreference(
        QString key, bool enabled, qint64 expectedVersion, CancelTokenPtr cancelToken = {})
        = 0;
};

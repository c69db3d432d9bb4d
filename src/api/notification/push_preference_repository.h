#pragma once

#include "api/notification/push_preference.h"
#include "async/cancel_token.h"

#include <qcoro/qcorotask.h>

#include <optional>

// The named values of one push preference update. Both minutes are needed for a scheduled update; the four
// optional switches are sent only when given (the settings page changes a pair only when the server offers it).
struct PushPreferenceUpdate final {
    PushQuietMode quietMode = PushQuietMode::Disabled;
    std::optional<qint64> startMinute;
    std::optional<qint64> endMinute;
    qint64 expectedVersion = 0;
    bool groupMessageNotificationsEnabled = true;
    std::optional<bool> friendRequestNotificationsEnabled;
    std::optional<bool> groupAffairsNotificationsEnabled;
    std::optional<bool> announcementActivityPushEnabled;
    std::optional<bool> accountSecurityPushEnabled;
};

// The account's push preference: GET and PUT "/me/push-preferences". Failures are the network client's
// ApiException; a stale expectedVersion answers the business code 40904.
class PushPreferenceRepository {
public:
    virtual ~PushPreferenceRepository() = default;

    [[nodiscard]] virtual QCoro::Task<PushPreference> fetch(CancelTokenPtr cancelToken = {}) = 0;
    [[nodiscard]] virtual QCoro::Task<PushPreference> update(
        PushPreferenceUpdate update, CancelTokenPtr cancelToken = {})
        = 0;
};

#pragma once

#include "api/mine/mine_privacy_settings.h"

#include <qcoro/qcorotask.h>

// The signed-in user's privacy settings on the server. Failures are the network client's ApiException.
class MinePrivacyRepository {
public:
    virtual ~MinePrivacyRepository() = default;

    // GET "/me/privacy-settings".
    [[nodiscard]] virtual QCoro::Task<MinePrivacySettings> fetchSettings() = 0;
    // PUT "/me/privacy-settings" with {"post_visibility": value}; the server's settings after the change.
    [[nodiscard]] virtual QCoro::Task<MinePrivacySettings> updatePostVisibility(QString value) = 0;
};

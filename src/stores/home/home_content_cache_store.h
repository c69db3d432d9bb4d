#pragma once

#include "api/home/home_content.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The account's last "recommend" home content, so a restart or a new sign-in of the same account shows the tab
// at once. Account ids are trimmed; an empty one has no entry. Preference failures reach the caller.
class HomeContentCacheStore {
public:
    virtual ~HomeContentCacheStore() = default;

    // The content when its entry is valid and fresh; an invalid or stale entry is removed and reads as none.
    [[nodiscard]] virtual QCoro::Task<std::optional<HomeContent>> read(QString accountId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString accountId, HomeContent content) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clearAccount(QString accountId) = 0;
};

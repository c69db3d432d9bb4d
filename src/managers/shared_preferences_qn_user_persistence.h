#pragma once

#include "models/user/qn_user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class PreferencesStore;

// The current user's record kept in the preferences for a quick start: under "nuvo_qn_user_v1_" + id,
// the record's JSON with "cache_saved_at" (UTC ISO 8601). A record is trusted for 15 minutes only.
class SharedPreferencesQNUserPersistence final {
public:
    // The process preferences, or null while they are not open yet.
    using OpenPreferences = std::function<std::shared_ptr<PreferencesStore>()>;

    static constexpr std::chrono::seconds kValidity { 900 };

    SharedPreferencesQNUserPersistence(OpenPreferences open, Clock &clock);

    [[nodiscard]] static QString keyFor(const QString &userId);

    // Throw ClientError::userCacheStorage when the preferences refuse the change.
    [[nodiscard]] QCoro::Task<void> save(QNUser user) const;
    [[nodiscard]] QCoro::Task<void> remove(QString userId) const;
    // Never fails: a damaged, expired, future-dated or misfiled record is deleted and reads as none.
    [[nodiscard]] QCoro::Task<std::optional<QNUser>> load(QString userId) const;

private:
    OpenPreferences m_open;
    Clock *m_clock;
};

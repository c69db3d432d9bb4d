#pragma once

#include "async/serial_queue.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PreferencesStore;

// One avatar draft per account in the preferences, so that the same account finds its avatar again after a
// sign-out or a restart. Every operation runs on one chain: a load sees every write queued before it, and a failed
// write never blocks the later ones.
class OnboardingAvatarStore final {
public:
    // The process preferences, or null while they cannot be opened.
    using OpenPreferences = std::function<std::shared_ptr<PreferencesStore>()>;

    OnboardingAvatarStore(OpenPreferences open, QString environment, QString apiBaseUrl);

    // "onboarding_avatar_v1_" + the URI-component encoding of environment|API base|user id.
    [[nodiscard]] QString key(const QString &userId) const;
    // The stored object, or none. Throws JsonFormatError for a value that is not a JSON object.
    [[nodiscard]] QCoro::Task<std::optional<Json>> load(QString userId);
    // Throws ClientError::onboardingState "无法保存头像草稿，请检查设备存储后重试" when the preferences refuse.
    [[nodiscard]] QCoro::Task<void> save(QString userId, Json object);
    // Throws ClientError::onboardingState "无法清理头像草稿" when the preferences refuse.
    [[nodiscard]] QCoro::Task<void> remove(QString userId);

private:
    OpenPreferences m_open;
    QString m_scope;
    SerialQueue m_chain;
};

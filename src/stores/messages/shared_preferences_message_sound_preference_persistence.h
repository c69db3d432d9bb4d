#pragma once

#include "stores/messages/message_sound_preference_persistence.h"

#include <memory>

class PreferencesStore;

// The switch in the preferences store under "nuvo_message_sound_v1_" and the URI-component-encoded user id.
class SharedPreferencesMessageSoundPreferencePersistence final : public MessageSoundPreferencePersistence {
public:
    static inline const QString kKeyPrefix = QStringLiteral("nuvo_message_sound_v1_");
    static inline const QString kSaveFailedMessage = QStringLiteral("新消息提示音设置保存失败");

    explicit SharedPreferencesMessageSoundPreferencePersistence(std::shared_ptr<PreferencesStore> preferences);

    [[nodiscard]] static QString keyFor(const QString &userId);

    QCoro::Task<std::optional<bool>> read(QString userId) override;
    // Fails with kSaveFailedMessage when the store did not save.
    QCoro::Task<void> write(QString userId, bool enabled) override;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};

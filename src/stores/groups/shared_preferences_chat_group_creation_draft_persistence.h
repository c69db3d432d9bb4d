#pragma once

#include "stores/groups/chat_group_creation_draft_persistence.h"

#include <QString>

#include <memory>

class Clock;
class PreferencesStore;

// The draft as the JSON text of its toJson form under "nuvo_chat_group_creation_draft_v1_" and the user id.
class SharedPreferencesChatGroupCreationDraftPersistence final : public ChatGroupCreationDraftPersistence {
public:
    static inline const QString kKeyPrefix = QStringLiteral("nuvo_chat_group_creation_draft_v1_");
    static inline const QString kSaveFailedMessage = QStringLiteral("建群草稿保存失败");

    SharedPreferencesChatGroupCreationDraftPersistence(std::shared_ptr<PreferencesStore> preferences, Clock &clock);

    [[nodiscard]] static QString keyFor(qint64 userId);

    QCoro::Task<std::optional<ChatGroupCreationDraft>> load(qint64 userId) override;
    // Fails with kSaveFailedMessage when the store did not save.
    QCoro::Task<void> save(ChatGroupCreationDraft draft) override;
    QCoro::Task<void> clear(qint64 userId) override;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
    Clock &m_clock;
};

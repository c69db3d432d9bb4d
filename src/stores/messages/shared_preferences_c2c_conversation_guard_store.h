#pragma once

#include "stores/messages/c2c_conversation_guard_store.h"

#include <memory>

class PreferencesStore;

// The guard snapshots in the preferences: format 2 under "c2c_conversation_guards.v2.<encoded API base>.<user id>"
// (the only one written), and the first format's peer list under "c2c_conversation_guards.v1.<user id>", read
// when there is no format 2 value and never removed.
class SharedPreferencesC2cConversationGuardStore final : public C2cConversationGuardStore {
public:
    SharedPreferencesC2cConversationGuardStore(std::shared_ptr<PreferencesStore> preferences, QString apiBaseUrl);
    ~SharedPreferencesC2cConversationGuardStore() override;

    QCoro::Task<C2cGuardSnapshot> loadSnapshot(QString userId) override;
    QCoro::Task<QSet<QString>> load(QString userId) override;
    // Fails with std::runtime_error("C2C guard persistence failed") when the preferences refuse the write.
    QCoro::Task<void> saveSnapshot(QString userId, C2cGuardSnapshot snapshot) override;

    [[nodiscard]] QString snapshotKey(const QString &userId) const;
    [[nodiscard]] static QString legacyKey(const QString &userId);

private:
    struct PendingWrites;

    std::shared_ptr<PreferencesStore> m_preferences;
    QString m_apiBaseUrl;
    std::shared_ptr<PendingWrites> m_pending;
};

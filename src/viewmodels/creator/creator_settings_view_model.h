#pragma once

#include "api/mine/creator_settings.h"
#include "stores/auth/session_isolated_async_notifier.h"
#include "utils/client_error.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

class CreatorSettingsRepository;

// The account changed while a creator settings operation ran: a CreatorSettings ClientError of kind State,
// "creator settings session changed".
[[nodiscard]] ClientError creatorSettingsSessionChanged();
[[nodiscard]] bool isCreatorSettingsSessionChange(const ClientError &error);

// The signed-in creator's settings for every reader, kept for the process (the sign-out invalidates it), with the
// two writes of the settings page: a versioned save, and an interest change sent once per intent with one key
// reused while the same change is retried. Results of another session identity change nothing.
class CreatorSettingsViewModel final : public SessionIsolatedAsyncNotifier<CreatorSettings> {
    Q_OBJECT

public:
    explicit CreatorSettingsViewModel(std::shared_ptr<CreatorSettingsRepository> repository);

    // Fails with the repository's error; the shown value stays.
    [[nodiscard]] QCoro::Task<void> save(CreatorSettings settings);
    // Joins a submission in flight; fails with creatorSettingsSessionChanged(), std::logic_error
    // "创作者设置尚未加载" or the repository's error.
    [[nodiscard]] QCoro::Task<void> submitInterestChange(
        QStringList baseInterestIds, qint64 interestVersion, SessionIdentity identity, QStringList interestIds);

    static constexpr const char *kNotLoaded = "创作者设置尚未加载";

protected:
    [[nodiscard]] QCoro::Task<CreatorSettings> fetchForSession() override;

private:
    struct Attempt {
        QString fingerprint;
        QString idempotencyKey;
    };

    [[nodiscard]] QCoro::Task<void> runInterestChange(
        QStringList baseInterestIds, qint64 interestVersion, SessionIdentity identity, QString key, QStringList ids);

    std::shared_ptr<CreatorSettingsRepository> m_repository;
    std::optional<Completer<void>> m_running;
    quint64 m_runSerial = 0;
    std::optional<Attempt> m_lastAttempt;
};

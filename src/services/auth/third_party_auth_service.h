#pragma once

#include "async/shared_task.h"
#include "services/auth/third_party_auth_config.h"
#include "services/auth/third_party_credential.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppleIdSignIn;
class ApplicationLifecycle;
class Clock;
class DouyinAuthSdk;
class ThirdPartyAuthAttempt;
class WechatAuthSdk;

// The handle of one running authorization: its credential, and cancel(), which ends it with "本次授权已结束" and
// frees the service for a new attempt at once.
struct ThirdPartyAuthorization final {
    SharedTask<ThirdPartyCredential> credential;
    std::function<void()> cancel;
};

struct ThirdPartyAuthSdks final {
    std::shared_ptr<WechatAuthSdk> wechat;
    std::shared_ptr<DouyinAuthSdk> douyin;
    std::shared_ptr<AppleIdSignIn> apple;
};

// Obtains a credential from an outside account provider by handing the user to the provider's app and waiting for
// its answer. At most one attempt runs; a second start is refused, not queued. A successful SDK registration is kept
// for every later attempt of that provider; a failed one is tried again next time. Every failure is a
// ClientError::thirdPartyAuth with a message for the user, except failures of the SDKs that pass through unchanged.
class ThirdPartyAuthService final : public QObject {
    Q_OBJECT

public:
    ThirdPartyAuthService(ThirdPartyAuthConfig config, ThirdPartyAuthSdks sdks, Clock &clock,
        std::shared_ptr<ApplicationLifecycle> lifecycle);
    ~ThirdPartyAuthService() override;

    [[nodiscard]] const ThirdPartyAuthConfig &config() const { return m_config; }
    [[nodiscard]] bool isBusy() const { return m_current != nullptr; }

    [[nodiscard]] QCoro::Task<bool> isAppInstalled(QString provider);
    // Sign-in: the lifecycle is not watched. Throws at once when the provider is not configured or an attempt runs.
    [[nodiscard]] ThirdPartyAuthorization startLoginAuthorization(const QString &provider);
    // Account binding: the lifecycle is watched; the same refusals arrive as a failed task.
    [[nodiscard]] QCoro::Task<ThirdPartyCredential> authorize(QString provider);

    // 16 secure random bytes in URL-safe Base64 without padding (22 characters).
    [[nodiscard]] static QString randomState();

private:
    using Attempt = std::shared_ptr<ThirdPartyAuthAttempt>;

    [[nodiscard]] ThirdPartyAuthorization startAuthorization(const QString &provider, bool observeLifecycle);
    [[nodiscard]] QCoro::Task<ThirdPartyCredential> runAuthorization(QString provider, Attempt attempt);
    [[nodiscard]] QCoro::Task<ThirdPartyCredential> authorizeWith(QString provider, Attempt attempt);
    [[nodiscard]] SharedTask<void> registration(const QString &provider);
    [[nodiscard]] QCoro::Task<void> registerProvider(QString provider, quint64 id);
    [[nodiscard]] QCoro::Task<ThirdPartyCredential> authorizeWechat(Attempt attempt);
    [[nodiscard]] QCoro::Task<ThirdPartyCredential> authorizeDouyin(Attempt attempt);
    [[nodiscard]] QCoro::Task<ThirdPartyCredential> authorizeApple(Attempt attempt);
    void release(const ThirdPartyAuthAttempt *attempt);

    struct Registration {
        quint64 id = 0;
        SharedTask<void> task;
    };

    ThirdPartyAuthConfig m_config;
    ThirdPartyAuthSdks m_sdks;
    Clock &m_clock;
    std::shared_ptr<ApplicationLifecycle> m_lifecycle;
    QHash<QString, std::shared_ptr<Registration>> m_registrations;
    quint64 m_lastRegistration = 0;
    quint64 m_droppedRegistration = 0;
    Attempt m_current;
};

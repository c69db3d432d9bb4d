#pragma once

#include "pages/auth/auth_page_context.h"
#include "utils/action_guard.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class ApiException;
class AuthAgreement;
class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class NuvoToastMessage;
class QAbstractButton;
class QPushButton;
class SmsCountdown;
class SocialLoginOptions;
struct ThirdPartyAuthorization;

// "/login": sign-in with a mainland mobile number and a password or a six-digit SMS code, or with an outside
// account when the build offers one. Every action needs the ticked agreement and runs only while the page is idle;
// a late answer is dropped unless the page is still on top, the box still ticked and neither the box nor a legal
// document was touched since the action started. A successful sign-in needs no navigation: the router leaves
// "/login" once the session is published.
class LoginPage final : public QWidget {
    Q_OBJECT

public:
    // How far the running outside sign-in got. Only the first two can be cancelled: an exchange with the server is
    // never abandoned.
    enum class ProviderPhase { preparing, authorizing, exchanging };

    static constexpr const char *kAuthorizingText = "正在授权…";
    static constexpr std::chrono::seconds kAuthorizingNoticeDuration { 120 };

    explicit LoginPage(AuthPageContext context, QWidget *parent = nullptr);
    ~LoginPage() override;

    [[nodiscard]] AuthLineField *phoneField() const { return m_phone; }
    // The credential field of the current mode.
    [[nodiscard]] AuthLineField *credentialField() const;
    [[nodiscard]] QPushButton *smsButton() const { return m_smsButton; }
    [[nodiscard]] QAbstractButton *passwordVisibilityButton() const { return m_visibility; }
    [[nodiscard]] QPushButton *modeToggle() const { return m_modeToggle; }
    [[nodiscard]] QPushButton *forgotPasswordLink() const { return m_forgot; }
    [[nodiscard]] AuthPrimaryButton *loginButton() const { return m_loginButton; }
    [[nodiscard]] QPushButton *registerLink() const { return m_registerLink; }
    [[nodiscard]] QPushButton *feedbackLink() const { return m_feedbackLink; }
    [[nodiscard]] AuthAgreement *agreement() const { return m_agreement; }
    // The divider with the outside sign-in row below it; never built while no provider is shown.
    [[nodiscard]] QWidget *socialSection() const { return m_social; }
    [[nodiscard]] SocialLoginOptions *socialOptions() const { return m_socialOptions; }
    // The "正在授权…" notice on the page, or null.
    [[nodiscard]] NuvoToastMessage *authorizingNotice() const;

    [[nodiscard]] bool smsMode() const { return m_smsMode; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool sendingSms() const { return m_sendingSms; }
    [[nodiscard]] int smsCountdown() const;
    [[nodiscard]] const std::optional<QString> &lastFailureSummary() const { return m_lastFailureSummary; }
    [[nodiscard]] const std::optional<ProviderPhase> &providerPhase() const { return m_providerPhase; }
    [[nodiscard]] const std::optional<QString> &pendingProvider() const { return m_pendingProvider; }
    [[nodiscard]] bool authorizationReturned() const { return m_authorizationReturned; }
    // The providers offered right now, in no particular order.
    [[nodiscard]] QStringList shownProviders() const;

    // The actions behind the controls, public so hosts and tests can start them without a pointer.
    void submit();
    void sendSms();
    void findPassword();
    void openRegistration();
    void setAgreement(bool agreed);
    void readAgreement(const QString &path);
    void toggleMode();
    void providerLogin(const QString &provider);
    void openFeedback();
    // Driven by the application's state changes; public so tests can play a return to the foreground.
    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    [[nodiscard]] bool idle() const;
    [[nodiscard]] bool requireAgreement();
    [[nodiscard]] bool sameInteraction(int generation) const;
    [[nodiscard]] bool findPasswordActionCurrent(int generation) const;
    void message(const QString &text);
    void showLoginApiError(const ApiException &error, int generation, const QString &stage);
    void findPasswordAgreementChanged();
    void scheduleLogoutNotice();
    void cancelPendingProviderAuthorization();
    void clearProviderAttempt();
    [[nodiscard]] bool providerAttemptCurrent(quint64 interaction, int generation) const;
    void render();
    void renderSocial();
    void renderAuthorizingNotice();

    QCoro::Task<void> runLogin();
    QCoro::Task<void> runSendSms(QString phone, int generation);
    QCoro::Task<void> performSendSms(QString phone, int generation);
    QCoro::Task<bool> prepareAuthentication(int generation);
    QCoro::Task<void> runFindPassword();
    QCoro::Task<bool> prepareFindPassword(int generation);
    QCoro::Task<void> runProviderLogin(QString provider, quint64 interaction, int generation);
    QCoro::Task<void> runOpenFeedback();

    AuthPageContext m_context;
    AuthLineField *m_phone = nullptr;
    AuthLineField *m_smsCredential = nullptr;
    AuthLineField *m_passwordCredential = nullptr;
    QPushButton *m_smsButton = nullptr;
    QAbstractButton *m_visibility = nullptr;
    QPushButton *m_modeToggle = nullptr;
    QPushButton *m_forgot = nullptr;
    AuthPrimaryButton *m_loginButton = nullptr;
    QPushButton *m_registerLink = nullptr;
    QPushButton *m_feedbackLink = nullptr;
    AuthAgreement *m_agreement = nullptr;
    QWidget *m_social = nullptr;
    SocialLoginOptions *m_socialOptions = nullptr;
    AuthScaffold *m_scaffold = nullptr;
    QPointer<NuvoToastMessage> m_authorizingNotice;
    std::optional<quint64> m_authorizingNoticeKey;
    SmsCountdown *m_countdown = nullptr;
    ActionGuard m_smsGuard;

    bool m_smsMode = false;
    bool m_agreed = false;
    std::optional<QString> m_agreedConsentIdentity;
    int m_interactionGeneration = 0;
    bool m_openingFindPassword = false;
    bool m_submitting = false;
    bool m_sendingSms = false;
    bool m_logoutNoticeScheduled = false;
    bool m_showFeedbackLink = false;
    std::optional<QString> m_lastFailureSummary;

    // The running outside sign-in: every attempt gets a new interaction number.
    quint64 m_lastProviderInteraction = 0;
    std::optional<quint64> m_providerInteraction;
    std::optional<QString> m_pendingProvider;
    std::unique_ptr<ThirdPartyAuthorization> m_pendingAuthorization;
    std::optional<ProviderPhase> m_providerPhase;
    bool m_authorizationReturned = false;
    bool m_showAuthorizingNotice = false;
};

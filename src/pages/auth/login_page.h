/*
 * Declares a page that owns its view model and leaves the login state to it. The state getters
 * read the view model's current state, and the public actions call the same view model methods as
 * the controls, so a host or test takes the same path as a tap. What the page remembers itself
 * serves drawing: which message it last showed and which interaction its notice belongs to.
 */
#pragma once

#include "viewmodels/auth/auth_page_context.h"
#include "viewmodels/auth/login_view_model.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class AuthAgreement;
class AuthLineField;
class AuthPrimaryButton;
class AuthScaffold;
class NuvoToastMessage;
class QAbstractButton;
class QPushButton;
class SocialLoginOptions;

// "/login": draws the state of its LoginViewModel and forwards taps and typing to it.
class LoginPage final : public QWidget {
    Q_OBJECT

public:
    using ProviderPhase = LoginProviderPhase;

    // UTF-8 text, decoded with QString::fromUtf8() when the notice is built.
    static constexpr const char *kAuthorizingText = "正在授权…";
    static constexpr std::chrono::seconds kAuthorizingNoticeDuration { 120 };

    // The view model must not be null, as its clock is read during construction.
    explicit LoginPage(std::unique_ptr<LoginViewModel> viewModel, QWidget *parent = nullptr);
    ~LoginPage() override;

    // The page keeps ownership, so the pointer must not be deleted or used after the page is gone.
    [[nodiscard]] LoginViewModel *viewModel() const { return m_viewModel.get(); }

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

    // What the screen's state holds, for hosts and tests.
    [[nodiscard]] bool smsMode() const { return state().smsMode; }
    [[nodiscard]] bool submitting() const { return state().submitting; }
    [[nodiscard]] bool sendingSms() const { return state().sendingSms; }
    [[nodiscard]] int smsCountdown() const { return state().smsCountdown; }
    // Like the other optional getters here, this gives a reference into the view model's state;
    // copy the value to keep it across a state change.
    [[nodiscard]] const std::optional<QString> &lastFailureSummary() const { return state().lastFailureSummary; }
    [[nodiscard]] const std::optional<ProviderPhase> &providerPhase() const { return state().providerPhase; }
    [[nodiscard]] const std::optional<QString> &pendingProvider() const { return state().pendingProvider; }
    [[nodiscard]] bool authorizationReturned() const { return state().authorizationReturned; }
    [[nodiscard]] QStringList shownProviders() const { return state().shownProviders; }

    // The actions behind the controls, forwarded to the view model; public so hosts and tests can start them.
    void submit() { m_viewModel->submit(); }
    void sendSms() { m_viewModel->sendSms(); }
    void findPassword() { m_viewModel->findPassword(); }
    void openRegistration() { m_viewModel->openRegistration(); }
    void setAgreement(bool agreed) { m_viewModel->setAgreement(agreed); }
    void readAgreement(const QString &path) { m_viewModel->readAgreement(path); }
    void toggleMode() { m_viewModel->toggleMode(); }
    void providerLogin(const QString &provider) { m_viewModel->providerLogin(provider); }
    void openFeedback() { m_viewModel->openFeedback(); }
    void onApplicationStateChanged(Qt::ApplicationState state) { m_viewModel->onApplicationStateChanged(state); }

private:
    [[nodiscard]] const LoginState &state() const { return m_viewModel->state(); }
    // Run by the state subscription; it calls the two methods below, which rely on the controls
    // the constructor made.
    void render();
    void renderSocial();
    void renderAuthorizingNotice();

    // Must stay declared before m_clock, which is initialised from it.
    std::unique_ptr<LoginViewModel> m_viewModel;
    Clock &m_clock;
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
    // Null until renderSocial() first has a provider to show; m_socialOptions is set in the same
    // step and lives inside this widget.
    QWidget *m_social = nullptr;
    SocialLoginOptions *m_socialOptions = nullptr;
    AuthScaffold *m_scaffold = nullptr;
    // Turns null by itself when the notice is destroyed, so the page never holds a dangling
    // pointer to it.
    QPointer<NuvoToastMessage> m_authorizingNotice;
    // Interaction the notice was built for. It can outlast a notice destroyed elsewhere, until the
    // next render replaces or resets it.
    std::optional<quint64> m_authorizingNoticeKey;
    // Starts at 0, so a state whose serial is still 0 shows no message on the first render.
    quint64 m_shownMessageSerial = 0;
};

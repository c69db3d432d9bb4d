#pragma once

#include "viewmodels/auth/auth_page_context.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class ApiException;
class AuthCodeForm;
class QWidget;
struct ThirdPartyAuthorization;

// How far the running outside sign-in got. Only the first two can be cancelled: an exchange with the server is
// never abandoned.
enum class LoginProviderPhase { preparing, authorizing, exchanging };

struct LoginState final {
    QString phone;
    QString credential; // the password or the SMS code, as typed
    bool smsMode = false;
    bool agreed = false;
    std::optional<QString> agreedConsentIdentity; // the legal release in force when the box was ticked
    // Raised on every change of the agreement box and every opening of a legal document: a running request's
    // outcome is then no longer this interaction's.
    int interactionGeneration = 0;
    bool openingFindPassword = false;
    bool submitting = false;
    bool sendingSms = false;
    int smsCountdown = 0;
    std::optional<QString> pendingProvider;
    std::optional<quint64> providerInteraction; // a new number per outside sign-in attempt
    std::optional<LoginProviderPhase> providerPhase;
    bool authorizationReturned = false;
    bool showAuthorizingNotice = false;
    bool logoutNoticeScheduled = false;
    bool showFeedbackLink = false;
    std::optional<QString> lastFailureSummary;
    QStringList shownProviders; // the outside providers offered, in no particular order
    // The last short message; the serial rises with each, so the same text twice shows twice.
    QString message;
    quint64 messageSerial = 0;

    // Nothing runs that keeps the other actions out. Once the user came back from the provider's app without
    // an answer, anything else may start (and cancels it).
    [[nodiscard]] bool idle() const;

    friend bool operator==(const LoginState &, const LoginState &) = default;
};

// The state and actions of "/login": sign-in with a mainland mobile number and a password or a six-digit SMS
// code, or with an outside account when the build offers one. Every action needs the ticked agreement and
// starts only while the screen is idle; a late answer is dropped unless the screen is still on top, the box
// still ticked and neither the box nor a legal document was touched since the action started. A successful
// sign-in needs no navigation: the router leaves "/login" once the session is published.
class LoginViewModel final : public ScreenStateHolder<LoginState> {
public:
    explicit LoginViewModel(AuthPageContext context);
    ~LoginViewModel() override;

    // The page the screen's routes and dialogs belong to; until it is set the screen counts as not on top.
    void setRouteAnchor(QWidget *page);

    void setPhone(const QString &phone);
    void setCredential(const QString &credential);
    void submit();
    void sendSms();
    void findPassword();
    void openRegistration();
    void setAgreement(bool agreed);
    void readAgreement(const QString &path);
    // Clears the credential and flips the mode, whatever the screen is doing.
    void toggleMode();
    void providerLogin(const QString &provider);
    void openFeedback();
    // The "正在授权…" notice of that attempt ran out.
    void authorizingNoticeExpired(quint64 interaction);
    void onApplicationStateChanged(Qt::ApplicationState state);
    // The capability set, the installed apps or the consent preparation changed.
    void refreshProviders();

    // Whether the screen's page is the current route (no page or dialog above it).
    [[nodiscard]] bool onTop() const;
    // The clock of the screen's countdowns and taps.
    [[nodiscard]] Clock &clock() const { return m_context.clock; }
    // Shows the environment badge (the wordmark's five quick taps).
    void enableEnvironmentBadge();

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] bool requireAgreement();
    [[nodiscard]] bool sameInteraction(int generation) const;
    [[nodiscard]] bool findPasswordActionCurrent(int generation) const;
    void message(const QString &text);
    void showLoginApiError(const ApiException &error, int generation, const QString &stage);
    void findPasswordAgreementChanged();
    void scheduleLogoutNotice();
    void cancelPendingProviderAuthorization();
    void clearProviderAttempt(LoginState &state);
    [[nodiscard]] bool providerAttemptCurrent(quint64 interaction, int generation) const;
    [[nodiscard]] QStringList computeShownProviders(const std::optional<QString> &pending) const;
    void update(const std::function<void(LoginState &)> &change);

    QCoro::Task<void> runLogin(ScreenAction &action);
    QCoro::Task<bool> prepareCodeRequest(int generation);
    QCoro::Task<bool> sendLoginCode(QString phone, int generation);
    QCoro::Task<void> runSendSms(ScreenAction &action, QString phone, int generation, std::shared_ptr<bool> sent);
    QCoro::Task<bool> prepareAuthentication(ScreenAction &action, int generation);
    QCoro::Task<void> runFindPassword(ScreenAction &action);
    QCoro::Task<bool> prepareFindPassword(ScreenAction &action, int generation);
    QCoro::Task<void> runProviderLogin(QString provider, quint64 interaction, int generation);
    QCoro::Task<void> runOpenFeedback();

    AuthPageContext m_context;
    QPointer<QWidget> m_anchor;
    AuthCodeForm *m_codeForm = nullptr;
    quint64 m_lastProviderInteraction = 0;
    std::unique_ptr<ThirdPartyAuthorization> m_pendingAuthorization;
};

#include "pages/auth/login_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/auth/social_login_options.h"
#include "components/common/auth_style.h"
#include "components/common/environment_badge_state.h"
#include "components/common/environment_diagnostic_trigger.h"
#include "components/common/marovane_wordmark.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "constants/theme/nuvo_theme.h"
#include "models/legal/legal_document_read_scope.h"
#include "pages/auth/auth_form_fields.h"
#include "pages/auth/auth_page_navigator.h"
#include "pages/auth/password_setup_args.h"
#include "pages/auth/provider_phone_binding_args.h"
#include "pages/auth/sms_countdown.h"
#include "pages/legal/remote_legal_host.h"
#include "pages/mine/help_feedback_args.h"
#include "platform/lifecycle/app_foreground.h"
#include "providers/provider_container.h"
#include "services/auth/third_party_auth_exception.h"
#include "services/auth/third_party_auth_providers.h"
#include "services/auth/third_party_auth_service.h"
#include "services/diagnostics/app_diagnostics.h"
#include "services/legal/authentication_consent_preparation.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "stores/auth/session_termination_coordinator.h"
#include "stores/auth/session_termination_providers.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/input_validators.h"
#include "utils/regex.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kAgreementRequired = QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》");
const QString kInvalidPhone = QStringLiteral("请输入正确的手机号");
const QString kAgreementChanged = QStringLiteral("协议已更新，请重新阅读并勾选同意");

const QString kAppleProvider = QStringLiteral("apple");

QString orMissing(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("未提供");
}

// A plain failure's text as the user sees it: without the generic "Exception: " in front.
QString plainFailureText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

QWidget *dividerLine()
{
    auto *line = new QFrame;
    NuvoTheme::setSurfaceKind(line, NuvoSurfaceKind::Divider);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

LoginPage::LoginPage(AuthPageContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_smsGuard(ActionGuard::kDefaultInterval, [clock = &m_context.clock] { return clock->now().toMillis(); })
{
    m_countdown = new SmsCountdown(m_context.clock, this);

    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("登录"), 480);

    // Five quick taps on the wordmark turn the environment badge on, as on the about page.
    ProviderContainer *container = &m_context.container;
    scaffold->setSubtitle(AuthFormFields::brandLine(QStringLiteral("欢迎回到 "),
        new EnvironmentDiagnosticTrigger(new MarovaneWordmark(64),
            [container] { container->read(environmentBadgeProvider.notifier())->enable(); }, m_context.clock)));
    m_scaffold = scaffold;

    m_feedbackLink = new QPushButton(QStringLiteral("登录遇到问题？反馈问题"));
    m_feedbackLink->setFlat(true);
    m_feedbackLink->setVisible(false);
    scaffold->addChild(m_feedbackLink);

    m_phone = AuthFormFields::phone(QStringLiteral("login-phone-field"), QStringLiteral("login-phone-underline"));
    scaffold->addChild(m_phone);

    m_smsButton = AuthFormFields::codeButton();
    m_smsCredential = AuthFormFields::code(QStringLiteral("验证码"), m_smsButton);
    scaffold->addChild(m_smsCredential);
    m_visibility = AuthFormFields::visibilityButton(QStringLiteral("login-password-visibility"));
    m_passwordCredential = AuthFormFields::password(QStringLiteral("请输入密码"), {}, {}, m_visibility);
    AuthFormFields::bindVisibility(
        m_visibility, m_passwordCredential, QStringLiteral("显示密码"), QStringLiteral("隐藏密码"));
    scaffold->addChild(m_passwordCredential);

    auto *modeRow = new QWidget;
    auto *modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    m_modeToggle = new QPushButton;
    m_modeToggle->setObjectName(QStringLiteral("login-mode-toggle"));
    m_modeToggle->setFlat(true);
    m_forgot = new QPushButton(QStringLiteral("忘记密码？"));
    m_forgot->setObjectName(QStringLiteral("login-forgot-password"));
    m_forgot->setFlat(true);
    QFont underlined = m_forgot->font();
    underlined.setUnderline(true);
    m_forgot->setFont(underlined);
    modeLayout->addWidget(m_modeToggle);
    modeLayout->addStretch();
    modeLayout->addWidget(m_forgot);
    scaffold->addChild(modeRow);

    m_loginButton = new AuthPrimaryButton(QStringLiteral("登录"));
    m_loginButton->setRaised(true);
    scaffold->addChild(m_loginButton);

    m_registerLink = AuthFormFields::footerLink(QStringLiteral("还没有账号？ "), QStringLiteral("注册"));
    scaffold->addChild(m_registerLink);

    m_agreement = new AuthAgreement(false);
    m_agreement->setMaximumWidth(296);
    scaffold->setFooter(m_agreement);

    connect(m_feedbackLink, &QPushButton::clicked, this, &LoginPage::openFeedback);
    connect(m_smsButton, &QPushButton::clicked, this, &LoginPage::sendSms);
    connect(m_modeToggle, &QPushButton::clicked, this, &LoginPage::toggleMode);
    connect(m_forgot, &QPushButton::clicked, this, &LoginPage::findPassword);
    connect(m_loginButton, &QAbstractButton::clicked, this, &LoginPage::submit);
    connect(m_registerLink, &QPushButton::clicked, this, &LoginPage::openRegistration);
    connect(m_agreement, &AuthAgreement::changed, this, &LoginPage::setAgreement);
    connect(m_agreement, &AuthAgreement::openUserAgreement, this,
        [this] { readAgreement(QStringLiteral("/legal/user-policy")); });
    connect(m_agreement, &AuthAgreement::openPrivacyPolicy, this,
        [this] { readAgreement(QStringLiteral("/legal/privacy-agreement")); });
    connect(m_countdown, &SmsCountdown::changed, this, &LoginPage::render);
    // Back from the background (hidden or minimised), not every focus change.
    connect(&AppForeground::instance(), &AppForeground::resumed, this,
        [this] { onApplicationStateChanged(Qt::ApplicationActive); });

    m_context.container.listen(this, sessionTerminationCoordinatorProvider,
        [this](const SessionTerminationState &) { scheduleLogoutNotice(); });
    // The offered providers follow the capabilities and the probe of installed apps.
    m_context.container.listen(this, thirdPartyAuthCapabilitiesProvider, [this](const auto &...) { render(); });
    m_context.container.listen(this, thirdPartyLoginAvailabilityProvider, [this](const auto &...) { render(); });
    m_context.container.listen(this, loginConsentPreparationProvider, [this](const auto &...) { render(); });
    scheduleLogoutNotice();
    render();
}

LoginPage::~LoginPage()
{
    // An outside authorization must not outlive the page that waits for it.
    if (m_pendingAuthorization && m_pendingAuthorization->cancel)
        m_pendingAuthorization->cancel();
    m_pendingAuthorization.reset();
    m_providerInteraction.reset();
}

AuthLineField *LoginPage::credentialField() const
{
    return m_smsMode ? m_smsCredential : m_passwordCredential;
}

NuvoToastMessage *LoginPage::authorizingNotice() const
{
    return m_authorizingNotice;
}

int LoginPage::smsCountdown() const
{
    return m_countdown->seconds();
}

void LoginPage::render()
{
    m_smsCredential->setVisible(m_smsMode);
    m_passwordCredential->setVisible(!m_smsMode);
    // The element keys follow the visible credential field.
    m_smsCredential->setObjectName(m_smsMode ? QStringLiteral("login-credential-field") : QString());
    m_passwordCredential->setObjectName(m_smsMode ? QString() : QStringLiteral("login-credential-field"));
    m_smsCredential->underlineBox()->setObjectName(
        m_smsMode ? QStringLiteral("login-credential-underline") : QString());
    m_passwordCredential->underlineBox()->setObjectName(
        m_smsMode ? QString() : QStringLiteral("login-credential-underline"));
    m_smsButton->setText(m_countdown->buttonText());
    m_smsButton->setEnabled(!m_countdown->running() && !m_sendingSms);
    m_modeToggle->setText(m_smsMode ? QStringLiteral("密码登录") : QStringLiteral("验证码登录"));
    m_loginButton->setLoading(m_submitting);
    m_feedbackLink->setVisible(m_showFeedbackLink);
    m_agreement->setAgreed(m_agreed);
    renderSocial();
    renderAuthorizingNotice();
}

QStringList LoginPage::shownProviders() const
{
    const ThirdPartyAuthCapabilities capabilities = m_context.container.read(thirdPartyAuthCapabilitiesProvider);
    QStringList shown;
    if (capabilities.supports(kAppleProvider)) {
        // Until the installed apps answered, Apple alone.
        const AsyncValue<QStringList> available = m_context.container.read(thirdPartyLoginAvailabilityProvider);
        shown = available.maybeValue().value_or(QStringList { kAppleProvider });
    } else {
        shown = capabilities.loginProviders;
    }
    if (m_pendingProvider && !shown.contains(*m_pendingProvider))
        shown.append(*m_pendingProvider);
    return shown;
}

void LoginPage::renderSocial()
{
    const QStringList shown = shownProviders();
    if (shown.isEmpty()) {
        if (m_social)
            m_social->hide();
        return;
    }
    if (!m_social) {
        m_social = new QWidget;
        auto *column = new QVBoxLayout(m_social);
        column->setContentsMargins(0, 0, 0, 0);
        auto *divider = new QWidget;
        divider->setObjectName(QStringLiteral("login-social-divider"));
        auto *dividerRow = new QHBoxLayout(divider);
        dividerRow->setContentsMargins(0, 0, 0, 0);
        auto *either = new QLabel(QStringLiteral("或"));
        const NuvoTheme theme = NuvoTheme::light();
        const NuvoTextStyle &eitherStyle = theme.text(NuvoTextRole::BodySmall);
        either->setFont(eitherStyle.font);
        either->setStyleSheet(eitherStyle.styleSheet());
        dividerRow->addWidget(dividerLine(), 1);
        dividerRow->addWidget(either);
        dividerRow->addWidget(dividerLine(), 1);
        column->addWidget(divider);
        m_socialOptions = new SocialLoginOptions;
        connect(m_socialOptions, &SocialLoginOptions::selected, this, &LoginPage::providerLogin);
        column->addWidget(m_socialOptions);
        m_scaffold->addChild(m_social);
    }
    m_social->show();
    // Once the user came back without an answer, the pending tile may be tapped again.
    m_socialOptions->setProviders(shown, m_authorizationReturned ? std::nullopt : m_pendingProvider);
}

void LoginPage::renderAuthorizingNotice()
{
    const bool wanted = m_showAuthorizingNotice && m_providerInteraction;
    if (!wanted || m_authorizingNoticeKey != m_providerInteraction) {
        if (m_authorizingNotice)
            m_authorizingNotice->deleteLater();
        m_authorizingNotice = nullptr;
        m_authorizingNoticeKey.reset();
    }
    if (wanted && !m_authorizingNotice) {
        const quint64 key = *m_providerInteraction;
        auto *notice = new NuvoToastMessage(QString::fromUtf8(kAuthorizingText), NuvoToastType::Loading,
            kAuthorizingNoticeDuration, this, &m_context.clock);
        notice->setObjectName(QStringLiteral("login-authorizing-notice"));
        connect(notice, &NuvoToastMessage::dismissed, this, [this, key] {
            // Only the notice of the attempt still running clears the flag.
            if (m_providerInteraction != key)
                return;
            m_showAuthorizingNotice = false;
            render();
        });
        m_authorizingNotice = notice;
        m_authorizingNoticeKey = key;
    }
    if (m_authorizingNotice) {
        // Shown above the page only while the page is the one on top.
        m_authorizingNotice->setVisible(m_context.navigator.isCurrent(this));
        m_authorizingNotice->raise();
    }
}

bool LoginPage::idle() const
{
    // Once the user came back from the provider's app without an answer, anything else may start (and cancels it).
    const bool providerBusy
        = m_providerPhase && !(*m_providerPhase == ProviderPhase::authorizing && m_authorizationReturned);
    return !m_submitting && !m_sendingSms && !m_openingFindPassword && !providerBusy;
}

void LoginPage::message(const QString &text)
{
    NuvoToast::show(this, text);
}

bool LoginPage::requireAgreement()
{
    if (m_agreed)
        return true;
    message(kAgreementRequired);
    return false;
}

bool LoginPage::sameInteraction(int generation) const
{
    return m_context.navigator.isCurrent(this) && m_agreed && m_interactionGeneration == generation;
}

bool LoginPage::findPasswordActionCurrent(int generation) const
{
    return sameInteraction(generation) && m_agreedConsentIdentity == m_context.currentConsentIdentity();
}

void LoginPage::setAgreement(bool agreed)
{
    cancelPendingProviderAuthorization();
    m_agreed = agreed;
    m_agreedConsentIdentity = agreed ? m_context.currentConsentIdentity() : std::nullopt;
    ++m_interactionGeneration;
    render();
}

void LoginPage::readAgreement(const QString &path)
{
    cancelPendingProviderAuthorization();
    ++m_interactionGeneration;
    render();
    fireAndForget(GuardedNavigation::pushGuarded(
        m_context.navigator.navigatorOf(this), path, QVariant::fromValue(LegalDocumentReadScope::login)));
}

void LoginPage::toggleMode()
{
    m_smsCredential->setText({});
    m_passwordCredential->setText({});
    m_smsMode = !m_smsMode;
    render();
}

void LoginPage::openRegistration()
{
    if (!idle())
        return;
    cancelPendingProviderAuthorization();
    render();
    fireAndForget(GuardedNavigation::pushGuarded(m_context.navigator.navigatorOf(this), QStringLiteral("/register")));
}

void LoginPage::submit()
{
    if (!idle() || !requireAgreement())
        return;
    fireAndForget(runLogin());
}

QCoro::Task<void> LoginPage::runLogin()
{
    const QPointer<LoginPage> self(this);
    const int generation = m_interactionGeneration;
    cancelPendingProviderAuthorization();
    m_submitting = true;
    render();
    struct ClearSubmitting {
        QPointer<LoginPage> page;
        ~ClearSubmitting()
        {
            if (page) {
                page->m_submitting = false;
                page->render();
            }
        }
    } const clear { self };
    if (!sameInteraction(generation))
        co_return;
    const QString phone = m_phone->text().trimmed();
    const QString credential = credentialField()->text();
    const bool smsMode = m_smsMode;
    if (!InputValidators::isMobile(phone)) {
        message(kInvalidPhone);
        co_return;
    }
    if (smsMode && !InputValidators::isSmsCode(credential)) {
        message(QStringLiteral("请输入6位验证码"));
        co_return;
    }
    if (!smsMode && credential.isEmpty()) {
        message(QStringLiteral("请输入密码"));
        co_return;
    }
    const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
    std::optional<ProviderLoginResult> result;
    try {
        auto request = viewModel->login(m_agreed, credential, phone, smsMode);
        result = co_await std::move(request);
    } catch (const ApiException &error) {
        if (self)
            showLoginApiError(error, generation, QStringLiteral("登录请求"));
        co_return;
    } catch (...) {
        co_return;
    }
    if (!self || !m_context.navigator.isCurrent(this) || !result || !result->requiresPasswordSetup())
        co_return;
    // The button keeps spinning until the setup page closes.
    PasswordSetupArgs args { result->passwordSetupToken.value_or(QString()), result->passwordSetupExpiresAt };
    auto push = GuardedNavigation::pushGuarded(
        m_context.navigator.navigatorOf(this), QStringLiteral("/password-setup"), QVariant::fromValue(args));
    co_await std::move(push);
}

void LoginPage::sendSms()
{
    if (m_countdown->running() || !idle() || !requireAgreement())
        return;
    const QString phone = m_phone->text().trimmed();
    if (!InputValidators::isMobile(phone)) {
        message(kInvalidPhone);
        return;
    }
    const int generation = m_interactionGeneration;
    const QPointer<LoginPage> self(this);
    auto guarded = m_smsGuard.run([self, phone, generation]() -> QCoro::Task<void> {
        if (self) {
            auto run = self->runSendSms(phone, generation);
            co_await std::move(run);
        }
    });
    fireAndForget(std::move(guarded));
}

QCoro::Task<void> LoginPage::runSendSms(QString phone, int generation)
{
    const QPointer<LoginPage> self(this);
    cancelPendingProviderAuthorization();
    m_sendingSms = true;
    render();
    struct ClearSending {
        QPointer<LoginPage> page;
        ~ClearSending()
        {
            if (page) {
                page->m_sendingSms = false;
                page->render();
            }
        }
    } const clear { self };
    auto prepare = prepareAuthentication(generation);
    const bool prepared = co_await std::move(prepare);
    if (!self || !prepared || !sameInteraction(generation))
        co_return;
    auto send = performSendSms(phone, generation);
    co_await std::move(send);
}

QCoro::Task<void> LoginPage::performSendSms(QString phone, int generation)
{
    const QPointer<LoginPage> self(this);
    const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
    try {
        auto request = viewModel->sendLoginSms(phone);
        co_await std::move(request);
    } catch (const ApiException &error) {
        if (self)
            showLoginApiError(error, generation, QStringLiteral("发送登录验证码"));
        co_return;
    }
    // The server took the request: the wait starts whatever the user did meanwhile.
    if (self)
        m_countdown->start();
}

QCoro::Task<bool> LoginPage::prepareAuthentication(int generation)
{
    const QPointer<LoginPage> self(this);
    const auto preparation = m_context.container.read(loginConsentPreparationProvider);
    try {
        auto prepare = preparation->prepare([self, generation] { return self && self->sameInteraction(generation); });
        const bool prepared = co_await std::move(prepare);
        co_return prepared && self && sameInteraction(generation);
    } catch (const ApiException &error) {
        if (self)
            showLoginApiError(error, generation, QStringLiteral("登录准备／已有账号恢复"));
    } catch (...) {
        if (self && sameInteraction(generation))
            message(QStringLiteral("暂时无法准备登录，请重试"));
    }
    co_return false;
}

void LoginPage::showLoginApiError(const ApiException &error, int generation, const QString &stage)
{
    if (!sameInteraction(generation))
        return;
    static const QRegularExpression traceIdPattern(QStringLiteral("^[A-Za-z0-9_-]{1,80}$"));
    const std::optional<QString> traceId = error.traceId() && traceIdPattern.match(*error.traceId()).hasMatch()
        ? error.traceId()
        : std::nullopt;
    const std::optional<QString> code = error.code() ? std::optional(QString::number(*error.code())) : std::nullopt;
    const std::optional<QString> status
        = error.statusCode() ? std::optional(QString::number(*error.statusCode())) : std::nullopt;
    m_showFeedbackLink = true;
    m_lastFailureSummary = QStringLiteral("登录失败阶段：") + stage + QStringLiteral("\n业务码：") + orMissing(code)
        + QStringLiteral("\nHTTP 状态：") + orMissing(status) + QStringLiteral("\ntrace_id：") + orMissing(traceId);
    render();
    message(error.code() == 40004 ? QStringLiteral("登录暂时无法完成，请稍后重试或反馈问题") : error.message());
}

void LoginPage::findPasswordAgreementChanged()
{
    setAgreement(false);
    message(kAgreementChanged);
}

void LoginPage::findPassword()
{
    if (!idle() || !requireAgreement())
        return;
    cancelPendingProviderAuthorization();
    render();
    if (m_agreedConsentIdentity != m_context.currentConsentIdentity()) {
        findPasswordAgreementChanged();
        return;
    }
    fireAndForget(runFindPassword());
}

QCoro::Task<void> LoginPage::runFindPassword()
{
    const QPointer<LoginPage> self(this);
    const int generation = m_interactionGeneration;
    m_openingFindPassword = true;
    struct ClearOpening {
        QPointer<LoginPage> page;
        ~ClearOpening()
        {
            if (page)
                page->m_openingFindPassword = false;
        }
    } const clear { self };
    // A basic-service update the user has not accepted yet comes first; recovery goes on only once it is.
    const std::shared_ptr<RemoteLegalState> remote = LegalRuntime::remoteLegalState();
    if (remote && remote->blocking()) {
        if (!findPasswordActionCurrent(generation))
            co_return;
        auto ensuring = ensureRemoteLegalScope(this, QStringLiteral("bootstrap"));
        const bool accepted = co_await std::move(ensuring);
        if (!self || !accepted || !sameInteraction(generation))
            co_return;
    }
    auto prepare = prepareFindPassword(generation);
    const bool prepared = co_await std::move(prepare);
    if (!self || !prepared || !findPasswordActionCurrent(generation))
        co_return;
    auto push = GuardedNavigation::pushGuarded(m_context.navigator.navigatorOf(this), QStringLiteral("/find-password"));
    co_await std::move(push);
}

QCoro::Task<bool> LoginPage::prepareFindPassword(int generation)
{
    const QPointer<LoginPage> self(this);
    const auto preparation = m_context.container.read(authenticationConsentPreparationProvider);
    try {
        auto prepare = preparation->prepare(
            [self, generation] { return self && self->findPasswordActionCurrent(generation); });
        const bool prepared = co_await std::move(prepare);
        if (!self)
            co_return false;
        if (sameInteraction(generation) && m_agreedConsentIdentity != m_context.currentConsentIdentity()) {
            findPasswordAgreementChanged();
            co_return false;
        }
        co_return prepared && findPasswordActionCurrent(generation);
    } catch (const ApiException &error) {
        if (self && sameInteraction(generation))
            message(error.message());
    } catch (...) {
        if (self && sameInteraction(generation))
            message(QStringLiteral("暂时无法确认协议状态，请重试"));
    }
    co_return false;
}

void LoginPage::scheduleLogoutNotice()
{
    auto coordinator = m_context.container.read(sessionTerminationCoordinatorProvider.notifier());
    if (!coordinator || !coordinator->state().lastResult || m_logoutNoticeScheduled)
        return;
    m_logoutNoticeScheduled = true;
    // After the current event, so the notice appears over the finished page; each outcome is shown once.
    QTimer::singleShot(0, this, [this] {
        auto current = m_context.container.read(sessionTerminationCoordinatorProvider.notifier());
        m_logoutNoticeScheduled = false;
        if (!current || !current->state().lastResult)
            return;
        if (const std::optional<QString> notice = current->state().lastResult->noticeMessage())
            message(*notice);
        current->consumeLastResult();
    });
}

void LoginPage::openFeedback()
{
    fireAndForget(runOpenFeedback());
}

QCoro::Task<void> LoginPage::runOpenFeedback()
{
    // Diagnostics are read only once the legal release was accepted.
    if (!LegalRuntime::explicitConsent()) {
        message(QStringLiteral("暂时无法读取诊断信息，请稍后重试"));
        co_return;
    }
    const QPointer<LoginPage> self(this);
    auto collecting = collectAppDiagnostics(QStringLiteral("login"));
    const QString diagnostics = co_await std::move(collecting);
    if (!self)
        co_return;
    HelpFeedbackArgs args;
    args.seedDiagnostics = m_lastFailureSummary ? diagnostics + QLatin1Char('\n') + *m_lastFailureSummary : diagnostics;
    args.initialType = FeedbackType::featureSuggestion;
    auto push = GuardedNavigation::pushGuarded(
        m_context.navigator.navigatorOf(this), QStringLiteral("/mine/help"), QVariant::fromValue(args));
    co_await std::move(push);
}

void LoginPage::cancelPendingProviderAuthorization()
{
    // An exchange with the server is never abandoned.
    if (m_providerPhase == ProviderPhase::exchanging)
        return;
    clearProviderAttempt();
}

void LoginPage::clearProviderAttempt()
{
    if (m_pendingAuthorization && m_pendingAuthorization->cancel)
        m_pendingAuthorization->cancel();
    m_pendingAuthorization.reset();
    m_providerInteraction.reset();
    m_pendingProvider.reset();
    m_providerPhase.reset();
    m_authorizationReturned = false;
    m_showAuthorizingNotice = false;
}

bool LoginPage::providerAttemptCurrent(quint64 interaction, int generation) const
{
    return m_providerInteraction == interaction && sameInteraction(generation);
}

void LoginPage::providerLogin(const QString &provider)
{
    if (!idle() || !requireAgreement())
        return;
    const int generation = m_interactionGeneration;
    const quint64 interaction = ++m_lastProviderInteraction;
    cancelPendingProviderAuthorization();
    m_providerInteraction = interaction;
    m_pendingProvider = provider;
    m_providerPhase = ProviderPhase::preparing;
    m_showAuthorizingNotice = true;
    render();
    fireAndForget(runProviderLogin(provider, interaction, generation));
}

QCoro::Task<void> LoginPage::runProviderLogin(QString provider, quint64 interaction, int generation)
{
    const QPointer<LoginPage> self(this);
    std::optional<ProviderPhoneBindingArgs> binding;
    try {
        auto prepare = prepareAuthentication(generation);
        const bool prepared = co_await std::move(prepare);
        if (self && prepared && providerAttemptCurrent(interaction, generation)) {
            const auto service = m_context.container.read(thirdPartyAuthServiceProvider);
            m_pendingAuthorization
                = std::make_unique<ThirdPartyAuthorization>(service->startLoginAuthorization(provider));
            m_providerPhase = ProviderPhase::authorizing;
            render();
            auto waiting = m_pendingAuthorization->credential.wait();
            const ThirdPartyCredential credential = co_await std::move(waiting);
            if (self && providerAttemptCurrent(interaction, generation)) {
                m_pendingAuthorization.reset();
                m_providerPhase = ProviderPhase::exchanging;
                m_authorizationReturned = false;
                render();
                const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
                auto exchange = viewModel->providerLogin(m_agreed, credential.provider, credential.encode());
                const ProviderLoginResult result = co_await std::move(exchange);
                if (self && providerAttemptCurrent(interaction, generation) && result.requiresPhoneBinding())
                    binding = ProviderPhoneBindingArgs { result.stateToken.value_or(QString()), result.stateExpiresAt };
            }
        }
    } catch (const ApiException &error) {
        if (self && providerAttemptCurrent(interaction, generation))
            showLoginApiError(error, generation, QStringLiteral("三方登录请求"));
    } catch (const ThirdPartyAuthException &error) {
        if (self && providerAttemptCurrent(interaction, generation)) {
            m_showFeedbackLink = true;
            message(error.message());
        }
    } catch (const std::exception &error) {
        if (self && providerAttemptCurrent(interaction, generation)) {
            m_showFeedbackLink = true;
            message(plainFailureText(error));
        }
    } catch (...) {
        // Nothing the user could act on.
    }
    if (!self)
        co_return;
    if (m_providerInteraction == interaction) {
        clearProviderAttempt();
        render();
    }
    if (binding && sameInteraction(generation)) {
        auto push = GuardedNavigation::pushGuarded(m_context.navigator.navigatorOf(this),
            QStringLiteral("/provider-phone-binding"), QVariant::fromValue(*binding));
        co_await std::move(push);
    }
}

void LoginPage::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        return;
    if (m_providerInteraction) {
        // Back from the provider's app: the notice goes, and an authorization without an answer may be overtaken.
        m_showAuthorizingNotice = false;
        if (m_providerPhase == ProviderPhase::authorizing)
            m_authorizationReturned = true;
        render();
    }
    // The installed apps are asked again.
    if (m_context.container.read(thirdPartyAuthCapabilitiesProvider).supports(kAppleProvider))
        m_context.container.invalidate(thirdPartyLoginAvailabilityProvider);
}

/*
 * Runs the login screen's actions as coroutines over one LoginState, which update() copies, edits
 * and publishes whole. An action notes the interaction generation when it starts; later checks
 * against it drop outcomes that arrive after the agreement box changed, a legal document was
 * opened or another page covered the screen. Password or code sign-in, code sending and recovery
 * go through the base's runAction(), while an outside sign-in runs beside them under its own
 * attempt number. The other actions cancel that attempt before they go on, unless it already
 * reached the exchange with the server. Code requests pass through a child form whose countdown
 * and sending flag are mirrored into the state.
 */
#include "viewmodels/auth/login_view_model.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "models/legal/legal_document_read_scope.h"
#include "platform/lifecycle/app_foreground.h"
#include "providers/provider_container.h"
#include "services/auth/third_party_auth_providers.h"
#include "services/auth/third_party_auth_service.h"
#include "services/diagnostics/app_diagnostics.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/legal/authentication_consent_preparation.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"
#include "services/legal/remote_legal_state.h"
#include "stores/auth/session_termination_coordinator.h"
#include "utils/client_error.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "utils/input_validators.h"
#include "viewmodels/auth/auth_code_form.h"
#include "utils/page_navigation.h"
#include "viewmodels/auth/auth_view_model_providers.h"
#include "viewmodels/auth/password_setup_args.h"
#include "viewmodels/auth/provider_phone_binding_args.h"
#include "viewmodels/diagnostics/environment_badge_state.h"
#include "viewmodels/mine/help_feedback_args.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>

namespace {

// Support for this provider decides two things: whether the probe of installed apps supplies the
// offered list, and whether that probe is asked again on return to the foreground.
constexpr QLatin1StringView kLoginAppleProvider("apple");

// Keeps a line for each field of the failure summary even when the error carries no value for it.
QString orMissing(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("未提供");
}

// A plain failure's text as the user sees it: without the generic "Exception: " in front.
QString plainFailureText(const std::exception &error)
{
    QString text = QString::fromUtf8(error.what());
    const qsizetype at = text.indexOf(QStringLiteral("Exception: "));
    // The count 11 is the length of the searched text with its trailing space, so both must change
    // together. Only the first occurrence goes: "Exception: timeout" becomes "timeout".
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// Clears a busy flag of the holder however the action ends; a holder that is gone is not touched.
class LoginBusyScope final {
public:
    // The caller raises the flag before building the scope; the scope only lowers it.
    LoginBusyScope(LoginViewModel *holder, std::function<void()> clear)
        : m_holder(holder)
        , m_clear(std::move(clear))
    {
    }
    ~LoginBusyScope()
    {
        if (m_holder)
            m_clear();
    }
    // A copy would run the clearing twice, the first time while the action is still busy.
    Q_DISABLE_COPY_MOVE(LoginBusyScope)

private:
    // The clearing function captures the holder's raw pointer, so this guarded pointer has to be
    // tested before it is called.
    QPointer<LoginViewModel> m_holder;
    std::function<void()> m_clear;
};

} // namespace

bool LoginState::idle() const
{
    // An authorizing attempt with authorizationReturned set counts as not busy, so another action
    // may start; preparing and exchanging stay busy whatever that flag says. A running SMS
    // countdown does not matter here.
    const bool providerBusy
        = providerPhase && !(*providerPhase == LoginProviderPhase::authorizing && authorizationReturned);
    return !submitting && !sendingSms && !openingFindPassword && !providerBusy;
}

// The screen's own actions do not belong to an account (their success changes it), and only the SMS button keeps
// an interval between starts: the runner's interval is none.
LoginViewModel::LoginViewModel(AuthPageContext context)
    : ScreenStateHolder({}, {}, std::chrono::milliseconds(0))
    , m_context(std::move(context))
{
    // Parented to this holder, which deletes it, so the raw member pointer needs no cleanup of its
    // own.
    m_codeForm = new AuthCodeForm(m_context.clock, {}, this);
    // The mirrored sending flag is what makes idle() false during a code request and so holds back
    // sign-in, recovery and registration.
    connect(m_codeForm, &AuthCodeForm::changed, this, [this] {
        update([this](LoginState &next) {
            next.smsCountdown = m_codeForm->countdown();
            next.sendingSms = m_codeForm->sending();
        });
    });
    connect(m_codeForm, &AuthCodeForm::message, this, &LoginViewModel::message);
    // Back from the background (hidden or minimised), not every focus change.
    connect(&AppForeground::instance(), &AppForeground::resumed, this,
        [this] { onApplicationStateChanged(Qt::ApplicationActive); });

    m_context.container.listen(this, sessionTerminationCoordinatorProvider,
        [this](const SessionTerminationState &) { scheduleLogoutNotice(); });
    // The offered providers follow the capabilities and the probe of installed apps.
    m_context.container.listen(this, thirdPartyAuthCapabilitiesProvider, [this](const auto &...) { refreshProviders(); });
    m_context.container.listen(this, thirdPartyLoginAvailabilityProvider, [this](const auto &...) { refreshProviders(); });
    m_context.container.listen(this, loginConsentPreparationProvider, [this](const auto &...) { refreshProviders(); });
    // Both run once directly, so a sign-out result that is already recorded and the first provider
    // list are taken up without waiting for a change.
    scheduleLogoutNotice();
    refreshProviders();
}

LoginViewModel::~LoginViewModel()
{
    // An outside authorization must not outlive the screen that waits for it.
    if (m_pendingAuthorization && m_pendingAuthorization->cancel)
        m_pendingAuthorization->cancel();
    m_pendingAuthorization.reset();
}

void LoginViewModel::setRouteAnchor(QWidget *page)
{
    m_anchor = page;
}

bool LoginViewModel::onTop() const
{
    return m_context.navigation.isCurrent(m_anchor);
}

// Several fields changed in one call are published together, with no half-changed state in
// between. The change must not call update() or message() itself: the outer copy was taken earlier
// and would overwrite what the inner call published.
void LoginViewModel::update(const std::function<void(LoginState &)> &change)
{
    LoginState next = state();
    change(next);
    setState(std::move(next));
}

void LoginViewModel::setPhone(const QString &phone)
{
    update([&phone](LoginState &next) { next.phone = phone; });
}

void LoginViewModel::setCredential(const QString &credential)
{
    update([&credential](LoginState &next) { next.credential = credential; });
}

void LoginViewModel::message(const QString &text)
{
    update([&text](LoginState &next) {
        next.message = text;
        ++next.messageSerial;
    });
}

// Sends the base class's error text down the same path as the screen's own messages, so it gets a
// serial too.
void LoginViewModel::showActionError(const QString &text)
{
    message(text);
}

// Besides answering, it tells the user what is missing. Callers therefore test idle() first, and a
// tap on a busy screen stays silent.
bool LoginViewModel::requireAgreement()
{
    if (state().agreed)
        return true;
    message(QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》"));
    return false;
}

// The number matters even when the box is ticked again: an action started at generation 3 sees 5
// after an untick and a new tick, and its outcome is dropped although agreed is true.
bool LoginViewModel::sameInteraction(int generation) const
{
    return onTop() && state().agreed && state().interactionGeneration == generation;
}

// Stricter than sameInteraction(): the legal release in force must still be the one the box was
// ticked for. If a new release takes effect without the user touching anything, the generation is
// unchanged but this turns false.
bool LoginViewModel::findPasswordActionCurrent(int generation) const
{
    return sameInteraction(generation) && state().agreedConsentIdentity == m_context.currentConsentIdentity();
}

QStringList LoginViewModel::computeShownProviders(const std::optional<QString> &pending) const
{
    const ThirdPartyAuthCapabilities capabilities = m_context.container.read(thirdPartyAuthCapabilitiesProvider);
    QStringList shown;
    if (capabilities.supports(kLoginAppleProvider)) {
        // Until the installed apps answered, Apple alone.
        const AsyncValue<QStringList> available = m_context.container.read(thirdPartyLoginAvailabilityProvider);
        shown = available.maybeValue().value_or(QStringList { kLoginAppleProvider });
    } else {
        shown = capabilities.loginProviders;
    }
    // The provider of a running attempt stays in the list even if the capabilities or the probe no
    // longer name it, and it is not added a second time.
    if (pending && !shown.contains(*pending))
        shown.append(*pending);
    return shown;
}

void LoginViewModel::refreshProviders()
{
    // Passes the pending provider along, so a refresh during an attempt does not remove that
    // provider's entry.
    update([this](LoginState &next) { next.shownProviders = computeShownProviders(next.pendingProvider); });
}

void LoginViewModel::setAgreement(bool agreed)
{
    // An attempt that is already exchanging is left running, but the generation raised below makes
    // its result fail providerAttemptCurrent(), so its error or binding page no longer appears.
    cancelPendingProviderAuthorization();
    // Unticking clears the remembered release, so an identity is only held together with a tick.
    const std::optional<QString> identity = agreed ? m_context.currentConsentIdentity() : std::nullopt;
    update([agreed, &identity](LoginState &next) {
        next.agreed = agreed;
        next.agreedConsentIdentity = identity;
        ++next.interactionGeneration;
    });
}

void LoginViewModel::readAgreement(const QString &path)
{
    cancelPendingProviderAuthorization();
    // The tick itself stays. Actions already running lose their claim to the screen, while one
    // started after the document closes takes the new number and works normally.
    update([](LoginState &next) { ++next.interactionGeneration; });
    fireAndForget(GuardedNavigation::pushGuarded(
        m_context.navigation.navigatorOf(m_anchor), path, QVariant::fromValue(LegalDocumentReadScope::login)));
}

void LoginViewModel::toggleMode()
{
    update([](LoginState &next) {
        // Password and SMS code share this one field, so text typed for one mode must not be
        // carried over as input for the other.
        next.credential.clear();
        next.smsMode = !next.smsMode;
    });
}

void LoginViewModel::openRegistration()
{
    // Registration asks only for an idle screen, not for the ticked box.
    if (!state().idle())
        return;
    // An idle screen may still hold an authorization the user came back from without an answer; it
    // must not complete behind the registration page.
    cancelPendingProviderAuthorization();
    fireAndForget(GuardedNavigation::pushGuarded(m_context.navigation.navigatorOf(m_anchor), QStringLiteral("/register")));
}

void LoginViewModel::submit()
{
    if (!state().idle() || !requireAgreement())
        return;
    fireAndForget(runAction([this](ScreenAction &action) { return runLogin(action); }));
}

QCoro::Task<void> LoginViewModel::runLogin(ScreenAction &action)
{
    const int generation = state().interactionGeneration;
    // submit() also starts while an authorization waits without an answer; cancelling it here
    // keeps two sign-ins from running side by side.
    cancelPendingProviderAuthorization();
    update([](LoginState &next) { next.submitting = true; });
    // Lowers the flag on every way out, including the early returns for invalid input and an
    // exception.
    const LoginBusyScope busy(this, [this] { update([](LoginState &next) { next.submitting = false; }); });
    if (!sameInteraction(generation))
        co_return;
    // The input is copied before the request, so typing or switching the mode while it runs does
    // not alter it. The phone is trimmed, the credential is not, since spaces can belong to a
    // password.
    const QString phone = state().phone.trimmed();
    const QString credential = state().credential;
    const bool smsMode = state().smsMode;
    // The checks stop at the first problem, so the user gets one message at a time. A password
    // only has to be non-empty here, while a code must pass the six-digit check.
    if (!InputValidators::isMobile(phone)) {
        message(QStringLiteral("请输入正确的手机号"));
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
        auto request = viewModel->login(state().agreed, credential, phone, smsMode);
        auto waiting = action.wait(std::move(request));
        result = co_await std::move(waiting);
    } catch (const ScreenActionAbandoned &) {
        // Has to be caught ahead of the catch-all, which would otherwise swallow the abandonment
        // instead of passing it on to runAction().
        throw;
    } catch (const ApiException &error) {
        if (action.current())
            showLoginApiError(error, generation, QStringLiteral("登录请求"));
        co_return;
    } catch (...) {
        // Not shown.
        co_return;
    }
    // A sign-in without password setup ends here, because leaving the page is not this coroutine's
    // job. The setup page opens only while the login page is still the current route.
    if (!onTop() || !result || !result->requiresPasswordSetup())
        co_return;
    // The button keeps spinning until the setup page closes.
    PasswordSetupArgs args { result->passwordSetupToken.value_or(QString()), result->passwordSetupExpiresAt };
    auto push = GuardedNavigation::pushGuarded(
        m_context.navigation.navigatorOf(m_anchor), QStringLiteral("/password-setup"), QVariant::fromValue(args));
    auto closed = action.wait(std::move(push));
    co_await std::move(closed);
}

void LoginViewModel::sendSms()
{
    // The form is this holder's child: it calls no step once the holder is gone.
    const int generation = state().interactionGeneration;
    AuthCodeForm::Steps steps;
    steps.allowed = [this] { return state().idle() && requireAgreement(); };
    // Both steps carry the generation taken at the tap, so a change of the box between preparing
    // and sending stops the request before a code is sent.
    steps.prepare = [this, generation] { return prepareCodeRequest(generation); };
    steps.send = [this, generation](QString phone) { return sendLoginCode(std::move(phone), generation); };
    m_codeForm->requestCode(state().phone, std::move(steps));
}

QCoro::Task<bool> LoginViewModel::prepareCodeRequest(int generation)
{
    cancelPendingProviderAuthorization();
    // This step is not started through runAction(), so it builds its own action for the waits
    // inside prepareAuthentication().
    ScreenAction action(this, {});
    try {
        auto prepare = prepareAuthentication(action, generation);
        const bool prepared = co_await std::move(prepare);
        co_return prepared;
    } catch (const ScreenActionAbandoned &) {
        // The form gets a plain "no" rather than an exception, the same answer as for a
        // preparation that failed.
        co_return false;
    }
}

// Answers whether the server took the request. Run as the screen's one action, so a failure that is not the
// server's answer still shows.
QCoro::Task<bool> LoginViewModel::sendLoginCode(QString phone, int generation)
{
    // runAction() hands back no result, so the outcome travels through this flag. Shared ownership
    // keeps it valid for both coroutines, and it stays false when the request is skipped, fails or
    // is abandoned.
    auto sent = std::make_shared<bool>(false);
    auto run = runAction(
        [this, phone, generation, sent](ScreenAction &action) { return runSendSms(action, phone, generation, sent); });
    co_await std::move(run);
    co_return *sent;
}

QCoro::Task<void> LoginViewModel::runSendSms(
    ScreenAction &action, QString phone, int generation, std::shared_ptr<bool> sent)
{
    // The preparation ran as a separate step before this one, so the interaction is checked again
    // right before the server is asked.
    if (!sameInteraction(generation))
        co_return;
    const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
    try {
        auto request = viewModel->sendLoginSms(phone);
        auto waiting = action.wait(std::move(request));
        co_await std::move(waiting);
    } catch (const ApiException &error) {
        if (action.current())
            showLoginApiError(error, generation, QStringLiteral("发送登录验证码"));
        co_return;
    }
    *sent = true;
}

// Shared by the code request and the outside sign-in. Answers true only if the consent preparation
// succeeded and the interaction is still the same; a failure is shown here, so callers just stop
// on false.
QCoro::Task<bool> LoginViewModel::prepareAuthentication(ScreenAction &action, int generation)
{
    // The preparation may ask the condition below while it runs, possibly after the screen closed;
    // the guarded pointer turns that into false instead of a call on a destroyed object.
    const QPointer<LoginViewModel> self(this);
    const auto preparation = m_context.container.read(loginConsentPreparationProvider);
    try {
        auto prepare = preparation->prepare([self, generation] { return self && self->sameInteraction(generation); });
        auto waiting = action.wait(std::move(prepare));
        const bool prepared = co_await std::move(waiting);
        // The preparation's yes may be out of date by the time this resumes, so the interaction is
        // tested once more.
        co_return prepared && sameInteraction(generation);
    } catch (const ScreenActionAbandoned &) {
        throw;
    } catch (const ApiException &error) {
        if (action.current())
            showLoginApiError(error, generation, QStringLiteral("登录准备／已有账号恢复"));
    } catch (...) {
        // The text is published directly, so the interaction check that showLoginApiError() makes
        // for the branch above has to be made here.
        if (action.current() && sameInteraction(generation))
            message(QStringLiteral("暂时无法准备登录，请重试"));
    }
    co_return false;
}

void LoginViewModel::showLoginApiError(const ApiException &error, int generation, const QString &stage)
{
    if (!sameInteraction(generation))
        return;
    // Built once and kept for later failures. The anchored form makes the whole trace id match,
    // not just a part of it.
    static const QRegularExpression traceIdPattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]{1,80}")));
    // Only an id of 1 to 80 letters, digits, underscores or hyphens is kept: "ab-12_x" goes into
    // the summary as it is, while "ab 12" is reported as missing.
    const std::optional<QString> traceId = error.traceId() && traceIdPattern.match(*error.traceId()).hasMatch()
        ? error.traceId()
        : std::nullopt;
    const std::optional<QString> code = error.code() ? std::optional(QString::number(*error.code())) : std::nullopt;
    const std::optional<QString> status
        = error.statusCode() ? std::optional(QString::number(*error.statusCode())) : std::nullopt;
    // This text later seeds the feedback page. It holds the stage, the two codes and the trace id,
    // but neither the phone number nor the credential.
    const QString summary = QStringLiteral("登录失败阶段：") + stage + QStringLiteral("\n业务码：") + orMissing(code)
        + QStringLiteral("\nHTTP 状态：") + orMissing(status) + QStringLiteral("\ntrace_id：") + orMissing(traceId);
    update([&summary](LoginState &next) {
        next.showFeedbackLink = true;
        next.lastFailureSummary = summary;
    });
    // One business code gets a fixed text in place of the server's. An error without a code
    // compares unequal to it and so shows its own message.
    message(error.code() == 40004 ? QStringLiteral("登录暂时无法完成，请稍后重试或反馈问题") : error.message());
}

void LoginViewModel::findPasswordAgreementChanged()
{
    // Also raises the generation, so the recovery action that called this is no longer current and
    // cannot go on to open the page.
    setAgreement(false);
    message(QStringLiteral("协议已更新，请重新阅读并勾选同意"));
}

void LoginViewModel::findPassword()
{
    if (!state().idle() || !requireAgreement())
        return;
    cancelPendingProviderAuthorization();
    // A tick counts only for the release it was given for. Ticked under one release with another
    // now in force, the box is cleared and the user asked again before any request starts.
    if (state().agreedConsentIdentity != m_context.currentConsentIdentity()) {
        findPasswordAgreementChanged();
        return;
    }
    fireAndForget(runAction([this](ScreenAction &action) { return runFindPassword(action); }));
}

QCoro::Task<void> LoginViewModel::runFindPassword(ScreenAction &action)
{
    const int generation = state().interactionGeneration;
    update([](LoginState &next) { next.openingFindPassword = true; });
    const LoginBusyScope busy(this, [this] { update([](LoginState &next) { next.openingFindPassword = false; }); });
    // A basic-service update the user has not accepted yet comes first; recovery goes on only once it is.
    const std::shared_ptr<RemoteLegalState> remote = m_context.container.read(legalRuntimeProvider)->remoteLegalState();
    // Without a remote legal state there is nothing to accept first, and recovery goes straight to
    // the consent preparation.
    if (remote && remote->blocking()) {
        if (!findPasswordActionCurrent(generation))
            co_return;
        // The callable is copied into this coroutine's frame, so it lasts through the wait even if
        // the holder and its context are destroyed meanwhile.
        const auto ensureLegalScope = m_context.ensureLegalScope;
        auto ensuring = ensureLegalScope(m_anchor, QStringLiteral("bootstrap"));
        auto waiting = action.wait(std::move(ensuring));
        const bool accepted = co_await std::move(waiting);
        // Only the interaction is compared, not the release: accepting an update can change the
        // identity in force. prepareFindPassword() then notices the mismatch, clears the tick and
        // says why, where a return at this point would end the action without a word.
        if (!accepted || !sameInteraction(generation))
            co_return;
    }
    auto prepare = prepareFindPassword(action, generation);
    const bool prepared = co_await std::move(prepare);
    if (!action.current() || !prepared || !findPasswordActionCurrent(generation))
        co_return;
    auto push = GuardedNavigation::pushGuarded(m_context.navigation.navigatorOf(m_anchor), QStringLiteral("/find-password"));
    auto closed = action.wait(std::move(push));
    co_await std::move(closed);
}

QCoro::Task<bool> LoginViewModel::prepareFindPassword(ScreenAction &action, int generation)
{
    const QPointer<LoginViewModel> self(this);
    const auto preparation = m_context.container.read(authenticationConsentPreparationProvider);
    try {
        auto prepare = preparation->prepare(
            [self, generation] { return self && self->findPasswordActionCurrent(generation); });
        auto waiting = action.wait(std::move(prepare));
        const bool prepared = co_await std::move(waiting);
        // Tested before the preparation's own answer, because a changed release also makes the
        // condition passed above false. Looking at the answer first would end in a silent no
        // instead of the request to tick the box again.
        if (sameInteraction(generation) && state().agreedConsentIdentity != m_context.currentConsentIdentity()) {
            findPasswordAgreementChanged();
            co_return false;
        }
        co_return prepared && findPasswordActionCurrent(generation);
    } catch (const ScreenActionAbandoned &) {
        throw;
    } catch (const ApiException &error) {
        // Unlike a failed sign-in, this shows the message alone and leaves the feedback link and
        // the failure summary as they were.
        if (action.current() && sameInteraction(generation))
            message(error.message());
    } catch (...) {
        if (action.current() && sameInteraction(generation))
            message(QStringLiteral("暂时无法确认协议状态，请重试"));
    }
    co_return false;
}

void LoginViewModel::scheduleLogoutNotice()
{
    auto coordinator = m_context.container.read(sessionTerminationCoordinatorProvider.notifier());
    // The constructor and the listener can both get here for the same result; the scheduled flag
    // keeps it to one pending timer.
    if (!coordinator || !coordinator->state().lastResult || state().logoutNoticeScheduled)
        return;
    update([](LoginState &next) { next.logoutNoticeScheduled = true; });
    // After the current event, so the notice appears over the finished page; each outcome is shown once.
    QTimer::singleShot(0, this, [this] {
        // Coordinator and result are read afresh, since either may have changed between scheduling
        // and this call. The timer is tied to the holder and does not fire once that is destroyed.
        auto current = m_context.container.read(sessionTerminationCoordinatorProvider.notifier());
        // Lowered ahead of the early return; left raised, it would keep every later sign-out
        // result from being scheduled.
        update([](LoginState &next) { next.logoutNoticeScheduled = false; });
        if (!current || !current->state().lastResult)
            return;
        if (const std::optional<QString> notice = current->state().lastResult->noticeMessage())
            message(*notice);
        // Consumed even when the result has no notice text, so an outcome without a message does
        // not stay behind and get scheduled again.
        current->consumeLastResult();
    });
}

void LoginViewModel::openFeedback()
{
    // Runs outside the guarded actions, so feedback can be opened on a busy screen and without the
    // ticked box.
    fireAndForget(runOpenFeedback());
}

QCoro::Task<void> LoginViewModel::runOpenFeedback()
{
    // Diagnostics are read only once the legal release was accepted.
    if (!m_context.container.read(legalRuntimeProvider)->explicitConsent()) {
        message(QStringLiteral("暂时无法读取诊断信息，请稍后重试"));
        co_return;
    }
    // This wait does not go through a ScreenAction, so nothing raises an abandonment when the
    // screen closes; the holder has to be tested by hand before its members are used again.
    const QPointer<LoginViewModel> self(this);
    auto collecting = collectAppDiagnostics(
        QStringLiteral("login"), AppDiagnosticsSources::over(m_context.container.read(diagnosticErrorsProvider)));
    const QString diagnostics = co_await std::move(collecting);
    if (!self)
        co_return;
    HelpFeedbackArgs args;
    // Read after the diagnostics were collected, so a failure that happened in the meantime is
    // included.
    const std::optional<QString> &summary = state().lastFailureSummary;
    args.seedDiagnostics = summary ? diagnostics + QLatin1Char('\n') + *summary : diagnostics;
    args.initialType = FeedbackType::featureSuggestion;
    auto push = GuardedNavigation::pushGuarded(
        m_context.navigation.navigatorOf(m_anchor), QStringLiteral("/mine/help"), QVariant::fromValue(args));
    co_await std::move(push);
}

void LoginViewModel::cancelPendingProviderAuthorization()
{
    // An exchange with the server is never abandoned.
    if (state().providerPhase == LoginProviderPhase::exchanging)
        return;
    // With no attempt running this merely puts the fields back to their resting values, so actions
    // can call it without asking first.
    update([this](LoginState &next) { clearProviderAttempt(next); });
}

// Edits the copy it is given and publishes nothing, so it has to be called inside update(). It
// does not end the attempt's coroutine: when that resumes, it finds its number gone from the state
// and stops by itself.
void LoginViewModel::clearProviderAttempt(LoginState &next)
{
    if (m_pendingAuthorization && m_pendingAuthorization->cancel)
        m_pendingAuthorization->cancel();
    m_pendingAuthorization.reset();
    next.providerInteraction.reset();
    next.pendingProvider.reset();
    next.providerPhase.reset();
    next.authorizationReturned = false;
    next.showAuthorizingNotice = false;
    // The attempt no longer holds a place in the list, so a provider that was shown only because
    // of it disappears now.
    next.shownProviders = computeShownProviders(std::nullopt);
}

bool LoginViewModel::providerAttemptCurrent(quint64 interaction, int generation) const
{
    // With no attempt recorded the optional is empty and equals no number, so a cancelled attempt
    // fails here as surely as an overtaken one.
    return state().providerInteraction == interaction && sameInteraction(generation);
}

void LoginViewModel::providerLogin(const QString &provider)
{
    if (!state().idle() || !requireAgreement())
        return;
    const int generation = state().interactionGeneration;
    // The counter is never reset, which tells a late answer from the current attempt. If attempt 1
    // is waiting without an answer and the user taps again, 1 is cancelled and 2 recorded; a
    // credential that still arrives for 1 is compared with 2 and ignored.
    const quint64 interaction = ++m_lastProviderInteraction;
    // Must come before the new attempt is written to the state, because it would wipe those fields
    // as well.
    cancelPendingProviderAuthorization();
    update([this, interaction, &provider](LoginState &next) {
        next.providerInteraction = interaction;
        next.pendingProvider = provider;
        next.providerPhase = LoginProviderPhase::preparing;
        next.showAuthorizingNotice = true;
        next.shownProviders = computeShownProviders(provider);
    });
    fireAndForget(runProviderLogin(provider, interaction, generation));
}

// Not one of the screen's guarded actions: while the provider's app is open, and once the user came back from it
// without an answer, the other actions may start and overtake it. The attempt's number tells when it was.
QCoro::Task<void> LoginViewModel::runProviderLogin(QString provider, quint64 interaction, int generation)
{
    const QPointer<LoginViewModel> self(this);
    // Filled inside the try block but used only after the attempt was cleared, so the screen is
    // idle again by the time the binding page opens.
    std::optional<ProviderPhoneBindingArgs> binding;
    try {
        ScreenAction action(this, {});
        auto prepare = prepareAuthentication(action, generation);
        const bool prepared = co_await std::move(prepare);
        if (self && prepared && providerAttemptCurrent(interaction, generation)) {
            const auto service = m_context.container.read(thirdPartyAuthServiceProvider);
            // Held by the screen rather than by this coroutine, so that another action or the
            // destructor can cancel it while the credential is awaited.
            m_pendingAuthorization
                = std::make_unique<ThirdPartyAuthorization>(service->startLoginAuthorization(provider));
            update([](LoginState &next) { next.providerPhase = LoginProviderPhase::authorizing; });
            auto waiting = m_pendingAuthorization->credential.wait();
            const ThirdPartyCredential credential = co_await std::move(waiting);
            if (self && providerAttemptCurrent(interaction, generation)) {
                // The credential is here, so there is nothing left to cancel at the provider. From
                // the exchanging phase on, idle() is false and
                // cancelPendingProviderAuthorization() returns early, so no other action can
                // overtake the attempt.
                m_pendingAuthorization.reset();
                update([](LoginState &next) {
                    next.providerPhase = LoginProviderPhase::exchanging;
                    next.authorizationReturned = false;
                });
                const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
                auto exchange = viewModel->providerLogin(state().agreed, credential.provider, credential.encode());
                const ProviderLoginResult result = co_await std::move(exchange);
                // A result that needs no phone binding leaves this empty, and the coroutine then
                // just clears the attempt.
                if (self && providerAttemptCurrent(interaction, generation) && result.requiresPhoneBinding())
                    binding = ProviderPhoneBindingArgs { result.stateToken.value_or(QString()), result.stateExpiresAt };
            }
        }
    } catch (const ScreenActionAbandoned &) {
        co_return;
    } catch (const ApiException &error) {
        if (self && providerAttemptCurrent(interaction, generation))
            showLoginApiError(error, generation, QStringLiteral("三方登录请求"));
    } catch (const ClientError &error) {
        if (self && providerAttemptCurrent(interaction, generation)) {
            update([](LoginState &next) { next.showFeedbackLink = true; });
            // Texts of the third-party sign-in domain are shown as they are; those of other
            // domains go through the same prefix removal as a plain exception.
            message(error.domain() == ClientError::Domain::ThirdPartyAuth ? error.message() : plainFailureText(error));
        }
    } catch (const std::exception &error) {
        if (self && providerAttemptCurrent(interaction, generation)) {
            update([](LoginState &next) { next.showFeedbackLink = true; });
            message(plainFailureText(error));
        }
    } catch (...) {
        // Nothing the user could act on.
    }
    if (!self)
        co_return;
    // If a newer attempt has taken over, the state and the stored authorization belong to it and
    // must stay untouched.
    if (state().providerInteraction == interaction)
        update([this](LoginState &next) { clearProviderAttempt(next); });
    // The attempt's number was just cleared, so providerAttemptCurrent() could no longer hold; the
    // generation alone decides whether the page may still open.
    if (binding && sameInteraction(generation)) {
        auto push = GuardedNavigation::pushGuarded(m_context.navigation.navigatorOf(m_anchor),
            QStringLiteral("/provider-phone-binding"), QVariant::fromValue(*binding));
        co_await std::move(push);
    }
}

void LoginViewModel::authorizingNoticeExpired(quint64 interaction)
{
    // Only the notice of the attempt still running clears the flag.
    if (state().providerInteraction != interaction)
        return;
    update([](LoginState &next) { next.showAuthorizingNotice = false; });
}

void LoginViewModel::onApplicationStateChanged(Qt::ApplicationState appState)
{
    if (appState != Qt::ApplicationActive)
        return;
    if (state().providerInteraction) {
        // Back from the provider's app: the notice goes, and an authorization without an answer may be overtaken.
        update([](LoginState &next) {
            next.showAuthorizingNotice = false;
            // Only an open authorization can be overtaken. An attempt that is still preparing, or
            // already exchanging, stays busy after a return to the foreground.
            if (next.providerPhase == LoginProviderPhase::authorizing)
                next.authorizationReturned = true;
        });
    }
    // The installed apps are asked again.
    if (m_context.container.read(thirdPartyAuthCapabilitiesProvider).supports(kLoginAppleProvider))
        m_context.container.invalidate(thirdPartyLoginAvailabilityProvider);
}

void LoginViewModel::enableEnvironmentBadge()
{
    m_context.container.read(environmentBadgeProvider.notifier())->enable();
}

/*
 * Builds the registration form and ties both of its requests, sending the code and creating the
 * account, to the user's consent. Ticking the box stores the current consent identity, and a tick
 * change or an opened document raises m_interactionGeneration; an action carries the number it
 * started with and compares it after awaits. submit() and runSubmit() take the account path
 * through requireAgreement(), prepareAuthentication() and the request in that order, and sendSms()
 * hands the same three stages to AuthCodeForm as steps.
 */
#include "pages/auth/register_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_style.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/common/marovane_wordmark.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "models/legal/legal_document_read_scope.h"
#include "pages/auth/auth_form_fields.h"
#include "pages/legal/legal_routes.h"
#include "providers/provider_container.h"
#include "services/legal/authentication_consent_preparation.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/auth/auth_code_form.h"
#include "utils/page_navigation.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Clears a busy flag however the action ends, while the page still exists.
struct ClearFlag {
    QPointer<RegisterPage> page;
    bool *flag;
    std::function<void()> render;
    ~ClearFlag()
    {
        // The flag points into the page, so it may be written only while the page lives; it is
        // cleared before render() so that the button is drawn idle.
        if (page) {
            *flag = false;
            render();
        }
    }
};

} // namespace

RegisterPage::RegisterPage(AuthPageContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    m_codeForm = new AuthCodeForm(m_context.clock, {}, this);
    // Kept alive while the page shows.
    (void)m_context.container.read(authenticationConsentPreparationProvider);

    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("注册账号"));
    scaffold->setSubtitle(AuthFormFields::brandLine(QStringLiteral("加入 "), new MarovaneWordmark(64)));

    m_phone = AuthFormFields::phone();
    m_codeButton = AuthFormFields::codeButton();
    m_code = AuthFormFields::code(QStringLiteral("验证码"), m_codeButton);
    auto *eye = AuthFormFields::visibilityButton();
    m_password = AuthFormFields::password(QStringLiteral("设置密码（8-64位，字母+数字）"), {}, {}, eye);
    AuthFormFields::bindVisibility(eye, m_password, AuthFormFields::EyeIcon::ShowsState);
    auto *confirmEye = AuthFormFields::visibilityButton();
    m_confirmation = AuthFormFields::password(QStringLiteral("再次输入密码"), {}, {}, confirmEye);
    AuthFormFields::bindVisibility(confirmEye, m_confirmation, AuthFormFields::EyeIcon::ShowsState);
    m_agreement = new AuthAgreement(false);
    m_submit = new AuthPrimaryButton(QStringLiteral("创建账号"));
    m_loginLink = AuthFormFields::footerLink(QStringLiteral("已有账号？ "), QStringLiteral("登录"));
    for (QWidget *child : std::initializer_list<QWidget *> { m_phone, m_code, m_password, m_confirmation, m_agreement })
        scaffold->addChild(child);
    scaffold->addSpacing(AuthStyle::standard().formLinkRowGap);
    scaffold->addChild(m_submit);
    scaffold->setFooter(m_loginLink);

    connect(m_codeButton, &QPushButton::clicked, this, &RegisterPage::sendSms);
    connect(m_submit, &QAbstractButton::clicked, this, &RegisterPage::submit);
    connect(m_loginLink, &QPushButton::clicked, this, [this] { m_context.navigation.replace(QStringLiteral("/login")); });
    connect(m_agreement, &AuthAgreement::changed, this, &RegisterPage::setAgreement);
    connect(m_agreement, &AuthAgreement::openUserAgreement, this,
        [this] { readAgreement(LegalDocumentType::userPolicy); });
    connect(m_agreement, &AuthAgreement::openPrivacyPolicy, this,
        [this] { readAgreement(LegalDocumentType::privacyAgreement); });
    connect(m_codeForm, &AuthCodeForm::changed, this, &RegisterPage::render);
    connect(m_codeForm, &AuthCodeForm::message, this, [this](const QString &text) { NuvoToast::show(this, text); });
    render();
}

int RegisterPage::countdown() const
{
    return m_codeForm->countdown();
}

bool RegisterPage::sendingCode() const
{
    return m_codeForm->sending();
}

void RegisterPage::render()
{
    m_codeButton->setText(m_codeForm->buttonText());
    m_codeButton->setEnabled(m_codeForm->buttonEnabled());
    m_submit->setLoading(m_submitting);
    m_agreement->setAgreed(m_agreed);
}

// Ties the tick to the consent identity valid at this moment; unticking drops it. The raised
// generation makes actions already under way stale, even if the box is ticked again: an action
// begun at 4 fails its check at 5 or 6.
void RegisterPage::setAgreement(bool agreed)
{
    m_agreed = agreed;
    m_consentIdentity = agreed ? m_context.currentConsentIdentity() : std::nullopt;
    ++m_interactionGeneration;
    render();
}

void RegisterPage::readAgreement(LegalDocumentType type)
{
    // The tick stays, but a pending action no longer matches the generation, so it drops its
    // outcome; a new action can start without ticking again.
    ++m_interactionGeneration;
    fireAndForget(LegalRoutes::showLegalDocument(
        m_context.navigation.navigatorOf(this), type, LegalDocumentReadScope::authentication));
}

void RegisterPage::agreementChanged()
{
    setAgreement(false);
    NuvoToast::show(this, QStringLiteral("协议已更新，请重新阅读并勾选同意"));
}

// Shows the reason itself when it answers false, and on a changed identity also unticks the box,
// so it changes state and belongs after silent checks.
bool RegisterPage::requireAgreement()
{
    if (!m_agreed) {
        NuvoToast::show(this, QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》"));
        return false;
    }
    if (m_consentIdentity != m_context.currentConsentIdentity()) {
        agreementChanged();
        return false;
    }
    return true;
}

// Leaves out the consent identity, which lets prepareAuthentication() tell a changed agreement,
// which needs a notice, from a user who has left the page or touched the box, where nothing is
// shown.
bool RegisterPage::interactionHolds(int generation) const
{
    return m_context.navigation.isCurrent(this) && m_agreed && m_interactionGeneration == generation;
}

bool RegisterPage::actionCurrent(int generation) const
{
    return interactionHolds(generation) && m_consentIdentity == m_context.currentConsentIdentity();
}

QCoro::Task<bool> RegisterPage::prepareAuthentication(int generation)
{
    const QPointer<RegisterPage> self(this);
    const auto preparation = m_context.container.read(authenticationConsentPreparationProvider);
    try {
        // The check may be called while the preparation is running, so it tests the page pointer
        // before it calls a member.
        auto prepare = preparation->prepare([self, generation] { return self && self->actionCurrent(generation); });
        const bool prepared = co_await std::move(prepare);
        if (!self)
            co_return false;
        // The identity can change during the await. If the user did nothing meanwhile, the box is
        // unticked and a toast explains it; this also raises the generation, so the action could
        // not go on anyway.
        if (interactionHolds(generation) && m_consentIdentity != m_context.currentConsentIdentity()) {
            agreementChanged();
            co_return false;
        }
        co_return prepared && actionCurrent(generation);
    } catch (const ApiException &error) {
        if (self && interactionHolds(generation))
            NuvoToast::show(this, error.message());
    } catch (...) {
        // Nothing is rethrown: a failed preparation ends as false, so callers need just one test.
        if (self && interactionHolds(generation))
            NuvoToast::show(this, QStringLiteral("暂时无法确认协议状态，请重试"));
    }
    co_return false;
}

void RegisterPage::submit()
{
    // requireAgreement() stands last because it can show a toast and untick the box; while a
    // request is running the click is ignored without either.
    if (m_submitting || m_codeForm->sending() || !requireAgreement())
        return;
    const QString phone = m_phone->text().trimmed();
    const QString code = m_code->text().trimmed();
    const QString password = m_password->text();
    std::optional<QString> failure = AuthCodeForm::phoneAndCodeFailure(phone, code);
    if (!failure)
        failure = AuthCodeForm::passwordFailure(password, m_confirmation->text(), AuthPasswordTexts {
                QStringLiteral("密码至少8位，且必须包含字母和数字"), QStringLiteral("两次输入的密码不一致") });
    if (failure) {
        NuvoToast::show(this, *failure);
        return;
    }
    // The generation is read at the start of the action, and the inputs are passed by value, so
    // later edits do not alter the request.
    fireAndForget(runSubmit(phone, password, code, m_interactionGeneration));
}

QCoro::Task<void> RegisterPage::runSubmit(QString phone, QString password, QString code, int generation)
{
    const QPointer<RegisterPage> self(this);
    m_submitting = true;
    render();
    // Declared after the flag is set, this clears it on each way out of the coroutine, be it an
    // early co_return, the normal end or an exception.
    const ClearFlag clear { self, &m_submitting, [this] { render(); } };
    auto prepare = prepareAuthentication(generation);
    const bool prepared = co_await std::move(prepare);
    // The pointer is tested first since actionCurrent() reads members of the page.
    if (!self || !prepared || !actionCurrent(generation))
        co_return;
    const auto viewModel = m_context.container.read(authViewModelProvider);
    try {
        auto request = viewModel->registerAccount(m_agreed, phone, password, code);
        co_await std::move(request);
    } catch (const ApiException &error) {
        if (self && actionCurrent(generation))
            NuvoToast::show(this, error.message());
    }
}

void RegisterPage::sendSms()
{
    // The form is the page's child: it calls no step once the page is gone.
    const int generation = m_interactionGeneration;
    AuthCodeForm::Steps steps;
    steps.allowed = [this] { return !m_submitting && !m_codeForm->sending() && requireAgreement(); };
    steps.prepare = [this, generation] { return prepareAuthentication(generation); };
    steps.send = [this, generation](QString phone) { return sendCode(std::move(phone), generation); };
    m_codeForm->requestCode(m_phone->text(), std::move(steps));
}

// Answers whether the server took the request; a refusal is shown here while the action is current.
QCoro::Task<bool> RegisterPage::sendCode(QString phone, int generation)
{
    const QPointer<RegisterPage> self(this);
    // Checked again because the box may have been touched between the preparation and this step.
    if (!actionCurrent(generation))
        co_return false;
    const auto viewModel = m_context.container.read(authViewModelProvider);
    std::optional<ApiException> refused;
    try {
        auto request = viewModel->sendRegisterSms(phone);
        co_await std::move(request);
    } catch (const ApiException &error) {
        refused = error;
    }
    if (!self)
        co_return false;
    if (!refused) {
        // The answer reports the server's side, so it is true even if the user has moved on and
        // the toast is withheld.
        if (actionCurrent(generation))
            NuvoToast::show(this, QStringLiteral("验证码已发送，请注意查收"));
        co_return true;
    }
    if (!actionCurrent(generation))
        co_return false;
    // 40006 gets a dialog with a way to the login page. It is awaited here, outside the catch,
    // because a handler cannot contain co_await.
    if (refused->code() == 40006) {
        auto dialog = showRegisteredPhoneDialog(refused->message());
        co_await std::move(dialog);
    } else {
        NuvoToast::show(this, refused->message());
    }
    co_return false;
}

QCoro::Task<void> RegisterPage::showRegisteredPhoneDialog(QString message)
{
    if (!m_context.navigation.isCurrent(this))
        co_return;
    const QPointer<RegisterPage> self(this);
    auto shown = GuardedNavigation::runGuardedModal(m_context.navigation.navigatorOf(this), [self, message] {
        return NuvoAlertDialog::confirm(self, QString(), message, QStringLiteral("去登录"));
    });
    const std::optional<bool> toLogin = co_await std::move(shown);
    // An empty result counts as no. The page is tested again since it may have been closed or
    // covered while the dialog was open.
    if (self && toLogin.value_or(false) && m_context.navigation.isCurrent(this))
        m_context.navigation.replace(QStringLiteral("/login"));
}

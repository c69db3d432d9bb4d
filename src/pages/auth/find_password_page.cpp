/*
 * Builds the password reset form and drives its two requests, sending an SMS code and submitting
 * the new password. AuthCodeForm holds the sending and countdown state and reports changes, while
 * the page holds m_submitting; render() combines both into the buttons. submit() checks the input
 * and hands it to the coroutine runSubmit(), and sendSms() gives the code form the steps it calls
 * back. Both coroutines test a QPointer after waiting, as the page may be gone by then.
 */
#include "pages/auth/find_password_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/common/nuvo_toast.h"
#include "pages/auth/auth_form_fields.h"
#include "providers/provider_container.h"
#include "services/legal/authentication_consent_preparation.h"
#include "viewmodels/auth/auth_code_form.h"
#include "utils/page_navigation.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QAbstractButton>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


// The context is moved into m_context first, so the body must read the member and not the emptied
// parameter.
FindPasswordPage::FindPasswordPage(AuthPageContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    m_codeForm = new AuthCodeForm(m_context.clock, {}, this);
    // Kept alive while the page shows; nothing is asked of it here.
    (void)m_context.container.read(authenticationConsentPreparationProvider);

    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("找回密码"));
    scaffold->setSubtitle(QStringLiteral("输入注册手机号，我们将发送验证码"));

    m_phone = AuthFormFields::phone(
        QStringLiteral("find-password-phone-field"), QStringLiteral("find-password-phone-underline"));
    // The code button and the eye buttons are created before their fields because each is passed
    // into its field's factory call.
    m_codeButton = AuthFormFields::codeButton();
    m_code = AuthFormFields::code(QStringLiteral("短信验证码"), m_codeButton,
        QStringLiteral("find-password-code-field"), QStringLiteral("find-password-code-underline"));
    auto *newEye = AuthFormFields::visibilityButton(QStringLiteral("find-password-new-visibility"));
    m_newPassword = AuthFormFields::password(QStringLiteral("输入新密码"), QStringLiteral("find-password-new-field"),
        QStringLiteral("find-password-new-underline"), newEye);
    AuthFormFields::bindVisibility(newEye, m_newPassword, AuthFormFields::EyeIcon::Fixed);
    auto *confirmEye = AuthFormFields::visibilityButton(QStringLiteral("find-password-confirm-visibility"));
    m_confirmation = AuthFormFields::password(QStringLiteral("确认新密码"),
        QStringLiteral("find-password-confirm-field"), QStringLiteral("find-password-confirm-underline"), confirmEye);
    AuthFormFields::bindVisibility(confirmEye, m_confirmation, AuthFormFields::EyeIcon::Fixed);
    m_submit = new AuthPrimaryButton(QStringLiteral("修改密码"));
    m_back = AuthFormFields::footerLink(QStringLiteral("记起密码了？ "), QStringLiteral("返回登录"));
    scaffold->addChild(m_phone);
    scaffold->addChild(m_code);
    scaffold->addChild(m_newPassword);
    scaffold->addChild(m_confirmation);
    scaffold->addChild(m_submit);
    scaffold->setFooter(m_back);

    connect(m_codeButton, &QPushButton::clicked, this, &FindPasswordPage::sendSms);
    connect(m_submit, &QAbstractButton::clicked, this, &FindPasswordPage::submit);
    connect(m_back, &QPushButton::clicked, this, [this] { m_context.navigation.replace(QStringLiteral("/login")); });
    // Redraws the code button as the form's state changes; m_submitting is unknown to the form, so
    // runSubmit() calls render() itself.
    connect(m_codeForm, &AuthCodeForm::changed, this, &FindPasswordPage::render);
    connect(m_codeForm, &AuthCodeForm::message, this, [this](const QString &text) { NuvoToast::show(this, text); });
    render();
}

int FindPasswordPage::countdown() const
{
    return m_codeForm->countdown();
}

bool FindPasswordPage::sendingCode() const
{
    return m_codeForm->sending();
}

void FindPasswordPage::render()
{
    m_codeButton->setText(m_codeForm->buttonText());
    m_codeButton->setEnabled(m_codeForm->buttonEnabled());
    m_submit->setLoading(m_submitting);
}

void FindPasswordPage::submit()
{
    // Keeps a reset from overlapping another reset or a code request; sendSms() applies the same
    // condition the other way round.
    if (m_submitting || m_codeForm->sending())
        return;
    const QString phone = m_phone->text().trimmed();
    const QString code = m_code->text().trimmed();
    // The password is taken as typed, while phone and code lose outer blanks: " 4821 " becomes
    // "4821", but a blank in a password stays part of it.
    const QString password = m_newPassword->text();
    std::optional<QString> failure = AuthCodeForm::phoneAndCodeFailure(phone, code);
    // The passwords are checked only once phone and code pass, so one toast names the first
    // problem.
    if (!failure)
        failure = AuthCodeForm::passwordFailure(password, m_confirmation->text(), AuthPasswordTexts {
                QStringLiteral("密码至少8位，且必须包含字母和数字"), QStringLiteral("两次密码不一致") });
    if (failure) {
        NuvoToast::show(this, *failure);
        return;
    }
    // The task starts at once and sets m_submitting before its first wait, so a second click is
    // already refused when this returns.
    fireAndForget(runSubmit(phone, password, code));
}

// The strings are taken by value because submit() returns, and its locals end, while the request
// still waits. The order is phone, password, code; the compiler would not notice a swap, as they
// share one type.
QCoro::Task<void> FindPasswordPage::runSubmit(QString phone, QString password, QString code)
{
    const QPointer<FindPasswordPage> self(this);
    m_submitting = true;
    render();
    const auto viewModel = m_context.container.read(authViewModelProvider);
    try {
        auto request = viewModel->resetPasswordBySms(phone, password, code);
        co_await std::move(request);
        // Leaves for the login page only after the request succeeded; a failure keeps the page and
        // its input for another try.
        if (self) {
            NuvoToast::show(this, QStringLiteral("密码修改成功，请重新登录"));
            m_context.navigation.replace(QStringLiteral("/login"));
        }
    } catch (const ApiException &error) {
        if (self)
            NuvoToast::show(this, error.message());
    } catch (...) {
        // The rethrow below skips the common reset at the end, so the flag is cleared here first;
        // otherwise the button would keep loading and submit() would refuse further tries.
        if (self) {
            m_submitting = false;
            render();
        }
        throw;
    }
    // Tested anew, as the page may have gone during the wait or the navigation.
    if (self) {
        m_submitting = false;
        render();
    }
}

void FindPasswordPage::sendSms()
{
    // The form is the page's child: it calls no step once the page is gone.
    AuthCodeForm::Steps steps;
    // Reads both flags when the form calls it, not when the button was clicked.
    steps.allowed = [this] { return !m_submitting && !m_codeForm->sending(); };
    steps.send = [this](QString phone) { return sendCode(std::move(phone)); };
    m_codeForm->requestCode(m_phone->text(), std::move(steps));
}

// Answers whether the server took the request. No toast confirms a sent code on this page.
QCoro::Task<bool> FindPasswordPage::sendCode(QString phone)
{
    const QPointer<FindPasswordPage> self(this);
    const auto viewModel = m_context.container.read(authViewModelProvider);
    try {
        auto request = viewModel->sendResetPasswordSms(phone);
        co_await std::move(request);
    } catch (const ApiException &error) {
        // The server's message is shown here and false is returned, so the form learns of the
        // failure without an exception. Other exceptions pass through to the form.
        if (self)
            NuvoToast::show(this, error.message());
        co_return false;
    }
    co_return true;
}

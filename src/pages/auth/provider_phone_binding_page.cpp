/*
 * Builds the form that binds a phone number, and drives two separate requests from it: the SMS
 * code and the final submission. The code request is run by an AuthCodeForm, which calls back into
 * the page for permission and for the sending itself, and whose signals trigger render() and
 * toasts. The submission goes from submit() through runSubmit(), where one refusal code leads on
 * to a dialog that offers the login page. Both requests are coroutines, so before they show a
 * message or navigate after an await, they check that the page still exists and is current.
 */
#include "pages/auth/provider_phone_binding_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_dialog_style.h"
#include "components/common/nuvo_toast.h"
#include "pages/auth/auth_form_fields.h"
#include "providers/provider_container.h"
#include "utils/clock.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/auth/auth_code_form.h"
#include "utils/page_navigation.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QStringView kExpired = u"授权状态已过期，请返回重新授权";

} // namespace

ProviderPhoneBindingPage::ProviderPhoneBindingPage(AuthPageContext context, ProviderPhoneBindingArgs args, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_args(std::move(args))
{
    // The countdown runs inside the code request: the code counts as being sent until it reaches 0.
    m_codeForm = new AuthCodeForm(m_context.clock, AuthCodeForm::Options { .countdownInsideRequest = true }, this);
    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("绑定手机号"));
    scaffold->setSubtitle(QStringLiteral("绑定手机号并设置密码，完成账号注册"));

    m_phone = AuthFormFields::phone();
    m_codeButton = AuthFormFields::codeButton();
    m_code = AuthFormFields::code(QStringLiteral("验证码"), m_codeButton);
    m_password = AuthFormFields::password(QStringLiteral("输入新密码"));
    m_confirmation = AuthFormFields::password(QStringLiteral("确认新密码"));
    m_submit = new AuthPrimaryButton(QStringLiteral("完成注册"));
    m_back = new QPushButton(QStringLiteral("返回其他登录方式"));
    m_back->setFlat(true);
    for (QWidget *child : std::initializer_list<QWidget *> { m_phone, m_code, m_password, m_confirmation, m_submit })
        scaffold->addChild(child);
    scaffold->setFooter(m_back);

    connect(m_codeButton, &QPushButton::clicked, this, &ProviderPhoneBindingPage::sendSms);
    connect(m_submit, &QAbstractButton::clicked, this, &ProviderPhoneBindingPage::submit);
    // Going back is refused during a submission, in step with render(), which disables the link
    // for the same time.
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            m_context.navigation.pop();
    });
    connect(m_codeForm, &AuthCodeForm::changed, this, &ProviderPhoneBindingPage::render);
    connect(m_codeForm, &AuthCodeForm::message, this, [this](const QString &text) { NuvoToast::show(this, text); });
    render();
}

int ProviderPhoneBindingPage::countdown() const
{
    return m_codeForm->countdown();
}

bool ProviderPhoneBindingPage::sendingCode() const
{
    return m_codeForm->sending();
}

// Without an expiry the state counts as valid for good; otherwise it expires strictly after the
// given time, so at the exact moment it still passes.
bool ProviderPhoneBindingPage::expired() const
{
    return m_args.stateExpiresAt && *m_args.stateExpiresAt < m_context.clock.now();
}

// Derives the button states from m_submitting and the code form, so code that changes the flag
// must call this afterwards.
void ProviderPhoneBindingPage::render()
{
    m_codeButton->setText(m_codeForm->buttonText());
    m_codeButton->setEnabled(m_codeForm->buttonEnabled());
    m_submit->setLoading(m_submitting);
    m_back->setEnabled(!m_submitting);
}

void ProviderPhoneBindingPage::submit()
{
    if (m_submitting)
        return;
    const QString phone = m_phone->text().trimmed();
    const QString code = m_code->text().trimmed();
    const QString password = m_password->text();
    // The inputs come before the expiry here; the code request checks the expiry first.
    std::optional<QString> failure = AuthCodeForm::phoneAndCodeFailure(phone, code);
    // Each check runs only if the earlier ones found nothing, so one toast names the first
    // problem: a bad phone number hides a password mismatch.
    if (!failure)
        failure = AuthCodeForm::passwordFailure(password, m_confirmation->text(), AuthPasswordTexts {
                QStringLiteral("密码至少8位，且必须包含字母和数字"), QStringLiteral("两次输入的密码不一致") });
    if (!failure && expired())
        failure = kExpired.toString();
    if (failure) {
        NuvoToast::show(this, *failure);
        return;
    }
    fireAndForget(runSubmit(phone, password, code));
}

QCoro::Task<void> ProviderPhoneBindingPage::runSubmit(QString phone, QString password, QString code)
{
    const QPointer<ProviderPhoneBindingPage> self(this);
    m_submitting = true;
    render();
    const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
    // The refusal is kept because C++ allows no co_await inside a catch handler, and the dialog
    // below has to be awaited.
    std::optional<ApiException> refused;
    try {
        auto request = viewModel->bindProviderPhone(phone, password, code, m_args.stateToken);
        co_await std::move(request);
    } catch (const ApiException &error) {
        refused = error;
    } catch (...) {
        if (self) {
            m_submitting = false;
            render();
        }
        throw;
    }
    if (!self)
        co_return;
    // The flag is cleared before the refusal is shown, so the form behind the dialog is usable
    // again when the dialog closes; success shows nothing here.
    m_submitting = false;
    render();
    if (!refused || !m_context.navigation.isCurrent(this))
        co_return;
    // 40906 opens the dialog; 40004 gets a fixed text instead of the server's message, and other
    // codes show that message as it came.
    if (refused->code() == 40906) {
        auto dialog = showRegisteredPhoneDialog();
        co_await std::move(dialog);
    } else {
        NuvoToast::show(this,
            refused->code() == 40004 ? QStringLiteral("登录暂时无法完成，请返回登录后重试") : refused->message());
    }
}

void ProviderPhoneBindingPage::sendSms()
{
    // The form is the page's child: it calls no step once the page is gone.
    AuthCodeForm::Steps steps;
    // During a submission the code request is turned down silently, while an expired state is
    // explained in a toast.
    steps.allowed = [this] {
        if (m_submitting)
            return false;
        if (expired()) {
            NuvoToast::show(this, kExpired.toString());
            return false;
        }
        return true;
    };
    // A plain lambda that returns the member coroutine: the number is moved into that coroutine's
    // own frame, so nothing in the lambda has to outlive the call.
    steps.send = [this](QString phone) { return sendCode(std::move(phone)); };
    m_codeForm->requestCode(m_phone->text(), std::move(steps));
}

// Answers whether the server took the request; a refusal is shown while the page is on top.
QCoro::Task<bool> ProviderPhoneBindingPage::sendCode(QString phone)
{
    const QPointer<ProviderPhoneBindingPage> self(this);
    const auto viewModel = m_context.container.read(authViewModelProvider);
    try {
        auto request = viewModel->sendProviderBindingSms(phone);
        co_await std::move(request);
    } catch (const ApiException &error) {
        if (self && m_context.navigation.isCurrent(this))
            NuvoToast::show(this, error.message());
        // False comes back even when the toast was withheld; exceptions other than ApiException
        // travel on to the awaiting caller.
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> ProviderPhoneBindingPage::showRegisteredPhoneDialog()
{
    const QPointer<ProviderPhoneBindingPage> self(this);
    auto shown = GuardedNavigation::runGuardedModal(m_context.navigation.navigatorOf(this), [self] {
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setObjectName(QStringLiteral("provider-phone-conflict-dialog"));
        dialog->setBarrierColor(NuvoDialogStyle::standard().lightBarrier);
        dialog->setTitle(QStringLiteral("该手机号已有账号"));
        dialog->setMessage(
            QStringLiteral("请更换未注册手机号继续绑定；如需为该账号绑定三方身份，请先登录后在账号与安全中操作。"));
        // "更换手机号" only closes the dialog: the page stays as it was for another number.
        dialog->addAction(QStringLiteral("更换手机号"), NuvoAlertDialog::kCancelled)
            ->setObjectName(QStringLiteral("provider-phone-conflict-change"));
        dialog->addAction(QStringLiteral("去登录"), NuvoAlertDialog::kConfirmed)
            ->setObjectName(QStringLiteral("provider-phone-conflict-login"));
        return dialog->choose();
    });
    const std::optional<std::optional<int>> chosen = co_await std::move(shown);
    // Both layers of the optional must hold a value: an empty outer one stops at the first test,
    // and an empty inner one compares unequal to kConfirmed, so either way the page stays.
    const bool toLogin = chosen && *chosen == NuvoAlertDialog::kConfirmed;
    if (self && toLogin && m_context.navigation.isCurrent(this))
        m_context.navigation.replace(QStringLiteral("/login"));
}

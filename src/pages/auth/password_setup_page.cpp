/*
 * Builds a form of two password inputs and a button, and turns a click into one request that sets
 * the password. submit() does the synchronous checks and starts the coroutine runSubmit(), which
 * holds the busy flag while the request is pending. Failed checks and refusals by the server end
 * as toasts, after which the form can be submitted again.
 */
#include "pages/auth/password_setup_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/common/nuvo_toast.h"
#include "pages/auth/auth_form_fields.h"
#include "providers/provider_container.h"
#include "utils/clock.h"
#include "viewmodels/auth/auth_code_form.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QPointer>
#include <QVBoxLayout>


PasswordSetupPage::PasswordSetupPage(AuthPageContext context, PasswordSetupArgs args, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
    , m_args(std::move(args))
{
    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("设置密码"));
    scaffold->setSubtitle(QStringLiteral("设置密码，完成账号注册"));
    m_password = AuthFormFields::password(QStringLiteral("输入新密码"));
    m_confirmation = AuthFormFields::password(QStringLiteral("确认新密码"));
    m_submit = new AuthPrimaryButton(QStringLiteral("完成注册"));
    scaffold->addChild(m_password);
    scaffold->addChild(m_confirmation);
    scaffold->addChild(m_submit);
    connect(m_submit, &QAbstractButton::clicked, this, &PasswordSetupPage::submit);
}

void PasswordSetupPage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submit->setLoading(submitting);
}

void PasswordSetupPage::submit()
{
    if (m_submitting)
        return;
    // A missing expiry never blocks the form, and the comparison is strict: with an expiry of
    // 10:00:00 a click at exactly 10:00:00 still goes on, a later one gets the toast.
    if (m_args.expiresAt && *m_args.expiresAt < m_context.clock.now()) {
        NuvoToast::show(this, QStringLiteral("验证状态已过期，请返回重新获取验证码"));
        return;
    }
    const QString password = m_password->text();
    const AuthPasswordTexts texts { QStringLiteral("密码至少8位，且必须包含字母和数字"), QStringLiteral("两次输入的密码不一致") };
    if (const std::optional<QString> failure = AuthCodeForm::passwordFailure(password, m_confirmation->text(), texts)) {
        NuvoToast::show(this, *failure);
        return;
    }
    fireAndForget(runSubmit(password));
}

QCoro::Task<void> PasswordSetupPage::runSubmit(QString password)
{
    // The page can be destroyed while the request is pending, so members are touched after the
    // await only if this pointer is still set.
    const QPointer<PasswordSetupPage> self(this);
    setSubmitting(true);
    const auto viewModel = m_context.container.read(currentPageLoginAuthViewModelProvider);
    try {
        auto request = viewModel->setupPassword(password, m_args.setupToken);
        co_await std::move(request);
    } catch (const ApiException &error) {
        // A refusal is handled here and falls through to the reset below, while other exceptions
        // clear the flag in their own handler and are rethrown.
        if (self)
            NuvoToast::show(this,
                error.code() == 40004 ? QStringLiteral("登录暂时无法完成，请返回登录后重试") : error.message());
    } catch (...) {
        if (self)
            setSubmitting(false);
        throw;
    }
    if (self)
        setSubmitting(false);
}

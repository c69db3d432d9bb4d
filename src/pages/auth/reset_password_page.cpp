/*
 * Builds a form with the current password, the new one and its confirmation, and changes the
 * password on the server. submit() checks the texts in a fixed order and starts runSubmit(), which
 * keeps the button loading while the change is pending. Success leads to the login page with a
 * toast and a refusal shows the server's message; both are skipped when the page is gone or no
 * longer current.
 */
#include "pages/auth/reset_password_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_scaffold.h"
#include "components/auth/auth_style.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "pages/auth/auth_form_fields.h"
#include "providers/provider_container.h"
#include "viewmodels/auth/auth_code_form.h"
#include "utils/page_navigation.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView kKeyPrefix("reset-password-");

} // namespace

ResetPasswordPage::ResetPasswordPage(AuthPageContext context, QWidget *parent)
    : QWidget(parent)
    , m_context(std::move(context))
{
    auto *scaffold = AuthFormFields::formScaffold(this, QStringLiteral("设置新密码"));
    scaffold->setSubtitle(QStringLiteral("请输入新密码"));

    // The row order fixes the index in m_eyes and m_fields: 0 is the current password, 1 the new
    // one, 2 its confirmation.
    const std::array<std::pair<QString, QString>, 3> inputs { {
        { QStringLiteral("当前密码"), QStringLiteral("current") },
        { QStringLiteral("新密码"), QStringLiteral("new") },
        { QStringLiteral("确认新密码"), QStringLiteral("confirm") },
    } };
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const auto &[hint, key] = inputs.at(i);
        // The key makes the names passed on unique per row, for example
        // reset-password-new-visibility for the second eye button.
        m_eyes.at(i) = AuthFormFields::visibilityButton(kKeyPrefix + key + QStringLiteral("-visibility"));
        m_fields.at(i) = AuthFormFields::password(hint, kKeyPrefix + key + QStringLiteral("-field"),
            kKeyPrefix + key + QStringLiteral("-underline"), m_eyes.at(i));
        AuthFormFields::bindVisibility(m_eyes.at(i), m_fields.at(i));
        scaffold->addChild(m_fields.at(i));
    }
    const AuthStyle &style = AuthStyle::standard();
    auto *noteBox = new QWidget;
    auto *noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(0, style.labelGap, 0, style.sectionGap);
    auto *note = new NuvoLabel(QStringLiteral("密码需至少8位，包含字母和数字"), noteBox);
    note->setObjectName(QStringLiteral("reset-password-note"));
    note->setFont(style.counter.font);
    note->setStyleSheet(QStringLiteral("background: transparent; ") + style.counter.styleSheet());
    note->setWordWrap(true);
    noteLayout->addWidget(note);
    scaffold->addChild(noteBox);
    m_submit = new AuthPrimaryButton(QStringLiteral("确认修改"));
    scaffold->addChild(m_submit);
    m_back = new QPushButton(QStringLiteral("返回登录"));
    m_back->setObjectName(QStringLiteral("reset-password-back"));
    m_back->setFlat(true);
    m_back->setCursor(Qt::PointingHandCursor);
    scaffold->setFooter(m_back);

    connect(m_submit, &QAbstractButton::clicked, this, &ResetPasswordPage::submit);
    // This link has no busy check, so the page can be left during a request; runSubmit() tests
    // isCurrent() before it navigates, so it does not replace the location a second time.
    connect(m_back, &QPushButton::clicked, this, [this] { m_context.navigation.replace(QStringLiteral("/login")); });
}

void ResetPasswordPage::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submit->setLoading(submitting);
}

void ResetPasswordPage::submit()
{
    if (m_submitting)
        return;
    // As typed: a password may begin or end with spaces.
    const QString current = currentPasswordField()->text();
    const QString password = newPasswordField()->text();
    std::optional<QString> failure;
    // An empty current password is reported before the new one is looked at, so one toast names
    // one problem.
    if (current.isEmpty())
        failure = QStringLiteral("请输入当前密码");
    else
        failure = AuthCodeForm::passwordFailure(password, confirmationField()->text(), AuthPasswordTexts {
                QStringLiteral("新密码至少8位，且必须包含字母和数字"), QStringLiteral("两次输入的新密码不一致") });
    // Compared once the new password has passed the other checks; the match is exact, so abc12345
    // and Abc12345 count as different.
    if (!failure && password == current)
        failure = QStringLiteral("新密码不能与当前密码相同");
    if (failure) {
        NuvoToast::show(this, *failure);
        return;
    }
    fireAndForget(runSubmit(current, password));
}

QCoro::Task<void> ResetPasswordPage::runSubmit(QString currentPassword, QString newPassword)
{
    // Leaving the page can destroy it during the await, so members are used afterwards only while
    // this pointer is set.
    const QPointer<ResetPasswordPage> self(this);
    setSubmitting(true);
    const auto viewModel = m_context.container.read(authViewModelProvider);
    try {
        // The view model ends the session once the server took the new password.
        auto request = viewModel->changePassword(newPassword, currentPassword);
        co_await std::move(request);
        // A user who has already left is not pulled to the login page and gets no toast; the
        // password change itself stands.
        if (self && m_context.navigation.isCurrent(this)) {
            NuvoToast::show(this, QStringLiteral("密码修改成功，请重新登录"));
            m_context.navigation.replace(QStringLiteral("/login"));
        }
    } catch (const ApiException &error) {
        if (self && m_context.navigation.isCurrent(this))
            NuvoToast::show(this, error.message());
    } catch (...) {
        // Other exceptions skip the reset at the end, so the flag is cleared here before they
        // travel on.
        if (self)
            setSubmitting(false);
        throw;
    }
    if (self)
        setSubmitting(false);
}

#pragma once

#include "viewmodels/auth/auth_page_context.h"
#include "viewmodels/auth/password_setup_args.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthLineField;
class AuthPrimaryButton;

// "/password-setup": a sign-in that needs a password before the account is complete sets one here. An expired setup
// token is reported before the inputs are checked. The accepted session moves the router on; the page offers no
// way back and never navigates.
class PasswordSetupPage final : public QWidget {
    Q_OBJECT

public:
    PasswordSetupPage(AuthPageContext context, PasswordSetupArgs args, QWidget *parent = nullptr);

    [[nodiscard]] AuthLineField *passwordField() const { return m_password; }
    [[nodiscard]] AuthLineField *confirmationField() const { return m_confirmation; }
    [[nodiscard]] AuthPrimaryButton *submitButton() const { return m_submit; }
    [[nodiscard]] bool submitting() const { return m_submitting; }

    void submit();

private:
    QCoro::Task<void> runSubmit(QString password);
    void setSubmitting(bool submitting);

    AuthPageContext m_context;
    PasswordSetupArgs m_args;
    AuthLineField *m_password = nullptr;
    AuthLineField *m_confirmation = nullptr;
    AuthPrimaryButton *m_submit = nullptr;
    bool m_submitting = false;
};

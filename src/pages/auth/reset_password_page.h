#pragma once

#include "viewmodels/auth/auth_page_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <array>

class AuthLineField;
class AuthPrimaryButton;
class QAbstractButton;
class QPushButton;

// "/reset-password": a signed-in user changes the password by giving the current one. The server revokes the
// session with the old password, so the session ends here and the page sends the user to "/login".
class ResetPasswordPage final : public QWidget {
    Q_OBJECT

public:
    explicit ResetPasswordPage(AuthPageContext context, QWidget *parent = nullptr);

    [[nodiscard]] AuthLineField *currentPasswordField() const { return m_fields[0]; }
    [[nodiscard]] AuthLineField *newPasswordField() const { return m_fields[1]; }
    [[nodiscard]] AuthLineField *confirmationField() const { return m_fields[2]; }
    // The eye button of field i (0 current, 1 new, 2 confirmation); each toggles only its own field.
    [[nodiscard]] QAbstractButton *visibilityButton(int i) const { return m_eyes.at(i); }
    [[nodiscard]] AuthPrimaryButton *submitButton() const { return m_submit; }
    [[nodiscard]] QPushButton *backToLoginLink() const { return m_back; }
    [[nodiscard]] bool submitting() const { return m_submitting; }

    void submit();

private:
    QCoro::Task<void> runSubmit(QString currentPassword, QString newPassword);
    void setSubmitting(bool submitting);

    AuthPageContext m_context;
    std::array<AuthLineField *, 3> m_fields {};
    std::array<QAbstractButton *, 3> m_eyes {};
    AuthPrimaryButton *m_submit = nullptr;
    QPushButton *m_back = nullptr;
    bool m_submitting = false;
};

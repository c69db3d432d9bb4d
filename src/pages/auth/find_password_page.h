/*
 * Declares a page that owns its input fields and submit state but leaves the code countdown to
 * AuthCodeForm, whose values it passes on. Clicks enter through submit() and sendSms(), which
 * start the private coroutines.
 */
#pragma once

#include "viewmodels/auth/auth_page_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthCodeForm;
class AuthLineField;
class AuthPrimaryButton;
class QAbstractButton;
class QPushButton;

// "/find-password": a signed-out user proves the phone with an SMS code and sets a new password, then goes back
// to "/login" to sign in with it.
class FindPasswordPage final : public QWidget {
    Q_OBJECT

public:
    explicit FindPasswordPage(AuthPageContext context, QWidget *parent = nullptr);

    [[nodiscard]] AuthLineField *phoneField() const { return m_phone; }
    [[nodiscard]] AuthLineField *codeField() const { return m_code; }
    [[nodiscard]] AuthLineField *newPasswordField() const { return m_newPassword; }
    [[nodiscard]] AuthLineField *confirmationField() const { return m_confirmation; }
    [[nodiscard]] QPushButton *codeButton() const { return m_codeButton; }
    [[nodiscard]] AuthPrimaryButton *submitButton() const { return m_submit; }
    [[nodiscard]] QPushButton *backToLoginLink() const { return m_back; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool sendingCode() const;
    [[nodiscard]] int countdown() const;

    // Does nothing while a reset or a code request runs; invalid input ends in a toast without a
    // request.
    void submit();
    void sendSms();

private:
    // Expects input already checked by submit(); it does not validate again.
    QCoro::Task<void> runSubmit(QString phone, QString password, QString code);
    QCoro::Task<bool> sendCode(QString phone);
    void render();

    // Holds the container, clock and navigation the page uses, so it must stay valid as long as
    // the page.
    AuthPageContext m_context;
    AuthLineField *m_phone = nullptr;
    AuthLineField *m_code = nullptr;
    AuthLineField *m_newPassword = nullptr;
    AuthLineField *m_confirmation = nullptr;
    QPushButton *m_codeButton = nullptr;
    AuthPrimaryButton *m_submit = nullptr;
    QPushButton *m_back = nullptr;
    AuthCodeForm *m_codeForm = nullptr;
    // True from the start of runSubmit() until its request ends, in success or failure.
    bool m_submitting = false;
};

#pragma once

#include "viewmodels/auth/auth_page_context.h"
#include "viewmodels/auth/provider_phone_binding_args.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthCodeForm;
class AuthLineField;
class AuthPrimaryButton;
class QPushButton;

// "/provider-phone-binding": after an outside sign-in the server wants a phone for the new account; it is bound,
// proven with an SMS code and given a password in one request whose session completes the registration. The
// submission checks the inputs before the state's expiry; the code request checks the expiry first.
class ProviderPhoneBindingPage final : public QWidget {
    Q_OBJECT

public:
    ProviderPhoneBindingPage(AuthPageContext context, ProviderPhoneBindingArgs args, QWidget *parent = nullptr);

    [[nodiscard]] AuthLineField *phoneField() const { return m_phone; }
    [[nodiscard]] AuthLineField *codeField() const { return m_code; }
    [[nodiscard]] AuthLineField *passwordField() const { return m_password; }
    [[nodiscard]] AuthLineField *confirmationField() const { return m_confirmation; }
    [[nodiscard]] QPushButton *codeButton() const { return m_codeButton; }
    [[nodiscard]] AuthPrimaryButton *submitButton() const { return m_submit; }
    [[nodiscard]] QPushButton *backLink() const { return m_back; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool sendingCode() const;
    [[nodiscard]] int countdown() const;

    void submit();
    void sendSms();

private:
    [[nodiscard]] bool expired() const;
    QCoro::Task<void> runSubmit(QString phone, QString password, QString code);
    QCoro::Task<bool> sendCode(QString phone);
    QCoro::Task<void> showRegisteredPhoneDialog();
    void render();

    AuthPageContext m_context;
    ProviderPhoneBindingArgs m_args;
    AuthLineField *m_phone = nullptr;
    AuthLineField *m_code = nullptr;
    AuthLineField *m_password = nullptr;
    AuthLineField *m_confirmation = nullptr;
    QPushButton *m_codeButton = nullptr;
    AuthPrimaryButton *m_submit = nullptr;
    QPushButton *m_back = nullptr;
    AuthCodeForm *m_codeForm = nullptr;
    bool m_submitting = false;
};

#pragma once

#include "models/legal/legal_document_type.h"
#include "viewmodels/auth/auth_page_context.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class AuthAgreement;
class AuthLineField;
class AuthPrimaryButton;
class AuthCodeForm;
class QPushButton;

// "/register": a new account from a mainland mobile number, a six-digit SMS code and a password, with the ticked
// agreement. An outcome is shown only while the action is current: the page on top, the box ticked and untouched
// since the action started, no legal document opened meanwhile, and the legal release unchanged. The accepted
// session moves the router on; the page never navigates after it.
class RegisterPage final : public QWidget {
    Q_OBJECT

public:
    explicit RegisterPage(AuthPageContext context, QWidget *parent = nullptr);

    [[nodiscard]] AuthLineField *phoneField() const { return m_phone; }
    [[nodiscard]] AuthLineField *codeField() const { return m_code; }
    [[nodiscard]] AuthLineField *passwordField() const { return m_password; }
    [[nodiscard]] AuthLineField *confirmationField() const { return m_confirmation; }
    [[nodiscard]] QPushButton *codeButton() const { return m_codeButton; }
    [[nodiscard]] AuthPrimaryButton *submitButton() const { return m_submit; }
    [[nodiscard]] QPushButton *loginLink() const { return m_loginLink; }
    [[nodiscard]] AuthAgreement *agreement() const { return m_agreement; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool sendingCode() const;
    [[nodiscard]] int countdown() const;

    void submit();
    void sendSms();
    void setAgreement(bool agreed);
    void readAgreement(LegalDocumentType type);

private:
    [[nodiscard]] bool requireAgreement();
    void agreementChanged();
    [[nodiscard]] bool interactionHolds(int generation) const;
    [[nodiscard]] bool actionCurrent(int generation) const;
    QCoro::Task<bool> prepareAuthentication(int generation);
    QCoro::Task<void> runSubmit(QString phone, QString password, QString code, int generation);
    QCoro::Task<bool> sendCode(QString phone, int generation);
    QCoro::Task<void> showRegisteredPhoneDialog(QString message);
    void render();

    AuthPageContext m_context;
    AuthLineField *m_phone = nullptr;
    AuthLineField *m_code = nullptr;
    AuthLineField *m_password = nullptr;
    AuthLineField *m_confirmation = nullptr;
    QPushButton *m_codeButton = nullptr;
    AuthPrimaryButton *m_submit = nullptr;
    QPushButton *m_loginLink = nullptr;
    AuthAgreement *m_agreement = nullptr;
    AuthCodeForm *m_codeForm = nullptr;
    bool m_agreed = false;
    std::optional<QString> m_consentIdentity;
    int m_interactionGeneration = 0;
    bool m_submitting = false;
};

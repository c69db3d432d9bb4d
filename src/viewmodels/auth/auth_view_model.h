#pragma once

#include "api/auth/provider_login_result.h"
#include "models/user/qn_user.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AuthRepository;
class QNUserManager;
class SessionStore;

// The only way screens sign in, register or set a password: it hands a new session to the session store and its
// user to the current-user cache, and ends the session after a password change. Holds nothing mutable; every
// operation copies what it needs before its first wait, so a view model replaced mid-request (a new network
// client) lets the request finish safely. Repository failures pass through unchanged; a session the store
// refuses (a sign-out is running, or another sign-in overtook it) is dropped silently.
class AuthViewModel final {
public:
    // Runs the sign-out sequence for a session the server already ended, clearing the store at once.
    using SessionTerminator = std::function<QCoro::Task<void>()>;

    AuthViewModel(std::shared_ptr<SessionStore> sessionStore, std::shared_ptr<AuthRepository> repository,
        QNUserManager *userManager, SessionTerminator terminateSession);

    // SMS mode: a session is accepted and none returned; any other answer (a password setup request) comes back
    // untouched. Password mode always accepts the session and returns none.
    [[nodiscard]] QCoro::Task<std::optional<ProviderLoginResult>> login(
        bool agreed, QString credential, QString phone, bool smsMode) const;
    // Accepts the session when the answer holds one; returns the answer in every case.
    [[nodiscard]] QCoro::Task<ProviderLoginResult> providerLogin(
        bool agreed, QString provider, QString providerCredential) const;
    [[nodiscard]] QCoro::Task<void> acceptSession(
        QString accessToken, QString nextStep, QString refreshToken, QNUser user) const;
    // Each returns the answer's next step, whether or not the store took the session.
    [[nodiscard]] QCoro::Task<QString> registerAccount(
        bool agreed, QString phone, QString password, QString smsCode) const;
    [[nodiscard]] QCoro::Task<QString> setupPassword(QString password, QString passwordSetupToken) const;
    [[nodiscard]] QCoro::Task<QString> bindProviderPhone(
        QString phone, QString password, QString smsCode, QString stateToken) const;
    // Ends the session after the server changed the password; a failed request ends nothing.
    [[nodiscard]] QCoro::Task<void> changePassword(QString newPassword, QString oldPassword) const;
    // Completes when the whole sign-out sequence has ended.
    [[nodiscard]] QCoro::Task<void> clearSession() const;

    [[nodiscard]] QCoro::Task<void> sendLoginSms(QString phone) const;
    [[nodiscard]] QCoro::Task<void> sendRegisterSms(QString phone) const;
    [[nodiscard]] QCoro::Task<void> sendResetPasswordSms(QString phone) const;
    [[nodiscard]] QCoro::Task<void> sendProviderBindingSms(QString phone) const;
    [[nodiscard]] QCoro::Task<void> resetPasswordBySms(QString phone, QString newPassword, QString smsCode) const;

    [[nodiscard]] const std::shared_ptr<AuthRepository> &repository() const { return m_repository; }

private:
    struct Acceptor;
    [[nodiscard]] Acceptor acceptor() const;
    [[nodiscard]] static QCoro::Task<void> accept(Acceptor acceptor, QString accessToken, QString nextStep,
        QString refreshToken, QNUser user);

    std::shared_ptr<SessionStore> m_sessionStore;
    std::shared_ptr<AuthRepository> m_repository;
    QPointer<QNUserManager> m_userManager;
    SessionTerminator m_terminateSession;
};

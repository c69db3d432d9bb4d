/*
 * Turns the server's answers into a local session. Operations that obtain one send a repository
 * request, then pass tokens, next step and user to accept, which saves the session first and
 * caches the user only if the store took it. Password changes and sign-outs go through the
 * terminator instead, while the SMS requests and the reset by SMS touch no session. What a
 * coroutine needs is copied into its locals before the first wait and no member is read
 * afterwards, so the view model may be destroyed while a request runs.
 */
#include "viewmodels/auth/auth_view_model.h"

#include "api/auth/auth_repository.h"
#include "managers/qn_user_manager.h"
#include "platform/session/auth_token_snapshot.h"
#include "platform/session/session_store.h"

// What accept needs once the view model may be gone: the store is kept alive by shared ownership,
// while the user manager is only observed and reads as null after its destruction.
struct AuthViewModel::Acceptor {
    std::shared_ptr<SessionStore> sessionStore;
    QPointer<QNUserManager> userManager;
};

AuthViewModel::AuthViewModel(std::shared_ptr<SessionStore> sessionStore, std::shared_ptr<AuthRepository> repository,
    QNUserManager *userManager, SessionTerminator terminateSession)
    : m_sessionStore(std::move(sessionStore))
    , m_repository(std::move(repository))
    , m_userManager(userManager)
    , m_terminateSession(std::move(terminateSession))
{
}

AuthViewModel::Acceptor AuthViewModel::acceptor() const
{
    return Acceptor { m_sessionStore, m_userManager };
}

// Static, with parameters by value, so the coroutine works on its own frame and never on the view
// model. A failure of the save reaches the caller; a failure of the caching does not.
QCoro::Task<void> AuthViewModel::accept(
    Acceptor acceptor, QString accessToken, QString nextStep, QString refreshToken, QNUser user)
{
    // Copies the user's id now, because user itself is moved into the cache further down.
    const AuthTokenSnapshot snapshot { accessToken, refreshToken, nextStep, user.id };
    // The store saves first and publishes after the save; it refuses while a sign-out holds the barrier and drops
    // the snapshot when the generation moved meanwhile. Either refusal is no error for the caller.
    auto accepting = acceptor.sessionStore->acceptSession(snapshot);
    const bool accepted = co_await std::move(accepting);
    // The manager is tested after the save, since it may have been destroyed during that wait.
    if (!accepted || !acceptor.userManager)
        co_return;
    try {
        auto caching = acceptor.userManager->cacheLoginUser(std::move(user));
        co_await std::move(caching);
    } catch (...) {
        // The session stands without the cached record; the next profile read fills it.
    }
}

QCoro::Task<void> AuthViewModel::acceptSession(
    QString accessToken, QString nextStep, QString refreshToken, QNUser user) const
{
    auto task = accept(acceptor(), std::move(accessToken), std::move(nextStep), std::move(refreshToken), std::move(user));
    co_await std::move(task);
}

// An empty result means the session was handed to the store, not that the store kept it: accept
// reports no refusal back.
QCoro::Task<std::optional<ProviderLoginResult>> AuthViewModel::login(
    bool agreed, QString credential, QString phone, bool smsMode) const
{
    const auto repository = m_repository;
    const Acceptor target = acceptor();
    if (smsMode) {
        auto request = repository->smsLogin(agreed, std::move(phone), std::move(credential));
        ProviderLoginResult result = co_await std::move(request);
        // Without a session there is nothing to store, so the screen gets the answer to act on.
        if (!result.session)
            co_return result;
        const AuthSessionResult session = *result.session;
        auto accepting = accept(target, session.accessToken, session.nextStep, session.refreshToken, session.user);
        co_await std::move(accepting);
        co_return std::nullopt;
    }
    // The password request yields a session directly, with no other kind of answer to tell apart;
    // a rejected sign-in has to arrive as an exception, which skips accept.
    auto request = repository->passwordLogin(agreed, std::move(phone), std::move(credential));
    const AuthSessionResult session = co_await std::move(request);
    auto accepting = accept(target, session.accessToken, session.nextStep, session.refreshToken, session.user);
    co_await std::move(accepting);
    co_return std::nullopt;
}

QCoro::Task<ProviderLoginResult> AuthViewModel::providerLogin(
    bool agreed, QString provider, QString providerCredential) const
{
    const auto repository = m_repository;
    const Acceptor target = acceptor();
    auto request = repository->providerLogin(agreed, std::move(provider), std::move(providerCredential));
    ProviderLoginResult result = co_await std::move(request);
    if (result.session) {
        // A copy, so the result returned below still carries its session.
        const AuthSessionResult session = *result.session;
        auto accepting = accept(target, session.accessToken, session.nextStep, session.refreshToken, session.user);
        co_await std::move(accepting);
    }
    co_return result;
}

// A failed request throws before accept runs, leaving the current session as it was; setupPassword
// and bindProviderPhone follow the same order.
QCoro::Task<QString> AuthViewModel::registerAccount(bool agreed, QString phone, QString password, QString smsCode) const
{
    const auto repository = m_repository;
    const Acceptor target = acceptor();
    auto request = repository->registerAccount(agreed, std::move(phone), std::move(password), std::move(smsCode));
    const AuthSessionResult session = co_await std::move(request);
    auto accepting = accept(target, session.accessToken, session.nextStep, session.refreshToken, session.user);
    co_await std::move(accepting);
    // Taken from the server's answer rather than read back from the store, which may have refused
    // the session.
    QString nextStep = session.nextStep;
    co_return nextStep;
}

QCoro::Task<QString> AuthViewModel::setupPassword(QString password, QString passwordSetupToken) const
{
    const auto repository = m_repository;
    const Acceptor target = acceptor();
    auto request = repository->setupPassword(std::move(password), std::move(passwordSetupToken));
    const AuthSessionResult session = co_await std::move(request);
    auto accepting = accept(target, session.accessToken, session.nextStep, session.refreshToken, session.user);
    co_await std::move(accepting);
    QString nextStep = session.nextStep;
    co_return nextStep;
}

// The state token goes only to the repository; the session stored afterwards is built from the
// tokens in the answer.
QCoro::Task<QString> AuthViewModel::bindProviderPhone(
    QString phone, QString password, QString smsCode, QString stateToken) const
{
    const auto repository = m_repository;
    const Acceptor target = acceptor();
    auto request = repository->bindProviderPhone(
        std::move(phone), std::move(password), std::move(smsCode), std::move(stateToken));
    const AuthSessionResult session = co_await std::move(request);
    auto accepting = accept(target, session.accessToken, session.nextStep, session.refreshToken, session.user);
    co_await std::move(accepting);
    QString nextStep = session.nextStep;
    co_return nextStep;
}

QCoro::Task<void> AuthViewModel::changePassword(QString newPassword, QString oldPassword) const
{
    const auto repository = m_repository;
    // Copied before the request, because the member may no longer exist when the answer arrives.
    const SessionTerminator terminate = m_terminateSession;
    auto request = repository->changePassword(std::move(newPassword), std::move(oldPassword));
    // Must finish before the terminator runs: an exception here leaves the coroutine, so a wrong
    // old password, for instance, does not sign the user out.
    co_await std::move(request);
    // The server revoked the session together with the old password.
    if (terminate) {
        // Calling an empty std::function would throw, hence the test above; without a terminator
        // the local session stays.
        auto ending = terminate();
        co_await std::move(ending);
    }
}

QCoro::Task<void> AuthViewModel::clearSession() const
{
    const SessionTerminator terminate = m_terminateSession;
    // With no terminator this completes at once and the session remains.
    if (!terminate)
        co_return;
    auto ending = terminate();
    co_await std::move(ending);
}

QCoro::Task<void> AuthViewModel::sendLoginSms(QString phone) const
{
    const auto repository = m_repository;
    auto request = repository->sendLoginSms(std::move(phone));
    co_await std::move(request);
}

QCoro::Task<void> AuthViewModel::sendRegisterSms(QString phone) const
{
    const auto repository = m_repository;
    // The second argument tells the repository what the code is for; the reset and binding
    // requests differ from this one only in that value.
    auto request = repository->sendSms(std::move(phone), QStringLiteral("sign_up"));
    co_await std::move(request);
}

QCoro::Task<void> AuthViewModel::sendResetPasswordSms(QString phone) const
{
    const auto repository = m_repository;
    auto request = repository->sendSms(std::move(phone), QStringLiteral("password_reset"));
    co_await std::move(request);
}

QCoro::Task<void> AuthViewModel::sendProviderBindingSms(QString phone) const
{
    const auto repository = m_repository;
    auto request = repository->sendSms(std::move(phone), QStringLiteral("provider_phone_binding"));
    co_await std::move(request);
}

// Neither stores a session nor ends one: after a reset the user still has to sign in.
QCoro::Task<void> AuthViewModel::resetPasswordBySms(QString phone, QString newPassword, QString smsCode) const
{
    const auto repository = m_repository;
    auto request = repository->resetPasswordBySms(std::move(phone), std::move(newPassword), std::move(smsCode));
    co_await std::move(request);
}

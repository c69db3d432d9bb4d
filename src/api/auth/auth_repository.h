#pragma once

#include "api/auth/auth_legal_source.h"
#include "api/auth/auth_session_result.h"
#include "api/auth/provider_login_result.h"
#include "models/user/qn_user.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;
struct RequestOverrides;

// The REST client of everything that opens or changes a sign-in. Keeps nothing and retries nothing: accepting a
// session is the view model's job. Two flavours differ in how the sign-in, password setup and phone binding
// requests travel: the current-page flavour (the login page's flow: agreement ticked on that page, flat body
// under the API base, no bearer token and no token refresh) and the consent-bearing flavour ({"legal_proof",
// "auth"} under "/api/v2", the session's bearer token as usual). Registration is always consent-bearing.
// Failures: ClientError::authState / the legal source's error before sending, else ApiException.
class AuthRepository final {
public:
    AuthRepository(std::shared_ptr<NetworkClient> client, AuthLegalSource legal, bool currentPageLogin);

    [[nodiscard]] bool currentPageLogin() const { return m_currentPageLogin; }

    [[nodiscard]] QCoro::Task<AuthSessionResult> passwordLogin(bool agreed, QString phone, QString password) const;
    [[nodiscard]] QCoro::Task<ProviderLoginResult> smsLogin(bool agreed, QString phone, QString smsCode) const;
    [[nodiscard]] QCoro::Task<ProviderLoginResult> providerLogin(
        bool agreed, QString provider, QString providerCredential) const;
    // POST "/auth/registrations" under "/api/v2" ("register" is a C++ keyword).
    [[nodiscard]] QCoro::Task<AuthSessionResult> registerAccount(
        bool agreed, QString phone, QString password, QString smsCode) const;
    // scene: "sign_in", "sign_up", "password_reset" or "provider_phone_binding".
    [[nodiscard]] QCoro::Task<void> sendSms(QString phone, QString scene) const;
    [[nodiscard]] QCoro::Task<void> sendLoginSms(QString phone) const;
    [[nodiscard]] QCoro::Task<void> resetPasswordBySms(QString phone, QString newPassword, QString smsCode) const;
    [[nodiscard]] QCoro::Task<AuthSessionResult> setupPassword(QString password, QString passwordSetupToken) const;
    [[nodiscard]] QCoro::Task<AuthSessionResult> bindProviderPhone(
        QString phone, QString password, QString smsCode, QString stateToken) const;
    [[nodiscard]] QCoro::Task<void> changePassword(QString newPassword, QString oldPassword) const;
    [[nodiscard]] QCoro::Task<void> bindCurrentUserProvider(QString provider, QString providerCredential) const;
    // GET "/me", the profile envelope folded into the current-user record.
    [[nodiscard]] QCoro::Task<QNUser> loadCurrentUser() const;

    // Trimmed, every U+0020 removed, then a leading "+86" dropped once ("86..." stays as it is).
    [[nodiscard]] static QString normalizePhone(const QString &phone);
    // The "/me" data as a QNUser: the profile's nickname, avatar and version and the creator's state laid over
    // the top-level keys. Throws JsonFormatError without a "profile" object, JsonTypeError for bad user fields.
    [[nodiscard]] static QNUser decodeCurrentUser(const Json &data);

private:
    // Where a sign-in, setup or binding request goes and what it carries in this flavour. consents is null when
    // the operation sends none.
    struct Outgoing;
    [[nodiscard]] Outgoing signInRequest(const QString &path, Json fields, const Json &consents, bool forceConsent) const;
    // Checks the agreement (current page) or obtains the consent list (consent-bearing); null in the first case.
    [[nodiscard]] Json loginConsents(bool agreed) const;
    [[nodiscard]] QCoro::Task<AuthSessionResult> postSession(Outgoing outgoing) const;
    [[nodiscard]] QCoro::Task<ProviderLoginResult> postProviderLogin(Outgoing outgoing) const;

    std::shared_ptr<NetworkClient> m_client;
    AuthLegalSource m_legal;
    bool m_currentPageLogin;
};

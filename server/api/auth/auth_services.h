#pragma once

#include "api/auth/password_setup_store.h"
#include "api/auth/sign_in_throttle.h"
#include "api/legal/legal_consent_store.h"
#include "api/legal/legal_releases.h"
#include "store/sms_code_store.h"

#include <QString>

class ApiRequest;
class AuthRequestBody;
struct Account;
struct ServerContext;

// What the sign-in family's resources share: the stores of codes, setup tokens and consents, the legal
// releases a proof is checked against, and the throttle of wrong passwords.
struct AuthServices final {
    explicit AuthServices(ServerContext &context);

    ServerContext &context;
    LegalReleases releases;
    LegalConsentStore consents;
    SmsCodeStore smsCodes;
    PasswordSetupStore setups;
    SignInThrottle throttle;

    // The phone of a request body ("phone_country_code" and "phone"), normalised and checked.
    [[nodiscard]] static QString phoneOf(const AuthRequestBody &body);
    // Checks and spends the code the body carries ("sms_code") for the phone and scene; 40005 when it does not
    // match. Never inside a transaction that a later refusal rolls back: a wrong guess must stay counted.
    void requireSmsCode(const AuthRequestBody &body, const QString &phone, const QString &scene);
    // Starts a session for the account, recording the consent the request carried, and answers the session.
    [[nodiscard]] Json startSession(const ApiRequest &request, const AuthRequestBody &body, const Account &account);
};

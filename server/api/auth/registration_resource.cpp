/*
 * Creates an account from a phone, a password and an SMS code, and signs it in with the same
 * request. The route exists under v2 alone, so the proof and the consent list are checked before
 * any field is used. Input checks come first, then the code, then the account, then the session.
 */
#include "api/auth/registration_resource.h"

#include "api/auth/auth_request_body.h"
#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

void RegistrationResource::registerRoutes(AuthServices &services)
{
    services.context.router.add("POST", v2(QStringLiteral("/auth/registrations")), [&services](ApiRequest &request) {
        const AuthRequestBody body = AuthRequestBody::read(request, services.releases, AuthRequestBody::Consents::Required);
        body.require("auth_request_id");
        const QString phone = AuthServices::phoneOf(body);
        const QString password = body.secret("password");
        authRules::requirePassword(password);
        // Looked up before the code is spent, so a phone that already has an account is told so
        // without losing its code.
        if (services.context.accounts.byPhone(phone))
            throw authRules::phoneRegistered();
        services.requireSmsCode(body, phone, QStringLiteral("sign_up"));
        // Declared outside the lambda to carry out the record that create() returns, whose id
        // startSession() needs.
        Account created;
        services.context.db.transaction([&] {
            Account account;
            account.phone = phone;
            account.passwordHash = secrets::hashPassword(password);
            account.nextStep = QStringLiteral("complete_profile");
            created = services.context.accounts.create(account);
        });
        return ApiReply::ok(services.startSession(request, body, created));
    }, {RouteAccess::Anyone});
}

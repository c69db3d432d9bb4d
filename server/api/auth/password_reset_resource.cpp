/*
 * Sets a new password for an existing account whose phone an SMS code proves, with no session
 * needed. The route exists under v1 alone, so the body is read in its flat form and carries no
 * proof. The caller gets no session back and has to sign in afterwards.
 */
#include "api/auth/password_reset_resource.h"

#include "api/auth/auth_request_body.h"
#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/session_token_store.h"

void PasswordResetResource::registerRoutes(AuthServices &services)
{
    services.context.router.add("POST", v1(QStringLiteral("/auth/password-resets")), [&services](ApiRequest &request) {
        const AuthRequestBody body = AuthRequestBody::read(request, services.releases, AuthRequestBody::Consents::NotSent);
        const QString phone = AuthServices::phoneOf(body);
        const QString password = body.secret("new_password");
        authRules::requirePassword(password);
        std::optional<Account> account = services.context.accounts.byPhone(phone);
        if (!account)
            throw authRules::phoneNotRegistered();
        // The code is spent last of the checks, so a weak password or an unregistered phone does
        // not use it up.
        services.requireSmsCode(body, phone, QStringLiteral("password_reset"));
        services.context.db.transaction([&] {
            account->passwordHash = secrets::hashPassword(password);
            services.context.accounts.update(*account);
            services.context.sessions.revokeAllOf(account->id);
        });
        // Forgets earlier wrong guesses, so a phone that was blocked can sign in with the new
        // password at once.
        services.throttle.succeeded(phone);
        return ApiReply::ok(Json::object());
    }, {RouteAccess::Anyone});
}

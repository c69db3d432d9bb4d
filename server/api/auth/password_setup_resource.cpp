/*
 * Finishes what an SMS sign-in began for a phone without an account: the setup token stands in for
 * the code, the account is created with the given password, and a session starts. The phone comes
 * from the stored token and not from the request, so a caller cannot name another one. Under
 * "/api/v2/" the proof is checked and then recorded with the new session.
 */
#include "api/auth/password_setup_resource.h"

#include "api/auth/auth_request_body.h"
#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"

void PasswordSetupResource::registerRoutes(AuthServices &services)
{
    services.context.router.addBoth("POST", QStringLiteral("/auth/password-setups"), [&services](ApiRequest &request) {
        const AuthRequestBody body = AuthRequestBody::read(request, services.releases, AuthRequestBody::Consents::NotSent);
        body.require("auth_request_id");
        const QString token = body.text("password_setup_token");
        const QString password = body.secret("password");
        authRules::requirePassword(password);
        // Taking the token spends it, so the password is checked first: one that is too weak
        // leaves the token good for another try.
        const std::optional<QString> phone = services.setups.take(token, times::nowMs());
        if (!phone)
            throw authRules::cannotContinue(QStringLiteral("验证状态已过期，请返回登录后重试"));
        Account account;
        services.context.db.transaction([&] {
            if (std::optional<Account> existing = services.context.accounts.byPhone(*phone)) {
                // The phone registered meanwhile: the proven phone signs in to that account as it is.
                account = *existing;
                // Leaves the lambda alone; the session below still starts, and the password just
                // typed is dropped.
                return;
            }
            Account fresh;
            fresh.phone = *phone;
            fresh.passwordHash = secrets::hashPassword(password);
            fresh.nextStep = QStringLiteral("complete_profile");
            account = services.context.accounts.create(fresh);
        });
        return ApiReply::ok(services.startSession(request, body, account));
    }, {RouteAccess::Anyone});
}

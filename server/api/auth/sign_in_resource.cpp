/*
 * Signs a user in by password or SMS code. The route handler reads the body, checks the common
 * fields and picks the way by "login_type". Both ways end in startSession() when the account
 * exists; an SMS code for a phone without one yields a setup token in place of a session. Wrong
 * passwords are counted in the throttle, which the SMS way does not consult, so a blocked phone
 * can still get in by code.
 */
#include "api/auth/sign_in_resource.h"

#include "api/auth/auth_request_body.h"
#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"

namespace {

Json passwordSignIn(AuthServices &services, const ApiRequest &request, const AuthRequestBody &body)
{
    const QString phone = AuthServices::phoneOf(body);
    const QString password = body.secret("password");
    // An empty password is refused before the throttle, so it does not count as a wrong guess.
    if (password.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请输入密码"));
    const qint64 now = times::nowMs();
    // With failures at 12:00, 12:01, 12:02, 12:03 and 12:04 the phone is refused until 12:15, when
    // the first drops out, even if the password is right.
    if (services.throttle.blocked(phone, now))
        throw authRules::tooManyPasswordAttempts();
    const std::optional<Account> account = services.context.accounts.byPhone(phone);
    // A phone without an account counts as a failure and gets the same answer as a wrong password,
    // so the reply does not tell which it was.
    if (!account || !secrets::verifyPassword(password, account->passwordHash)) {
        services.throttle.failed(phone, now);
        throw authRules::wrongPassword();
    }
    services.throttle.succeeded(phone);
    return services.startSession(request, body, *account);
}

Json smsSignIn(AuthServices &services, const ApiRequest &request, const AuthRequestBody &body)
{
    const QString phone = AuthServices::phoneOf(body);
    // The code is spent before the account lookup, so the caller learns whether the phone has an
    // account only after proving it.
    services.requireSmsCode(body, phone, QStringLiteral("sign_in"));
    if (const std::optional<Account> account = services.context.accounts.byPhone(phone))
        return services.startSession(request, body, *account);
    // A proven phone without an account: it becomes one once it has a password.
    const PasswordSetupStore::Issued setup = services.setups.issue(phone, times::nowMs());
    // No session starts and no consent is recorded on this path; the client tells the two answers
    // apart by "authentication_status".
    Json answer = Json::object();
    answer["authentication_status"] = "password_setup_required";
    answer["password_setup_token"] = json::utf8(setup.token);
    answer["password_setup_expires_at"] = json::utf8(times::iso(setup.expiresAt));
    return answer;
}

} // namespace

void SignInResource::registerRoutes(AuthServices &services)
{
    services.context.router.addBoth("POST", QStringLiteral("/auth/sessions"), [&services](ApiRequest &request) {
        // Required has effect for the "/api/v2" route; the same handler serves the flat form,
        // which is read without it.
        const AuthRequestBody body
            = AuthRequestBody::read(request, services.releases, AuthRequestBody::Consents::Required);
        body.require("auth_request_id");
        const QString loginType = body.text("login_type");
        if (loginType == QLatin1String("password"))
            return ApiReply::ok(passwordSignIn(services, request, body));
        if (loginType == QLatin1String("sms"))
            return ApiReply::ok(smsSignIn(services, request, body));
        if (loginType == QLatin1String("provider"))
            throw authRules::providerNotConfigured();
        throw ApiError::badRequest(QStringLiteral("不支持的登录方式"));
    }, {RouteAccess::Anyone});
}

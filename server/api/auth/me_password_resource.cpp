/*
 * Lets a signed-in user replace the password after proving the current one. The handler checks the
 * input first, then loads the account, asks the throttle, verifies the old password and only then
 * writes. It shares the throttle with password sign-in, keyed by phone, so wrong guesses at either
 * place add up: three there and two here within the window block both.
 */
#include "api/auth/me_password_resource.h"

#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/session_token_store.h"

void MePasswordResource::registerRoutes(AuthServices &services)
{
    services.context.router.add("PUT", v1(QStringLiteral("/me/password")), [&services](ApiRequest &request) {
        if (request.requireText("verification_method") != QLatin1String("password"))
            throw ApiError::badRequest(QStringLiteral("不支持的验证方式"));
        const Json &body = request.json();
        const QString oldPassword = json::string(body, "old_password").value_or(QString());
        const QString newPassword = json::string(body, "new_password").value_or(QString());
        if (oldPassword.isEmpty())
            throw ApiError::badRequest(QStringLiteral("请输入当前密码"));
        authRules::requirePassword(newPassword);
        std::optional<Account> account = services.context.accounts.byId(request.userId());
        if (!account)
            throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
        const qint64 now = times::nowMs();
        // Asked before the password is verified, so a blocked phone is refused even when the
        // current password is right.
        if (services.throttle.blocked(account->phone, now))
            throw authRules::tooManyPasswordAttempts();
        if (!secrets::verifyPassword(oldPassword, account->passwordHash)) {
            services.throttle.failed(account->phone, now);
            throw ApiError(400, 40009, QStringLiteral("当前密码不正确"));
        }
        // The old password has just matched the stored hash, so comparing the two plain texts is
        // enough to find an unchanged one.
        if (oldPassword == newPassword)
            throw ApiError::badRequest(QStringLiteral("新密码不能与当前密码相同"));
        // The new hash and the end of the sessions belong together: if one were saved without the
        // other, sessions opened under the old password could outlive it.
        services.context.db.transaction([&] {
            account->passwordHash = secrets::hashPassword(newPassword);
            services.context.accounts.update(*account);
            services.context.sessions.revokeAllOf(account->id);
        });
        return ApiReply::ok(Json::object());
    });
}

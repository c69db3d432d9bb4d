/*
 * Serves one route that turns a phone and a scene into a texted code. The scene and the phone's
 * account state are checked first, so a request they refuse issues no code; the code store then
 * issues one, and delivery sends it. The answer carries only the timings, never the code.
 */
#include "api/auth/sms_code_resource.h"

#include "api/auth/auth_request_body.h"
#include "api/auth/auth_rules.h"
#include "api/auth/auth_services.h"
#include "core/server_context.h"
#include "core/sms_delivery.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"

void SmsCodeResource::registerRoutes(AuthServices &services)
{
    services.context.router.add("POST", v1(QStringLiteral("/auth/sms-codes")), [&services](ApiRequest &request) {
        const AuthRequestBody body = AuthRequestBody::read(request, services.releases, AuthRequestBody::Consents::NotSent);
        const QString phone = AuthServices::phoneOf(body);
        const QString scene = body.text("scene");
        if (!authRules::isSmsScene(scene))
            throw ApiError::badRequest(QStringLiteral("验证码用途无效"));
        // One lookup serves two opposite rules: sign_up needs a phone without an account,
        // password_reset one with an account. The scene sign_in passes either way.
        const bool registered = services.context.accounts.byPhone(phone).has_value();
        if (scene == QLatin1String("sign_up") && registered)
            throw authRules::phoneRegistered();
        if (scene == QLatin1String("password_reset") && !registered)
            throw authRules::phoneNotRegistered();
        if (scene == QLatin1String("provider_phone_binding"))
            throw authRules::providerNotConfigured();
        const std::optional<QString> code = services.smsCodes.issue(phone, scene, times::nowMs());
        if (!code)
            throw authRules::tooManySmsRequests();
        smsDelivery::deliver(phone, scene, *code);
        Json data = Json::object();
        // The store counts in milliseconds and the client in whole seconds: 60000 would go out as
        // 60.
        data["expires_in_seconds"] = SmsCodeStore::kLifetimeMs / 1000;
        data["resend_after_seconds"] = SmsCodeStore::kResendIntervalMs / 1000;
        return ApiReply::ok(data);
    }, {RouteAccess::Anyone});
}

/*
 * Serves the account's privacy and contact discovery settings and its cancellation. The settings
 * live in the account's "extra" document, and each has one function that shapes its answer, used
 * by both reading and writing so that the two agree. Handlers load a copy of the account, change
 * it and save it with update; until then nothing is stored.
 */
#include "api/me/me_settings_resource.h"

#include "core/secrets.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/session_token_store.h"

namespace {

// Gives every handler here its account or ends the request with 40102, so none of them has to deal
// with a missing one.
Account settingsAccountOf(const ServerContext &context, const ApiRequest &request)
{
    std::optional<Account> account = context.accounts.byId(request.userId());
    if (!account)
        throw ApiError::unauthorized(40102, QStringLiteral("登录状态已失效，请重新登录"));
    return *account;
}

Json privacySettingsOf(const Account &account)
{
    Json data = Json::object();
    // An account that never chose a visibility is answered "public".
    data["post_visibility"] = account.extra.value("post_visibility", std::string("public"));
    return data;
}

Json contactDiscoveryOf(const Account &account)
{
    const Json stored = account.extra.value("contact_discovery", Json::object());
    Json data = Json::object();
    data["discoverable"] = stored.value("discoverable", false);
    // Acknowledgement is derived from the stored version, not kept as a flag. If 1 is stored and
    // kNoticeVersion is raised to 2, this turns false until the user acknowledges again, while
    // "discoverable" keeps its value. A missing entry counts as 0, so kNoticeVersion must not be
    // 0.
    data["notice_acknowledged"] = stored.value("notice_version", 0) == MeSettingsResource::kNoticeVersion;
    data["required_notice_version"] = MeSettingsResource::kNoticeVersion;
    return data;
}

} // namespace

void MeSettingsResource::registerRoutes(ServerContext &context)
{
    context.router.add("GET", v1(QStringLiteral("/me/privacy-settings")),
        [&context](ApiRequest &request) { return ApiReply::ok(privacySettingsOf(settingsAccountOf(context, request))); });
    context.router.add("PUT", v1(QStringLiteral("/me/privacy-settings")), [&context](ApiRequest &request) {
        const QString value = request.requireText("post_visibility");
        // Checked before the account is loaded, so an unsupported value never reaches the stored
        // settings.
        if (value != QLatin1String("public") && value != QLatin1String("friends") && value != QLatin1String("private"))
            throw ApiError::badRequest(QStringLiteral("不支持的可见范围"));
        Account account = settingsAccountOf(context, request);
        account.extra["post_visibility"] = json::utf8(value);
        context.accounts.update(account);
        return ApiReply::ok(privacySettingsOf(account));
    });
    context.router.add("GET", v1(QStringLiteral("/me/contact-discovery-settings")),
        [&context](ApiRequest &request) { return ApiReply::ok(contactDiscoveryOf(settingsAccountOf(context, request))); });
    context.router.add("POST", v1(QStringLiteral("/me/contact-discovery-settings/acknowledgements")),
        [&context](ApiRequest &request) {
            const Json &body = request.json();
            // Only a real JSON boolean will do; a missing key or the text "true" is refused, so
            // the choice is always explicit.
            if (!body.contains("discoverable") || !body.at("discoverable").is_boolean())
                throw ApiError::badRequest();
            // An acknowledgement of any other version is refused, and a missing one counts as 0. A
            // client has to send the "required_notice_version" it was given.
            if (body.value("notice_version", 0) != kNoticeVersion)
                throw ApiError::badRequest(QStringLiteral("请先阅读最新的通讯录隐私说明"));
            Account account = settingsAccountOf(context, request);
            // Choice and version are saved together as a new object. Declining with false
            // therefore also counts as having acknowledged the notice.
            Json stored = Json::object();
            stored["discoverable"] = body.at("discoverable").get<bool>();
            stored["notice_version"] = kNoticeVersion;
            account.extra["contact_discovery"] = std::move(stored);
            context.accounts.update(account);
            return ApiReply::ok(contactDiscoveryOf(account));
        });
    context.router.add("POST", v1(QStringLiteral("/me/account-cancellations")), [&context](ApiRequest &request) {
        // The password is the one method supported; any other is refused before the password is
        // read.
        if (request.requireText("verification_method") != QLatin1String("password"))
            throw ApiError::badRequest(QStringLiteral("不支持的验证方式"));
        const QString password = json::string(request.json(), "password").value_or(QString());
        if (password.isEmpty())
            throw ApiError::badRequest(QStringLiteral("请输入登录密码"));
        Account account = settingsAccountOf(context, request);
        if (!secrets::verifyPassword(password, account.passwordHash))
            throw ApiError(400, 40009, QStringLiteral("登录密码不正确"));
        // Closing the account and ending its sessions share one transaction, so that they take
        // effect together.
        context.db.transaction([&] {
            Json cancellation = Json::object();
            cancellation["at"] = times::nowMs();
            cancellation["reason_code"] = json::utf8(json::string(request.json(), "reason_code").value_or(QString()));
            // The number has to be copied before the phone is overwritten below. The replacement
            // contains the account id, as in "cancelled-42" for account 42, so two cancelled
            // accounts never share one.
            cancellation["phone"] = json::utf8(account.phone);
            account.extra["cancellation"] = std::move(cancellation);
            // The number may register again; nobody signs in to this account any more.
            account.phone = QStringLiteral("cancelled-%1").arg(account.id);
            account.passwordHash.clear();
            context.accounts.update(account);
            // Ends the logins that are still open, which a cleared password alone would not do.
            context.sessions.revokeAllOf(account.id);
        });
        return ApiReply::ok(Json::object());
    });
}

/*
 * Assembles the answer for the user's own profile from the account record, the registered
 * counters, the latest creator application and the interest names. It writes nothing, so a caller
 * that has just changed an account can pass that record and get the new state back. The helpers
 * turn empty texts into null and collect the counters by name.
 */
#include "api/me/me_profile_json.h"

#include "api/auth/account_json.h"
#include "api/auth/auth_rules.h"
#include "api/me/creator_application_resource.h"
#include "api/me/interest_catalog.h"
#include "core/server_context.h"
#include "store/account_store.h"

namespace {

Json textOrNull(const QString &text)
{
    return text.isEmpty() ? Json(nullptr) : Json(json::utf8(text));
}

Json statistics(const ServerContext &context, qint64 userId)
{
    Json statistics = Json::object();
    // Each name has to match a counter registered by MeModule, and it is also the key in the
    // answer.
    for (const char *name : {"following_count", "followers_count", "likes_received_count", "post_count", "comment_count",
             "joined_community_count", "joined_chat_group_count", "favorites_count"})
        statistics[name] = context.accounts.counters().value(QLatin1String(name), userId);
    return statistics;
}

} // namespace

Json MeProfileJson::build(const ServerContext &context, const Account &account, const InterestCatalog &interests)
{
    const Json &extra = account.extra;
    Json profile = Json::object();
    profile["nickname"] = textOrNull(account.nickname);
    profile["avatar_asset_id"] = AccountJson::avatarAssetId(account);
    profile["avatar_url"] = textOrNull(context.absoluteUrl(account.avatarPath));
    profile["bio"] = textOrNull(account.bio);
    profile["gender"] = textOrNull(account.gender);
    profile["birthday"] = textOrNull(account.birthday);
    profile["occupation_code"] = extra.value("occupation_code", Json(nullptr));
    profile["occupation_name"] = extra.value("occupation_name", Json(nullptr));
    // Anything but an object under "region" is answered as null, so a client meets either a full
    // region or none.
    profile["region"] = extra.contains("region") && extra["region"].is_object() ? extra["region"] : Json(nullptr);
    profile["version"] = account.profileVersion;

    Json me = Json::object();
    me["id"] = json::utf8(QString::number(account.id));
    me["cobo_handle"] = json::utf8(account.coboId);
    me["cobo_id"] = json::utf8(account.coboId);
    me["personal_qr_code"] = json::utf8(account.coboId);
    me["phone_masked"] = textOrNull(authRules::maskedPhone(account.phone));
    me["status"] = "normal";
    me["next_step"] = json::utf8(account.nextStep);
    me["auth_providers"] = Json::array();
    // Set before the application is looked at, because the check further down overrides one of
    // these entries.
    me["capabilities"] = AccountJson::capabilities(account);
    me["profile"] = std::move(profile);
    me["statistics"] = statistics(context, account.id);
    me["creator"] = AccountJson::creator(context, account);
    const std::optional<Json> application = CreatorApplicationResource::latest(context, interests, account.id);
    me["creator_application"] = application.value_or(Json(nullptr));
    // An application under review, or one already granted, is not filed again.
    const std::string applicationStatus = application ? application->value("status", std::string()) : std::string();
    // Without an application the status is empty and the capability stays as computed; so it does
    // for any other status, which leaves the user free to file again.
    if (applicationStatus == "pending" || applicationStatus == "approved")
        me["capabilities"]["can_apply_creator"] = false;
    // The account stores ids only. Ids the catalogue does not know drop out here, and an account
    // without the entry gets an empty list.
    me["interests"] = interests.interests(extra.value("interests", Json::array()));
    return me;
}

/*
 * Turns an Account into JSON pieces: currentUser assembles the full record with the help of the
 * other builders and derives its creator fields from one creator result. Optional data lives in
 * account.extra, and what is absent there comes out as null or as a default. The account itself is
 * only read.
 */
#include "api/auth/account_json.h"

#include "api/auth/auth_rules.h"
#include "core/server_context.h"
#include "store/account_store.h"

namespace {

Json textOrNull(const QString &text)
{
    return text.isEmpty() ? Json(nullptr) : Json(json::utf8(text));
}

} // namespace

Json AccountJson::avatarAssetId(const Account &account)
{
    const auto it = account.extra.find("avatar_asset_id");
    return it != account.extra.end() && it->is_string() ? *it : Json(nullptr);
}

Json AccountJson::capabilities(const Account &account)
{
    Json capabilities = Json::object();
    capabilities["can_enter_business"] = false;
    // The key's presence alone counts, so a creator record of any status rules out a new
    // application.
    capabilities["can_apply_creator"] = !account.extra.contains("creator");
    capabilities["can_create_chat_group"] = true;
    capabilities["restricted_capabilities"] = Json::array();
    return capabilities;
}

Json AccountJson::creator(const ServerContext &context, const Account &account)
{
    const auto it = account.extra.find("creator");
    if (it == account.extra.end() || !it->is_object())
        return nullptr;
    Json creator = Json::object();
    creator["id"] = json::utf8(QString::number(account.id));
    // Defaults fill in for missing keys: an empty creator object yields status "active", a null
    // level, version 1 and the account's own nickname and bio.
    creator["status"] = it->value("status", std::string("active"));
    creator["level"] = it->value("level", Json(nullptr));
    creator["display_name"] = it->value("display_name", json::utf8(account.nickname));
    creator["intro"] = it->value("intro", json::utf8(account.bio));
    creator["version"] = it->value("version", 1);
    creator["post_count"] = context.accounts.counters().value(QStringLiteral("post_count"), account.id);
    creator["follower_count"] = context.accounts.counters().value(QStringLiteral("followers_count"), account.id);
    creator["like_count"] = context.accounts.counters().value(QStringLiteral("likes_received_count"), account.id);
    return creator;
}

Json AccountJson::currentUser(const ServerContext &context, const Account &account)
{
    const Json creatorRecord = creator(context, account);
    Json user = Json::object();
    user["id"] = json::utf8(QString::number(account.id));
    user["phone_masked"] = textOrNull(authRules::maskedPhone(account.phone));
    user["status"] = "normal";
    user["nickname"] = textOrNull(account.nickname);
    user["avatar_asset_id"] = avatarAssetId(account);
    user["avatar_url"] = textOrNull(context.absoluteUrl(account.avatarPath));
    user["profile_version"] = account.profileVersion;
    // Only the status "active" gives true here, while the id and status below are filled in for
    // any creator record.
    user["creator"] = creatorRecord.is_object() && creatorRecord.value("status", std::string()) == "active";
    // Reading a const Json with [] needs the key to exist; creator() sets both "id" and "status"
    // in every object it returns.
    user["creator_id"] = creatorRecord.is_object() ? creatorRecord["id"] : Json(nullptr);
    user["creator_status"] = creatorRecord.is_object() ? creatorRecord["status"] : Json(nullptr);
    user["auth_providers"] = Json::array();
    user["capabilities"] = capabilities(account);
    return user;
}

/*
 * Turns the account record into a QNUser and back, and answers questions derived from it. Reading
 * is strict: the typed readers and the nested capabilities reader throw on a bad field, so a
 * caller gets a whole record or none.
 */
#include "models/user/qn_user.h"

#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

namespace {

// The status that both permission checks below compare with, exactly and with case.
constexpr QLatin1StringView kNormalStatus("normal");

} // namespace

QNUser QNUser::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonTypeError("QNUser must be an object");
    QNUser user;
    user.id = JsonRead::typedRequiredString(json, "id");
    user.phoneMasked = JsonRead::typedOptionalString(json, "phone_masked");
    user.status = JsonRead::typedRequiredString(json, "status");
    user.nickname = JsonRead::typedOptionalString(json, "nickname");
    user.avatarAssetId = JsonRead::typedOptionalString(json, "avatar_asset_id");
    user.avatarUrl = JsonRead::typedOptionalString(json, "avatar_url");
    user.profileVersion = JsonRead::typedTruncatedInt(json, "profile_version");
    user.creator = JsonRead::typedBool(json, "creator");
    user.creatorId = JsonRead::typedOptionalString(json, "creator_id");
    user.creatorStatus = JsonRead::typedOptionalString(json, "creator_status");
    user.authProviders = JsonRead::typedStringList(json, "auth_providers");
    // Absent or null capabilities leave the member as it was built: no grants and no restrictions.
    const Json *capabilities = JsonRead::find(json, "capabilities");
    if (capabilities && !capabilities->is_null())
        user.capabilities = QNUserCapabilities::fromJson(*capabilities);
    return user;
}

Json QNUser::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonRead::toStd(id);
    json["phone_masked"] = JsonRead::textOrNull(phoneMasked);
    json["status"] = JsonRead::toStd(status);
    json["nickname"] = JsonRead::textOrNull(nickname);
    json["avatar_asset_id"] = JsonRead::textOrNull(avatarAssetId);
    json["avatar_url"] = JsonRead::textOrNull(avatarUrl);
    json["profile_version"] = profileVersion;
    json["creator"] = creator;
    json["creator_id"] = JsonRead::textOrNull(creatorId);
    json["creator_status"] = JsonRead::textOrNull(creatorStatus);
    json["auth_providers"] = JsonRead::stringArray(authProviders);
    json["capabilities"] = capabilities.toJson();
    return json;
}

std::optional<qint64> QNUser::numericId() const
{
    // The id stays text in the record, so the number is parsed anew on each call.
    return Text::parseDecimalInt(id);
}

bool QNUser::canCreateChatGroup() const
{
    // The grant is tested first and wins over both status and restrictions. Without it, a "normal"
    // account with no restrictions may still create a group, while one restricted in "chat" may
    // not.
    if (capabilities.canCreateChatGroup)
        return true;
    return status == kNormalStatus && !capabilities.restrictedCapabilities.contains(QStringLiteral("chat"));
}

bool QNUser::isActiveCreator() const
{
    // Both must hold; creatorId and creatorStatus take no part in the answer.
    return creator && status == kNormalStatus;
}

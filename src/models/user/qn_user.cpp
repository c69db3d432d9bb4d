#include "models/user/qn_user.h"

#include "models/user/qn_user_json.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"
#include "utils/text.h"

namespace {

const QString kNormalStatus = QStringLiteral("normal");

} // namespace

QNUser QNUser::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonTypeError("QNUser must be an object");
    QNUser user;
    user.id = QNUserJson::requiredText(json, "id");
    user.phoneMasked = QNUserJson::optionalText(json, "phone_masked");
    user.status = QNUserJson::requiredText(json, "status");
    user.nickname = QNUserJson::optionalText(json, "nickname");
    user.avatarAssetId = QNUserJson::optionalText(json, "avatar_asset_id");
    user.avatarUrl = QNUserJson::optionalText(json, "avatar_url");
    user.profileVersion = QNUserJson::integer(json, "profile_version");
    user.creator = QNUserJson::boolean(json, "creator");
    user.creatorId = QNUserJson::optionalText(json, "creator_id");
    user.creatorStatus = QNUserJson::optionalText(json, "creator_status");
    user.authProviders = QNUserJson::textList(json, "auth_providers");
    const Json *capabilities = JsonRead::find(json, "capabilities");
    if (capabilities && !capabilities->is_null())
        user.capabilities = QNUserCapabilities::fromJson(*capabilities);
    return user;
}

Json QNUser::toJson() const
{
    Json json = Json::object();
    json["id"] = JsonRead::toStd(id);
    json["phone_masked"] = QNUserJson::optionalText(phoneMasked);
    json["status"] = JsonRead::toStd(status);
    json["nickname"] = QNUserJson::optionalText(nickname);
    json["avatar_asset_id"] = QNUserJson::optionalText(avatarAssetId);
    json["avatar_url"] = QNUserJson::optionalText(avatarUrl);
    json["profile_version"] = profileVersion;
    json["creator"] = creator;
    json["creator_id"] = QNUserJson::optionalText(creatorId);
    json["creator_status"] = QNUserJson::optionalText(creatorStatus);
    json["auth_providers"] = QNUserJson::textList(authProviders);
    json["capabilities"] = capabilities.toJson();
    return json;
}

std::optional<qint64> QNUser::numericId() const
{
    return Text::parseDecimalInt(id);
}

bool QNUser::canCreateChatGroup() const
{
    if (capabilities.canCreateChatGroup)
        return true;
    return status == kNormalStatus && !capabilities.restrictedCapabilities.contains(QStringLiteral("chat"));
}

bool QNUser::isActiveCreator() const
{
    return creator && status == kNormalStatus;
}

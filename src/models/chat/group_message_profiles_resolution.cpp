/*
 * Decodes the member profiles the service resolved and indexes them by chat user id. Elements that
 * are not objects or have no user id are dropped one by one, so a bad element does not cost the
 * others.
 */
#include "models/chat/group_message_profiles_resolution.h"

#include "utils/json_read.h"
#include "utils/text.h"

GroupMessageUserProfile GroupMessageUserProfile::fromJson(const Json &object)
{
    GroupMessageUserProfile profile;
    profile.imUserId = Text::trim(JsonRead::lenientText(object, "im_user_id"));
    profile.displayName = Text::trim(JsonRead::lenientText(object, "display_name"));
    profile.avatarUrl = Text::trim(JsonRead::lenientText(object, "avatar_url"));
    // An absent or unknown role gives none and the profile is still kept.
    profile.role = GroupMessageRoles::tryParse(JsonRead::find(object, "role"));
    profile.profileVersion = JsonRead::toInt(object, "profile_version").value_or(0);
    profile.membershipVersion = JsonRead::toInt(object, "membership_version").value_or(0);
    return profile;
}

GroupMessageProfilesResolution GroupMessageProfilesResolution::fromJson(const Json &object)
{
    GroupMessageProfilesResolution resolution;
    const Json *profiles = JsonRead::find(object, "profiles");
    // A missing or mistyped list gives an empty resolution, which looks the same as one where no
    // id was resolved.
    if (!profiles || !profiles->is_array())
        return resolution;
    for (const Json &element : *profiles) {
        if (!element.is_object())
            continue;
        GroupMessageUserProfile profile = GroupMessageUserProfile::fromJson(element);
        if (!profile.imUserId.isEmpty())
            resolution.profiles.append(std::move(profile));
    }
    return resolution;
}

QHash<QString, GroupMessageUserProfile> GroupMessageProfilesResolution::profilesByImUserId() const
{
    QHash<QString, GroupMessageUserProfile> byId;
    for (const GroupMessageUserProfile &profile : profiles) {
        // fromJson has already dropped empty ids, but `profiles` is a public list that can be
        // filled in other ways.
        if (!profile.imUserId.isEmpty())
            byId.insert(profile.imUserId, profile);
    }
    return byId;
}

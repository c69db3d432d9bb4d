/*
 * Decodes a public profile from one response object. Small helpers settle how forgiving each kind
 * of member is, and fromJson applies them to the top-level members first, then to the nested
 * relationship, chat and posts. A throw on a nested part discards the whole profile, even when the
 * earlier members were good.
 */
#include "api/profile/public_user_profile.h"

#include "api/client/api_decoders.h"
#include "api/feed/feed_cursor_page.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// A text form parsed as a decimal integer.
std::optional<qint64> profileInteger(const Json &object, std::string_view key)
{
    // Going through the text form lets 42 and "42" both give 42; null, absent or non-numeric
    // members give none.
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return Text::parseDecimalInt(JsonRead::textForm(*value));
}

QString profileText(const Json &object, std::string_view key, const QString &fallback = {})
{
    const Json *value = JsonRead::find(object, key);
    // Only an absent or null member gives the fallback. An empty string counts as present, so a
    // nickname of "" stays empty.
    return value && !value->is_null() ? JsonRead::textForm(*value) : fallback;
}

// True for JSON true, the numbers 1 and 1.0, and "true" in any letter case. The number 2, the
// string "1", null and an absent member are all false.
bool profileTrueFlag(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->is_number_integer() ? value->get<qint64>() == 1 : value->get<double>() == 1.0;
    if (value->is_string())
        return JsonRead::textForm(*value).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    return false;
}

// A member that must be an object: the shared object decoder's format error otherwise.
const Json &profileObjectMember(const Json &object, std::string_view key)
{
    // Static because the function returns a reference that must outlive the call. Its null value
    // makes a missing member go through the same object check as one of the wrong kind.
    static const Json absent;
    const Json *value = JsonRead::find(object, key);
    return ApiDecoders::object(value ? *value : absent);
}

} // namespace

PublicUserProfile PublicUserProfile::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    PublicUserProfile profile;
    profile.id = profileInteger(object, "id").value_or(0);
    profile.nickname = profileText(object, "nickname", QStringLiteral("CoBo 用户"));
    profile.bio = profileText(object, "bio");
    profile.publicUserCode = profileText(object, "public_user_code");
    profile.avatarUrl = profileText(object, "avatar_url");
    // An id below 1 means no creator: 0 or -3 leaves creatorId empty.
    if (const std::optional<qint64> creator = profileInteger(object, "creator_id"); creator && *creator >= 1)
        profile.creatorId = creator;
    // Faulty tags never fail the profile. A value that is not an array gives no tags, and entries
    // that are not objects or have no name are skipped: [{"name":"a"}, 5, {"name":""}] gives just
    // "a".
    if (const Json *tags = JsonRead::find(object, "tags"); tags && tags->is_array()) {
        for (const Json &tag : *tags) {
            if (!tag.is_object())
                continue;
            const QString name = profileText(tag, "name");
            if (!name.isEmpty())
                profile.tags.append(name);
        }
    }
    profile.postCount = profileInteger(object, "post_count").value_or(0);
    profile.publicGroupCount = profileInteger(object, "public_group_count").value_or(0);

    const Json &relationship = profileObjectMember(object, "relationship");
    // An unknown state is stored as sent; isFriend and isSelf are then both false.
    profile.relationship.state = profileText(relationship, "state", QStringLiteral("none"));
    profile.relationship.sourceLabel = profileText(relationship, "source_label");

    const Json &chat = profileObjectMember(object, "direct_chat");
    profile.directChat.canStart = profileTrueFlag(chat, "can_start");
    // The target is optional, so canStart can be true while imUserId is empty. Check both before
    // opening a chat.
    if (const Json *target = JsonRead::find(chat, "target"); target && target->is_object()) {
        const QString imUserId = Text::trim(profileText(*target, "im_user_id"));
        if (!imUserId.isEmpty())
            profile.directChat.imUserId = imUserId;
    }

    const Json &posts = profileObjectMember(object, "recent_posts");
    profile.recentPosts = cursorPageFromJson(posts, [](const Json &item) { return FeedPost::fromJson(item); });
    return profile;
}

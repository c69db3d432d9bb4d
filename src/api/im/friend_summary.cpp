/*
 * Decodes friends of the friend list and holds the field rules that other friend models share
 * through FriendJson. Ids are stored as the server sent them; trimming and the choice between them
 * wait until platformId() is called.
 */
#include "api/im/friend_summary.h"

#include "utils/json_read.h"
#include "utils/text.h"

QString FriendJson::defaultNickname()
{
    return QStringLiteral("CoBo 用户");
}

QString FriendJson::text(const Json &object, std::string_view key, const QString &fallback)
{
    return JsonRead::optionalText(object, key).value_or(fallback);
}

QString FriendJson::coboId(const Json &object)
{
    // The handle wins as soon as the field yields a text; "cobo_id" is consulted only when it
    // yields none.
    if (const std::optional<QString> handle = JsonRead::optionalText(object, "cobo_handle"))
        return *handle;
    return text(object, "cobo_id");
}

QString FriendJson::platformId(const QString &coboId, const QString &publicUserCode)
{
    // Emptiness is tested after trimming, so a blank CoBo id gives way: "  " with the code " u42 "
    // results in "u42". Both blank gives an empty text.
    const QString handle = Text::trim(coboId);
    return handle.isEmpty() ? Text::trim(publicUserCode) : handle;
}

FriendSummary FriendSummary::fromJson(const Json &object)
{
    FriendSummary friendSummary;
    friendSummary.userId = JsonRead::lenientIntRefusingFloats(object, "friend_user_id");
    friendSummary.nickname = FriendJson::text(object, "nickname", FriendJson::defaultNickname());
    friendSummary.avatarUrl = FriendJson::text(object, "avatar_url");
    friendSummary.imUserId = FriendJson::text(object, "im_user_id");
    friendSummary.nicknameSortKey = FriendJson::text(object, "nickname_sort_key");
    friendSummary.coboId = FriendJson::coboId(object);
    friendSummary.publicUserCode = FriendJson::text(object, "public_user_code");
    friendSummary.creatorId = JsonRead::toInt(object, "creator_id");
    return friendSummary;
}

QString FriendSummary::platformId() const
{
    return FriendJson::platformId(coboId, publicUserCode);
}

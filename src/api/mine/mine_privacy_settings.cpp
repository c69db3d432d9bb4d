/*
 * Translates post visibility between the server's words, the enum and its display texts. The
 * decoded settings keep the server's word as text, so turning it into the enum is a separate call
 * to fromApiValue.
 */
#include "api/mine/mine_privacy_settings.h"

#include "api/client/api_decoders.h"
#include "utils/json_read.h"

PostVisibility PostVisibilities::fromApiValue(const QString &value)
{
    // The match is exact and case-sensitive, so "Friends" also ends as everyone.
    if (value == QLatin1String("friends"))
        return PostVisibility::friendsAndFollowers;
    if (value == QLatin1String("private"))
        return PostVisibility::onlyMe;
    return PostVisibility::everyone;
}

QString PostVisibilities::apiValue(PostVisibility visibility)
{
    // Relies on the enum's numbers: 2 gives "private", 1 "friends", 0 "public". Renumbering the
    // enum changes what is sent, and a new value 3 would go out as "private".
    const int index = static_cast<int>(visibility);
    if (index > 1)
        return QStringLiteral("private");
    if (index > 0)
        return QStringLiteral("friends");
    return QStringLiteral("public");
}

QString PostVisibilities::label(PostVisibility visibility)
{
    switch (visibility) {
    case PostVisibility::friendsAndFollowers:
        return QStringLiteral("好友与粉丝");
    case PostVisibility::onlyMe:
        return QStringLiteral("仅自己");
    case PostVisibility::everyone:
        break;
    }
    return QStringLiteral("所有人");
}

QString PostVisibilities::textForm(PostVisibility visibility)
{
    switch (visibility) {
    case PostVisibility::friendsAndFollowers:
        return QStringLiteral("PostVisibility.friendsAndFollowers");
    case PostVisibility::onlyMe:
        return QStringLiteral("PostVisibility.onlyMe");
    case PostVisibility::everyone:
        break;
    }
    return QStringLiteral("PostVisibility.everyone");
}

MinePrivacySettings MinePrivacySettings::fromJson(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    MinePrivacySettings settings;
    // Only a present value replaces the initial "public". The word is stored unchecked, so an
    // unknown one is kept here.
    if (const std::optional<QString> value = JsonRead::optionalText(object, "post_visibility"))
        settings.postVisibility = *value;
    return settings;
}

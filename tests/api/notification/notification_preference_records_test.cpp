/*
 * Pins the decoding rules of three preference records, which differ on purpose-looking details
 * such as which texts count as true. Each test parses a small JSON text and hands it to the
 * record's fromJson, so nothing here touches the network. PushPreference also has its time
 * formatting and summary line checked. The two types called NotificationPreference are separate:
 * one is global, the other lives in the InteractionLike namespace, and their readers give
 * different results for similar input.
 */
#include "api/notification/interaction_like_preference.h"
#include "api/notification/notification_preference.h"
#include "api/notification/push_preference.h"

#include <gtest/gtest.h>

namespace {

Json parsed(const char *text)
{
    return Json::parse(text);
}

TEST(PushPreferenceTest, DecodesLenientlyWithTheDocumentedDefaults)
{
    // Mode names are matched case-sensitively; an unknown one falls back to Disabled instead of
    // failing.
    const PushPreference upper = PushPreference::fromJson(parsed(R"({"quiet_mode":"ALL_DAY"})"));
    EXPECT_EQ(upper.quietMode, PushQuietMode::Disabled);
    const PushPreference empty = PushPreference::fromJson(Json::object());
    EXPECT_EQ(empty.quietMode, PushQuietMode::Disabled);
    EXPECT_EQ(empty.timezone, QStringLiteral("Asia/Shanghai"));
    EXPECT_EQ(empty.version, 0);
    EXPECT_FALSE(empty.quietStartMinute.has_value());
    EXPECT_TRUE(empty.groupMessageNotificationsEnabled);
    EXPECT_FALSE(empty.supportsSocialNotifications);
    EXPECT_FALSE(empty.supportsBusinessNotifications);

    struct MinuteCase {
        const char *json;
        std::optional<qint64> minute;
    };
    // Fractions are cut off, not rounded (90.7 gives 90), and numeric text is accepted. Unreadable
    // text and null both leave the minute unset, which differs from minute 0, midnight.
    for (const MinuteCase &row :
        { MinuteCase { R"({"quiet_start_minute":90.7})", 90 }, MinuteCase { R"({"quiet_start_minute":"90"})", 90 },
            MinuteCase { R"({"quiet_start_minute":"x"})", {} }, MinuteCase { R"({"quiet_start_minute":null})", {} } }) {
        SCOPED_TRACE(row.json);
        EXPECT_EQ(PushPreference::fromJson(parsed(row.json)).quietStartMinute, row.minute);
    }

    // Only the JSON false switches a push switch off; a text "false" also means the pair is not offered.
    const PushPreference social = PushPreference::fromJson(
        parsed(R"({"quiet_mode":"scheduled","version":"7","friend_request_notifications_enabled":"false",)"
               R"("group_affairs_notifications_enabled":false,"announcement_activity_push_enabled":true,)"
               R"("account_security_push_enabled":false})"));
    EXPECT_EQ(social.quietMode, PushQuietMode::Scheduled);
    EXPECT_EQ(social.version, 7);
    EXPECT_TRUE(social.friendRequestNotificationsEnabled);
    EXPECT_FALSE(social.groupAffairsNotificationsEnabled);
    EXPECT_FALSE(social.supportsSocialNotifications);
    // Support depends on the switches being present as JSON booleans, not on their being on: one
    // of this pair is true and the other false.
    EXPECT_TRUE(social.supportsBusinessNotifications);
    EXPECT_FALSE(social.accountSecurityPushEnabled);
}

TEST(PushPreferenceTest, FormatsMinutesAndTheSummaryLine)
{
    struct Case {
        qint64 minute;
        const char *text;
    };
    // Hours are the minute divided by 60 and the remainder follows, both padded to two digits: 605
    // is 10 hours and 5 minutes, so "10:05".
    for (const Case &row :
        { Case { 0, "00:00" }, Case { 75, "01:15" }, Case { 605, "10:05" }, Case { 1439, "23:59" } }) {
        SCOPED_TRACE(row.minute);
        EXPECT_EQ(PushPreference::formatMinute(row.minute), QString::fromUtf8(row.text));
    }
    PushPreference preference;
    preference.quietMode = PushQuietMode::Scheduled;
    // The start lies after the end because the quiet time runs past midnight: 1320 / 60 is 22:00,
    // and 450 is 7 hours and 30 minutes.
    preference.quietStartMinute = 1320;
    preference.quietEndMinute = 450;
    EXPECT_EQ(preference.displayText(), QStringLiteral("每天 22:00–07:30"));
    // Both minutes are still set here, yet the text follows the mode alone.
    preference.quietMode = PushQuietMode::AllDay;
    EXPECT_EQ(preference.displayText(), QStringLiteral("全天"));
    preference.quietMode = PushQuietMode::Disabled;
    EXPECT_EQ(preference.displayText(), QStringLiteral("未开启"));
}

TEST(NotificationPreferenceTest, PerKindAndLikeRecordsFollowTheirOwnRules)
{
    // In this reader the text "1" does not enable the preference, though the number 1 below does,
    // and version 4.9 is cut to 4. A missing "available" means available.
    const Json sample = parsed(R"({"key":"interaction_comment","enabled":"1","version":4.9})");
    const NotificationPreference perKind = NotificationPreference::fromJson(sample);
    EXPECT_FALSE(perKind.enabled);
    EXPECT_TRUE(perKind.available);
    EXPECT_EQ(perKind.version, 4);
    EXPECT_FALSE(perKind.enabledSince.has_value());
    EXPECT_TRUE(NotificationPreference::fromJson(parsed(R"({"enabled":1,"available":0})")).enabled);
    EXPECT_FALSE(NotificationPreference::fromJson(parsed(R"({"available":0})")).available);
    const NotificationPreference since
        = NotificationPreference::fromJson(parsed(R"({"enabled_since":"2024-05-01T12:30:45Z"})"));
    ASSERT_TRUE(since.enabledSince.has_value());
    // The time is read as UTC and compared in milliseconds since the epoch.
    EXPECT_EQ(since.enabledSince->toMillis(), 1714566645000);

    // The like record reads the same kind of input the other way round: the text "1" enables it, a
    // missing "available" means unavailable, and the fractional form 3.0 gives version 0 instead
    // of 3.
    const InteractionLike::NotificationPreference like = InteractionLike::NotificationPreference::fromJson(
        parsed(R"({"key":"interaction_like","enabled":"1","version":3.0})"));
    EXPECT_TRUE(like.enabled);
    EXPECT_FALSE(like.available);
    EXPECT_EQ(like.version, 0);
    EXPECT_EQ(InteractionLike::NotificationPreference::fromJson(parsed(R"({"version":"12"})")).version, 12);
}

} // namespace

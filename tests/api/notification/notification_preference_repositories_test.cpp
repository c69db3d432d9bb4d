/*
 * Exercises three preference repositories over a fake server: one for push settings, one for the
 * per-kind list and one for the like preference alone. The last two read the same GET path but
 * pick different entries from it, and they write If-Match differently, quoted in one and bare in
 * the other. Each test registers answers, runs the calls and then inspects the recorded requests
 * by position, so the order of calls matters. Failures are turned into values by apiFailureOf so
 * that their type or code can be compared.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/notification/network_notification_preference_repository.h"
#include "api/notification/network_notification_preferences_repository.h"
#include "api/notification/network_push_preference_repository.h"
#include "support/client_error_expect.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

// Google Test builds a new fixture object for each test, so registered answers and recorded
// requests do not carry over from one test to the next.
class NotificationPreferenceRepositoriesTest : public ::testing::Test {
protected:
    testsupport::NetworkClientFixture net;

    // Lists the keys in the order in which the Json object iterates them, which lets a test check
    // both the set of keys and their order in one comparison.
    static QStringList keysOf(const Json &object)
    {
        QStringList keys;
        for (auto it = object.begin(); it != object.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        return keys;
    }

    // Takes the task by value because runTask consumes it. An exception of another type is not
    // caught here and fails the test by itself.
    template<typename T> ApiException apiFailureOf(QCoro::Task<T> task)
    {
        try {
            (void)testsupport::runTask(std::move(task));
        } catch (const ApiException &error) {
            return error;
        }
        ADD_FAILURE() << "the call did not fail with an ApiException";
        // Reached when the call succeeded. The failure is already recorded; this value merely lets
        // the caller's comparison go on without a crash.
        return ApiException(ApiExceptionType::unknown, QString());
    }
};

TEST_F(NotificationPreferenceRepositoriesTest, PushPreferenceUpdatesSendTheDocumentedBodyAndQuotedVersion)
{
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/push-preferences"),
        FakeResponse::envelope(Json { { "quiet_mode", "scheduled" }, { "quiet_start_minute", 1320 },
            { "quiet_end_minute", 450 }, { "version", 8 } }));
    NetworkPushPreferenceRepository repository(net.client());

    PushPreferenceUpdate scheduled;
    scheduled.quietMode = PushQuietMode::Scheduled;
    scheduled.startMinute = 1320;
    scheduled.endMinute = 450;
    scheduled.expectedVersion = 7;
    // The switches are set to a mix of true and false so that a false value is shown to be sent,
    // not mistaken for an unset one.
    scheduled.groupMessageNotificationsEnabled = false;
    scheduled.friendRequestNotificationsEnabled = true;
    scheduled.accountSecurityPushEnabled = false;
    const PushPreference saved = testsupport::runTask(repository.update(scheduled));
    EXPECT_EQ(saved.version, 8);
    EXPECT_EQ(saved.displayText(), QStringLiteral("每天 22:00–07:30"));

    PushPreferenceUpdate allDay;
    allDay.quietMode = PushQuietMode::AllDay;
    // A start minute is given although the mode is all day; the body checked below must leave it
    // out.
    allDay.startMinute = 60;
    allDay.expectedVersion = 8;
    (void)testsupport::runTask(repository.update(allDay));

    ASSERT_EQ(net.server.requests().size(), 2);
    const RecordedRequest &first = net.server.requests().at(0);
    EXPECT_EQ(first.header("If-Match"), QByteArrayLiteral("\"7\""));
    ASSERT_TRUE(first.json.has_value());
    // The order is the body's own: account_security_push_enabled comes before
    // friend_request_notifications_enabled, although the update set them the other way round.
    EXPECT_EQ(keysOf(*first.json),
        QStringList({ "quiet_mode", "quiet_start", "quiet_end", "group_message_notifications_enabled", "timezone",
            "account_security_push_enabled", "friend_request_notifications_enabled" }));
    // Minutes go out as clock text, 1320 as "22:00", while the reply carries them as numbers under
    // other key names. The timezone was not set by the test, so the update's default is sent.
    EXPECT_EQ((*first.json)["quiet_start"], "22:00");
    EXPECT_EQ((*first.json)["quiet_end"], "07:30");
    EXPECT_EQ((*first.json)["timezone"], "Asia/Shanghai");

    const RecordedRequest &second = net.server.requests().at(1);
    ASSERT_TRUE(second.json.has_value());
    // Switches left unset are omitted, so the server is not asked to change them. The group
    // message switch and the timezone are sent even though this update did not set them.
    EXPECT_EQ(keysOf(*second.json), QStringList({ "quiet_mode", "group_message_notifications_enabled", "timezone" }));
    EXPECT_EQ((*second.json)["quiet_mode"], "all_day");
}

TEST_F(NotificationPreferenceRepositoriesTest, PerKindPreferencesKeepSupportedKeysAndRefuseOthersBeforeSending)
{
    // The list mixes entries to keep with ones to drop: a text instead of an object, the like kind
    // that this repository does not handle, and an unknown kind. community_update appears twice to
    // show how a duplicate is settled.
    const Json preferences = Json::parse(R"({"preferences":[
        {"key":"community_update","enabled":true,"version":1},
        "not an object",
        {"key":"interaction_like","enabled":true},
        {"key":"unknown_kind","enabled":true},
        {"key":"interaction_comment","enabled":false,"version":2},
        {"key":"community_update","enabled":false,"version":3}]})");
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notification-preferences"),
        FakeResponse::envelope(preferences));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/notification-preferences/moderation_result"),
        FakeResponse::envelope(Json { { "key", "moderation_result" }, { "enabled", true }, { "version", 5 } }));
    NetworkNotificationPreferenceRepository repository(net.client());

    const QList<NotificationPreference> kept = testsupport::runTask(repository.fetchPreferences());
    // Six entries shrink to two. The later community_update wins with version 3 and enabled false,
    // but it keeps the place of the first one, ahead of interaction_comment.
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept.at(0).key, QStringLiteral("community_update"));
    EXPECT_EQ(kept.at(0).version, 3);
    EXPECT_FALSE(kept.at(0).enabled);
    EXPECT_EQ(kept.at(1).key, QStringLiteral("interaction_comment"));

    EXPECT_EQ(testsupport::refusedArgumentOf([&] {
        (void)testsupport::runTask(repository.updatePreference(QStringLiteral("interaction_like"), true, 1));
    }),
        QStringLiteral("Invalid argument (key): 不支持的通知偏好"));
    // The argument check must come before the request: a count of 0 proves that the refused key
    // did not reach the server.
    EXPECT_EQ(net.server.requestCount(
                  QStringLiteral("PUT"), QStringLiteral("/api/v1/me/notification-preferences/interaction_like")),
        0);

    const NotificationPreference updated
        = testsupport::runTask(repository.updatePreference(QStringLiteral("moderation_result"), true, 4));
    EXPECT_EQ(updated.version, 5);
    const RecordedRequest &put = net.server.requests().last();
    EXPECT_EQ(put.header("If-Match"), QByteArrayLiteral("\"4\""));
    // The body holds the new state alone; the expected version goes in the header.
    EXPECT_EQ(put.json, Json({ { "enabled", true } }));

    // A list with bad entries is tolerated, but a "preferences" value that is no list at all makes
    // the reply invalid.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notification-preferences"),
        FakeResponse::envelope(Json { { "preferences", "nope" } }));
    EXPECT_EQ(apiFailureOf(repository.fetchPreferences()).type(), ApiExceptionType::invalidResponse);
}

TEST_F(NotificationPreferenceRepositoriesTest, LikePreferenceReadsItsEntryAndWritesTheBareVersion)
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notification-preferences"),
        FakeResponse::envelope(Json::parse(
            R"({"preferences":[7,{"key":"interaction_comment","enabled":true},{"key":"interaction_like","enabled":"1","version":"6"}]})")));
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/notification-preferences/interaction_like"),
        FakeResponse::envelope(
            Json { { "key", "interaction_like" }, { "enabled", false }, { "available", true }, { "version", 7 } }));
    NetworkNotificationPreferencesRepository repository(net.client());

    // The reader passes over the number 7 and the comment entry until it finds its own key, then
    // accepts "1" as enabled and "6" as the version.
    const InteractionLike::NotificationPreference like = testsupport::runTask(repository.fetchInteractionLike());
    EXPECT_TRUE(like.enabled);
    EXPECT_EQ(like.version, 6);

    const InteractionLike::NotificationPreference updated
        = testsupport::runTask(repository.updateInteractionLike(false, 6));
    EXPECT_TRUE(updated.available);
    // Here the version is sent without quotes, unlike in the two repositories tested above. Moving
    // this call to a shared header helper would change what the server receives.
    EXPECT_EQ(net.server.requests().last().header("If-Match"), QByteArrayLiteral("6"));

    // Without an "interaction_like" entry, and with a version conflict, the call fails.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/notification-preferences"),
        FakeResponse::envelope(Json::parse(R"({"preferences":[{"key":"interaction_comment"}]})")));
    EXPECT_EQ(apiFailureOf(repository.fetchInteractionLike()).type(), ApiExceptionType::invalidResponse);
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/notification-preferences/interaction_like"),
        FakeResponse::json(409, Json { { "code", 40904 }, { "message", "版本冲突" }, { "data", nullptr } }));
    // The exception carries the code from the reply body, 40904, not the HTTP status 409, so a
    // caller can recognise the conflict by it.
    EXPECT_EQ(apiFailureOf(repository.updateInteractionLike(true, 6)).code(), 40904);
}

} // namespace

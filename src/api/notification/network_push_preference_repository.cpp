/*
 * Reads and updates the user's push preferences, which live at a single path. An update is turned
 * into JSON by updateBody, sent with the expected version as its condition, and answered with a
 * record that goes through the same decoder as a fetch.
 */
#include "api/notification/network_push_preference_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/client_error.h"

namespace {

constexpr QLatin1StringView kPushPreferencesPath("/me/push-preferences");

PushPreference decodePushPreferenceData(const Json &data)
{
    return PushPreference::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkPushPreferenceRepository::NetworkPushPreferenceRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<PushPreference> NetworkPushPreferenceRepository::fetch(CancelTokenPtr cancelToken)
{
    NetworkRequestArgs args;
    args.cancelToken = std::move(cancelToken);
    auto request = m_client->get<PushPreference>(kPushPreferencesPath, decodePushPreferenceData, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<PushPreference> NetworkPushPreferenceRepository::update(
    PushPreferenceUpdate update, CancelTokenPtr cancelToken)
{
    NetworkRequestArgs args;
    // The body is built before the request is made, so a schedule lacking a time throws here and
    // nothing is sent.
    args.data = RequestBody(updateBody(update));
    // The version is wrapped in quotes as an HTTP entity tag: 12 is sent as "12", quotes included.
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(update.expectedVersion));
    args.cancelToken = std::move(cancelToken);
    auto request = m_client->put<PushPreference>(kPushPreferencesPath, decodePushPreferenceData, std::move(args));
    co_return co_await std::move(request);
}

Json NetworkPushPreferenceRepository::updateBody(const PushPreferenceUpdate &update)
{
    Json body = Json::object();
    body["quiet_mode"] = pushQuietModeWireText(update.quietMode).toStdString();
    // The times matter just for the scheduled mode, where both are required. In another mode they
    // are left out of the body, even if the update carries them.
    if (update.quietMode == PushQuietMode::Scheduled) {
        if (!update.startMinute)
            throw ClientError::invalidArgument(QStringLiteral("startMinute"), QStringLiteral("定时免打扰需要开始时间"));
        if (!update.endMinute)
            throw ClientError::invalidArgument(QStringLiteral("endMinute"), QStringLiteral("定时免打扰需要结束时间"));
        body["quiet_start"] = PushPreference::formatMinute(*update.startMinute).toStdString();
        body["quiet_end"] = PushPreference::formatMinute(*update.endMinute).toStdString();
    }
    body["group_message_notifications_enabled"] = update.groupMessageNotificationsEnabled;
    // The zone is fixed, so the time zone of the user's machine has no effect on what is sent.
    body["timezone"] = "Asia/Shanghai";
    // The test on this and the following switches is for presence, not value: a switch set to
    // false is sent as false, and one that is not set is left out of the body. The group message
    // switch above has no such unset state and is sent each time.
    if (update.announcementActivityPushEnabled)
        body["announcement_activity_push_enabled"] = *update.announcementActivityPushEnabled;
    if (update.accountSecurityPushEnabled)
        body["account_security_push_enabled"] = *update.accountSecurityPushEnabled;
    if (update.friendRequestNotificationsEnabled)
        body["friend_request_notifications_enabled"] = *update.friendRequestNotificationsEnabled;
    if (update.groupAffairsNotificationsEnabled)
        body["group_affairs_notifications_enabled"] = *update.groupAffairsNotificationsEnabled;
    return body;
}

/*
 * Reads the list of per-kind notification preferences and changes one of them at a time over HTTP.
 * Both directions are held to supportedKeys: an unsupported key is dropped from a fetched list and
 * refused before an update is sent. An update carries the version the caller expects, and its
 * reply is decoded as a single record, while a fetch goes through the list decoder.
 */
#include "api/notification/network_notification_preference_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kPerKindPreferencesPath("/me/notification-preferences");

NotificationPreference decodePerKindPreferenceData(const Json &data)
{
    return NotificationPreference::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkNotificationPreferenceRepository::NetworkNotificationPreferenceRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<QList<NotificationPreference>> NetworkNotificationPreferenceRepository::fetchPreferences(
    CancelTokenPtr cancelToken)
{
    NetworkRequestArgs args;
    args.cancelToken = std::move(cancelToken);
    auto request
        = m_client->get<QList<NotificationPreference>>(kPerKindPreferencesPath, decodePreferences, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<NotificationPreference> NetworkNotificationPreferenceRepository::updatePreference(
    QString key, bool enabled, qint64 expectedVersion, CancelTokenPtr cancelToken)
{
    // Checked before the request is built, so nothing is sent for an unsupported key; the error
    // reaches the caller through the awaited task.
    if (!NotificationPreference::supportedKeys().contains(key))
        throw ClientError::invalidArgument(QStringLiteral("key"), QStringLiteral("不支持的通知偏好"));
    Json body = Json::object();
    body["enabled"] = enabled;
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // HTTP entity tags are quoted, so version 7 goes out as "7" with the quotes included.
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(expectedVersion));
    args.cancelToken = std::move(cancelToken);
    auto request = m_client->put<NotificationPreference>(
        kPerKindPreferencesPath + QLatin1Char('/') + key, decodePerKindPreferenceData, std::move(args));
    co_return co_await std::move(request);
}

QList<NotificationPreference> NetworkNotificationPreferenceRepository::decodePreferences(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const Json *list = JsonRead::find(object, "preferences");
    // A missing or wrongly typed list fails the whole reply, whereas a bad entry inside it is just
    // skipped below. An empty list is valid and gives an empty result.
    if (!list || !list->is_array())
        throw JsonFormatError("通知偏好列表格式无效");
    QList<NotificationPreference> preferences;
    for (const Json &entry : *list) {
        if (!entry.is_object())
            continue;
        NotificationPreference preference = NotificationPreference::fromJson(entry);
        if (!NotificationPreference::supportedKeys().contains(preference.key))
            continue;
        // A later record of the same key replaces the earlier one where that one stood.
        auto same = std::find_if(preferences.begin(), preferences.end(),
            [&preference](const NotificationPreference &kept) { return kept.key == preference.key; });
        // For records with keys A, B, A the result is the second A followed by B, so each key
        // appears once.
        if (same != preferences.end())
            *same = std::move(preference);
        else
            preferences.append(std::move(preference));
    }
    return preferences;
}

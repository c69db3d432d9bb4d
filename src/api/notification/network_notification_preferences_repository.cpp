/*
 * Reads and updates the single interaction_like preference. Reading fetches the whole preference
 * list and picks the one record out of it, while updating addresses that record by its own path
 * and gets it back alone. The two replies differ in shape, so each has its own decoder, and both
 * end in InteractionLike::NotificationPreference::fromJson.
 */
#include "api/notification/network_notification_preferences_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

// Serves both as the key looked for in the list and as the last path segment of the update, which
// keeps the two on the same record.
constexpr QLatin1StringView kInteractionLikeKey("interaction_like");

InteractionLike::NotificationPreference decodeInteractionLikeData(const Json &data)
{
    return InteractionLike::NotificationPreference::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkNotificationPreferencesRepository::NetworkNotificationPreferencesRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<InteractionLike::NotificationPreference> NetworkNotificationPreferencesRepository::fetchInteractionLike()
{
    auto request = m_client->get<InteractionLike::NotificationPreference>(
        QStringLiteral("/me/notification-preferences"), decodeInteractionLike);
    co_return co_await std::move(request);
}

QCoro::Task<InteractionLike::NotificationPreference> NetworkNotificationPreferencesRepository::updateInteractionLike(
    bool enabled, qint64 expectedVersion)
{
    Json body = Json::object();
    body["enabled"] = enabled;
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options.headers.set(QStringLiteral("If-Match"), QString::number(expectedVersion));
    auto request = m_client->put<InteractionLike::NotificationPreference>(
        QStringLiteral("/me/notification-preferences/") + kInteractionLikeKey, decodeInteractionLikeData,
        std::move(args));
    co_return co_await std::move(request);
}

InteractionLike::NotificationPreference NetworkNotificationPreferencesRepository::decodeInteractionLike(
    const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const Json *list = JsonRead::find(object, "preferences");
    if (!list || !list->is_array())
        throw JsonFormatError("preferences must be a list");
    for (const Json &entry : *list) {
        if (!entry.is_object())
            continue;
        InteractionLike::NotificationPreference preference = InteractionLike::NotificationPreference::fromJson(entry);
        // The scan stops at the first match, so a later duplicate is ignored.
        if (preference.key == kInteractionLikeKey)
            return preference;
    }
    // An absent record is an error and not a default, so the caller cannot mistake it for a
    // preference that is switched off. An empty list ends here too.
    throw JsonFormatError("interaction_like preference is missing");
}

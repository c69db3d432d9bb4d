/*
 * Reads and writes the creator settings at one path and submits interest changes to another. Both
 * writes are conditional: they send a version in If-Match, taken from the settings for a save and
 * from a separate argument for the interests. Only the interest change carries an idempotency key.
 * Each call decodes the reply's object, so the caller gets what the server answered and not an
 * echo of its own input.
 */
#include "api/mine/network_creator_settings_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/mine/creator_settings.h"
#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kCreatorSettingsPath("/me/creator-settings");

CreatorSettings decodeSettings(const Json &data)
{
    return CreatorSettings::fromJson(ApiDecoders::object(data));
}

QString quotedVersion(qint64 version)
{
    // Version 4 becomes "4" with the quotes, as HTTP writes entity tags in If-Match.
    return QStringLiteral("\"%1\"").arg(version);
}

} // namespace

NetworkCreatorSettingsRepository::NetworkCreatorSettingsRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CreatorSettings> NetworkCreatorSettingsRepository::fetchSettings()
{
    // A copy in the coroutine frame keeps the client alive even if this object is destroyed during
    // the wait.
    const auto client = m_client;
    auto reading = client->get<CreatorSettings>(kCreatorSettingsPath, decodeSettings);
    co_return co_await std::move(reading);
}

QCoro::Task<CreatorSettings> NetworkCreatorSettingsRepository::updateSettings(CreatorSettings settings)
{
    const auto client = m_client;
    Json body = Json::object();
    // The save is a PUT with all six fields and not just the changed ones, so the settings passed
    // in should start from a full read; a field left at its default is sent as that default.
    body["watermark_enabled"] = settings.watermarkEnabled;
    body["watermark_position"] = JsonRead::toStd(settings.watermarkPosition);
    body["watermark_content"] = JsonRead::toStd(settings.watermarkContent);
    body["direct_message_policy"] = JsonRead::toStd(settings.directMessagePolicy);
    body["auto_reply_enabled"] = settings.autoReplyEnabled;
    // The key goes out even when there is no reply text, in keeping with the full PUT.
    body["auto_reply_content"] = JsonRead::textOrNull(settings.autoReplyContent);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options.headers.set(QStringLiteral("If-Match"), quotedVersion(settings.version));
    auto saving = client->put<CreatorSettings>(kCreatorSettingsPath, decodeSettings, std::move(args));
    co_return co_await std::move(saving);
}

// The two id lists have the same type and sit at opposite ends: the base first, the new choice
// last. Swapping them compiles and reverses the request.
QCoro::Task<CreatorInterestChange> NetworkCreatorSettingsRepository::submitInterestChange(
    QStringList baseInterestIds, qint64 expectedInterestVersion, QString idempotencyKey, QStringList interestIds)
{
    const auto client = m_client;
    Json body = Json::object();
    body["interest_ids"] = JsonRead::stringArray(interestIds);
    body["base_interest_ids"] = JsonRead::stringArray(baseInterestIds);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // This is the version of the interests, passed on its own, and not the version field that
    // updateSettings reads from CreatorSettings.
    args.options.headers.set(QStringLiteral("If-Match"), quotedVersion(expectedInterestVersion));
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    auto sending = client->post<CreatorInterestChange>(QStringLiteral("/me/creator-interest-change-requests"),
        [](const Json &data) { return CreatorInterestChange::fromJson(ApiDecoders::object(data)); }, std::move(args));
    co_return co_await std::move(sending);
}

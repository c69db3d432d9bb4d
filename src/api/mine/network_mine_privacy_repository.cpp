/*
 * Reads the privacy settings and changes the post visibility, both at one path. The update is a
 * PUT that names just post_visibility, and its reply is decoded as MinePrivacySettings like the
 * read's, so the caller can take over the result without a second fetch.
 */
#include "api/mine/network_mine_privacy_repository.h"

#include "api/client/network_client.h"
#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kPrivacySettingsPath("/me/privacy-settings");

} // namespace

NetworkMinePrivacyRepository::NetworkMinePrivacyRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<MinePrivacySettings> NetworkMinePrivacyRepository::fetchSettings()
{
    // Keeps the client alive in the coroutine frame while the request is pending.
    const auto client = m_client;
    auto request = client->get<MinePrivacySettings>(kPrivacySettingsPath, &MinePrivacySettings::fromJson);
    MinePrivacySettings settings = co_await std::move(request);
    co_return settings;
}

QCoro::Task<MinePrivacySettings> NetworkMinePrivacyRepository::updatePostVisibility(QString value)
{
    const auto client = m_client;
    Json body = Json::object();
    body["post_visibility"] = JsonRead::toStd(value);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    auto request = client->put<MinePrivacySettings>(kPrivacySettingsPath, &MinePrivacySettings::fromJson, std::move(args));
    MinePrivacySettings settings = co_await std::move(request);
    co_return settings;
}

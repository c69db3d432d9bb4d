/*
 * Sends the finished onboarding in one PUT and decodes the answer into a profile with the same
 * decoder the mine repository offers. Building the body is a separate static step, so it needs
 * neither a client nor a request.
 */
#include "api/onboarding/onboarding_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/mine/network_mine_repository.h"
#include "utils/json_read.h"

OnboardingRepository::OnboardingRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

Json OnboardingRepository::completionBody(
    const QString &nickname, const QStringList &interestIds, const QString &avatarAssetId, const QString &avatarUrl)
{
    Json body = Json::object();
    body["nickname"] = JsonRead::toStd(nickname);
    // Created as an array up front, so that choosing no interests sends [] and not null.
    Json interests = Json::array();
    for (const QString &id : interestIds)
        interests.push_back(JsonRead::toStd(id));
    body["interest_ids"] = std::move(interests);
    if (!avatarAssetId.isEmpty())
        body["avatar_asset_id"] = JsonRead::toStd(avatarAssetId);
    if (!avatarUrl.isEmpty())
        body["avatar_url"] = JsonRead::toStd(avatarUrl);
    return body;
}

QCoro::Task<MineProfile> OnboardingRepository::complete(
    QString nickname, QStringList interestIds, QString avatarAssetId, QString avatarUrl) const
{
    // The copy lives in the coroutine frame and keeps the client alive across the co_await, even
    // if this repository is destroyed meanwhile.
    const auto client = m_client;
    NetworkRequestArgs args;
    args.data = RequestBody(completionBody(nickname, interestIds, avatarAssetId, avatarUrl));
    NetworkClient::Decoder<MineProfile> decoder
        = [](const Json &data) { return NetworkMineRepository::decodeV2Profile(ApiDecoders::object(data)); };
    auto request = client->put<MineProfile>(QStringLiteral("/me/onboarding"), std::move(decoder), std::move(args));
    MineProfile profile = co_await std::move(request);
    co_return profile;
}

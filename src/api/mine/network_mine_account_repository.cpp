#include "api/mine/network_mine_account_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/mine/network_mine_repository.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QUrl>

NetworkMineAccountRepository::NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

namespace {

void putOptionalProfileText(Json &body, const char *key, const std::optional<QString> &value)
{
    if (value)
        body[key] = JsonRead::toStd(*value);
}

Json profileUpdateBody(const MineProfileUpdate &update)
{
    Json body = Json::object();
    body["nickname"] = JsonRead::toStd(Text::trim(update.nickname));
    putOptionalProfileText(body, "avatar_asset_id", update.avatarAssetId);
    if (update.avatarUrl)
        body["avatar_url"] = JsonRead::toStd(Text::trim(*update.avatarUrl));
    body["bio"] = JsonRead::toStd(Text::trim(update.bio));
    body["gender"] = update.gender ? Json(JsonRead::toStd(*update.gender)) : Json(nullptr);
    putOptionalProfileText(body, "birthday", update.birthday);
    putOptionalProfileText(body, "occupation_code", update.occupationCode);
    putOptionalProfileText(body, "region_province_code", update.regionProvinceCode);
    putOptionalProfileText(body, "region_city_code", update.regionCityCode);
    putOptionalProfileText(body, "region_district_code", update.regionDistrictCode);
    return body;
}

} // namespace

QCoro::Task<MineProfile> NetworkMineAccountRepository::updateProfileVersioned(MineProfileUpdate update)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(update.expectedProfileVersion));
    NetworkClient::Decoder<MineProfile> decoder
        = [](const Json &data) { return NetworkMineRepository::decodeV2Profile(ApiDecoders::object(data)); };
    auto request = client->patch<MineProfile>(
        QStringLiteral("/me/profile"), RequestBody(profileUpdateBody(update)), std::move(decoder), std::move(args));
    MineProfile profile = co_await std::move(request);
    co_return profile;
}

QCoro::Task<void> NetworkMineAccountRepository::blockUser(
    QString userId, QString idempotencyKey, CancelTokenPtr cancelToken)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.data = RequestBody(Json::object());
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    args.cancelToken = std::move(cancelToken);
    // The id travels as one path segment, whatever it holds.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(userId));
    auto blocking = client->put<bool>(
        QStringLiteral("/users/%1/block").arg(segment), [](const Json &) { return true; }, std::move(args));
    co_await std::move(blocking);
}

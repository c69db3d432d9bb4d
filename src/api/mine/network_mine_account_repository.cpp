/*
 * Covers the signed-in user's account calls and a creator's homepage calls, each as one request
 * through the shared client. Helpers in the unnamed namespace build bodies, the block path and the
 * homepage version header; decoders turn replies into typed results, or into an ignored true where
 * the call returns nothing. Profile and homepage updates send the version the caller expects in
 * If-Match, and the block calls send an idempotency key. An image is uploaded on its own, and the
 * asset id it yields can then be named in a profile or homepage settings update.
 */
#include "api/mine/network_mine_account_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/mine/china_region_catalog.h"
#include "api/mine/creator_homepage.h"
#include "api/mine/creator_homepage_settings.h"
#include "api/mine/mine_blocked_users_page.h"
#include "api/mine/mine_occupation_option.h"
#include "api/mine/network_mine_repository.h"
#include "platform/http/form_data.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/media_type.h"
#include "utils/text.h"

#include <QUrl>

NetworkMineAccountRepository::NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

namespace {

// Leaves the key out when there is no value, in contrast to gender below, which is sent as null.
// An empty string counts as a value and is sent as it is, untrimmed.
void putOptionalProfileText(Json &body, const char *key, const std::optional<QString> &value)
{
    if (value)
        body[key] = JsonRead::toStd(*value);
}

Json profileUpdateBody(const MineProfileUpdate &update)
{
    Json body = Json::object();
    // Nickname and bio are in each body whatever they hold; one of only spaces goes out as an
    // empty string.
    body["nickname"] = JsonRead::toStd(Text::trim(update.nickname));
    putOptionalProfileText(body, "avatar_asset_id", update.avatarAssetId);
    // The URL is trimmed, so it does not go through the helper above, which sends text unchanged.
    if (update.avatarUrl)
        body["avatar_url"] = JsonRead::toStd(Text::trim(*update.avatarUrl));
    body["bio"] = JsonRead::toStd(Text::trim(update.bio));
    // No gender gives an explicit null and not a missing key. Both branches are made a Json so
    // that the conditional has one type.
    body["gender"] = update.gender ? Json(JsonRead::toStd(*update.gender)) : Json(nullptr);
    putOptionalProfileText(body, "birthday", update.birthday);
    putOptionalProfileText(body, "occupation_code", update.occupationCode);
    putOptionalProfileText(body, "region_province_code", update.regionProvinceCode);
    putOptionalProfileText(body, "region_city_code", update.regionCityCode);
    putOptionalProfileText(body, "region_district_code", update.regionDistrictCode);
    return body;
}

// "/users/{id}/block" with the id as one path segment, whatever it holds.
QString blockPathOf(const QString &userId)
{
    // An id of "a/b" gives /users/a%2Fb/block, so the slash adds no path segment. The encoded text
    // is plain ASCII, hence Latin-1 loses nothing. Don't chain a second arg(): it would take the
    // %2 in %2F for a placeholder.
    return QStringLiteral("/users/%1/block").arg(QString::fromLatin1(QUrl::toPercentEncoding(userId)));
}

QString homepageIfMatch(qint64 version)
{
    // Version 3 becomes "3", quotes included, as If-Match expects.
    return QStringLiteral("\"%1\"").arg(version);
}

Json featuredPostIdArray(const QList<qint64> &ids)
{
    // Starting from an array makes an empty list go out as [] and not null. Order and duplicates
    // are kept.
    Json array = Json::array();
    for (const qint64 id : ids)
        array.push_back(id);
    return array;
}

CreatorHomepage decodeCreatorHomepage(const Json &data)
{
    return CreatorHomepage::fromJson(ApiDecoders::object(data));
}

CreatorHomepageSettings decodeCreatorHomepageSettings(const Json &data)
{
    return CreatorHomepageSettings::fromJson(ApiDecoders::object(data));
}

// The read and the update of a resource share its path and differ in the HTTP method, GET against
// PATCH.
constexpr QLatin1StringView kCreatorHomepagePath("/me/creator-homepage");
constexpr QLatin1StringView kCreatorHomepageSettingsPath("/me/creator-homepage-settings");

} // namespace

QCoro::Task<MineProfile> NetworkMineAccountRepository::updateProfileVersioned(MineProfileUpdate update)
{
    // The local copy sits in the coroutine frame, so the client survives the repository's
    // destruction during the wait. The calls below rely on the same step.
    const auto client = m_client;
    NetworkRequestArgs args;
    // The expected version travels in the header alone; profileUpdateBody does not put it in the
    // body.
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(update.expectedProfileVersion));
    // The reply is read by the decoder that also serves the profile fetch in
    // NetworkMineRepository, so a fetched and an updated profile are filled by the same rules.
    NetworkClient::Decoder<MineProfile> decoder
        = [](const Json &data) { return NetworkMineRepository::decodeV2Profile(ApiDecoders::object(data)); };
    // patch takes the body as an argument of its own, while the put and post calls here pass it in
    // args.data.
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
    // There are no fields to send, yet the PUT carries an empty JSON object as its body.
    args.data = RequestBody(Json::object());
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // Moved on to the client, which is what gives the caller's token a hold on this request; the
    // token must not be used here afterwards.
    args.cancelToken = std::move(cancelToken);
    // The decoder ignores the reply and the bool is dropped, so the caller learns just that the
    // call has finished.
    auto blocking = client->put<bool>(blockPathOf(userId), [](const Json &) { return true; }, std::move(args));
    co_await std::move(blocking);
}

QCoro::Task<void> NetworkMineAccountRepository::changePassword(QString newPassword, QString oldPassword)
{
    const auto client = m_client;
    Json body = Json::object();
    body["verification_method"] = "password";
    // Both passwords are sent as typed, without trimming, since spaces can be part of them.
    body["old_password"] = JsonRead::toStd(oldPassword);
    body["new_password"] = JsonRead::toStd(newPassword);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    auto request = client->put<bool>(QStringLiteral("/me/password"), [](const Json &) { return true; }, std::move(args));
    co_await std::move(request);
}

QCoro::Task<void> NetworkMineAccountRepository::cancelAccount(QString password, QString reasonCode, QString reasonNote)
{
    const auto client = m_client;
    Json body = Json::object();
    body["verification_method"] = "password";
    body["password"] = JsonRead::toStd(password);
    body["reason_code"] = JsonRead::toStd(reasonCode);
    // An empty note is left out. One of only spaces is not empty and is sent unchanged.
    if (!reasonNote.isEmpty())
        body["reason_note"] = JsonRead::toStd(reasonNote);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    auto request = client->post<bool>(
        QStringLiteral("/me/account-cancellations"), [](const Json &) { return true; }, std::move(args));
    co_await std::move(request);
}

QCoro::Task<MineBlockedUsersPage> NetworkMineAccountRepository::fetchBlockedUsers(
    std::optional<QString> cursor, CancelTokenPtr cancelToken)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    // A missing and an empty cursor are treated alike: the request then has the limit as its
    // single query parameter.
    if (cursor && !cursor->isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    // The page size is fixed here, so a caller gets further users through the cursor and not
    // through a larger limit.
    args.queryParameters["limit"] = 50;
    args.cancelToken = std::move(cancelToken);
    auto request = client->get<MineBlockedUsersPage>(
        QStringLiteral("/me/blocked_users"), &MineBlockedUsersPage::fromJson, std::move(args));
    MineBlockedUsersPage page = co_await std::move(request);
    co_return page;
}

QCoro::Task<void> NetworkMineAccountRepository::unblockUser(QString userId, QString idempotencyKey)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // Same path as blockUser, with DELETE in place of PUT, so both must go on encoding the id in
    // the same way.
    auto request = client->deleteRequest<bool>(blockPathOf(userId), [](const Json &) { return true; }, std::move(args));
    co_await std::move(request);
}

QCoro::Task<QList<MineOccupationOption>> NetworkMineAccountRepository::fetchOccupationOptions()
{
    const auto client = m_client;
    // listFromJson gets the reply as it is, with no ApiDecoders::object in front, unlike the
    // regions call below.
    auto request = client->get<QList<MineOccupationOption>>(
        QStringLiteral("/profile-options/occupations"), &MineOccupationOption::listFromJson);
    QList<MineOccupationOption> options = co_await std::move(request);
    co_return options;
}

QCoro::Task<ChinaRegionCatalog> NetworkMineAccountRepository::fetchChinaRegions()
{
    const auto client = m_client;
    auto request = client->get<ChinaRegionCatalog>(QStringLiteral("/profile-options/china-regions"),
        [](const Json &data) { return ChinaRegionCatalog::fromJson(ApiDecoders::object(data)); });
    ChinaRegionCatalog catalog = co_await std::move(request);
    co_return catalog;
}

QString NetworkMineAccountRepository::decodeImageAsset(const Json &data)
{
    const Json &answer = ApiDecoders::object(data);
    // A missing id is turned into empty text so that one check covers both missing and blank; " a1
    // " gives "a1".
    const QString id = Text::trim(JsonRead::optionalText(answer, "asset_id").value_or(QString()));
    if (id.isEmpty())
        throw JsonFormatError("图片上传响应缺少资产标识");
    return id;
}

QCoro::Task<QString> NetworkMineAccountRepository::prepareImageAsset(
    QByteArray bytes, QString fileName, QString mediaType, QString purpose)
{
    const auto client = m_client;
    // Normalised before the check, so " Image/PNG " is both tested and sent as image/png.
    const QString type = Text::trim(mediaType).toLower();
    // Thrown before the form is built, so no request goes out. Inside a coroutine the error is
    // kept in the task and reaches the caller on awaiting it.
    if (!MediaType::isValid(type))
        throw ClientError::mediaFormat(QStringLiteral("图片类型无效"));
    FormData form;
    form.addField(QStringLiteral("purpose"), Text::trim(purpose));
    form.addFile(QStringLiteral("file"), bytes, fileName, type);
    // With this decoder the awaited text is a non-empty asset id; a reply without one fails the
    // upload call as a whole.
    auto request = client->upload<QString>(QStringLiteral("/media/images"), std::move(form), &decodeImageAsset);
    QString assetId = co_await std::move(request);
    co_return assetId;
}

QCoro::Task<MineCreatorApplication> NetworkMineAccountRepository::fetchLatestCreatorApplication()
{
    const auto client = m_client;
    auto request = client->get<MineCreatorApplication>(
        QStringLiteral("/me/creator-applications/latest"), [](const Json &data) {
            // A null reply does not go on to the object decoder; the caller gets a default-built
            // application in its place. The explicit types match because both returns must agree
            // for the lambda's deduced type.
            if (data.is_null())
                return MineCreatorApplication {};
            return MineCreatorApplication::fromJson(ApiDecoders::object(data));
        });
    MineCreatorApplication application = co_await std::move(request);
    co_return application;
}

QCoro::Task<CreatorHomepage> NetworkMineAccountRepository::fetchCreatorHomepage()
{
    const auto client = m_client;
    auto request = client->get<CreatorHomepage>(kCreatorHomepagePath, decodeCreatorHomepage);
    CreatorHomepage homepage = co_await std::move(request);
    co_return homepage;
}

QCoro::Task<CreatorHomepage> NetworkMineAccountRepository::updateCreatorHomepage(
    qint64 expectedVersion, QList<qint64> featuredPostIds, QString intro)
{
    const auto client = m_client;
    Json body = Json::object();
    // Both fields are sent on each update, so an empty intro or list goes out as such and is not
    // left out.
    body["intro"] = JsonRead::toStd(Text::trim(intro));
    body["featured_post_ids"] = featuredPostIdArray(featuredPostIds);
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("If-Match"), homepageIfMatch(expectedVersion));
    auto request = client->patch<CreatorHomepage>(kCreatorHomepagePath, RequestBody(std::move(body)), decodeCreatorHomepage,
        std::move(args));
    CreatorHomepage homepage = co_await std::move(request);
    co_return homepage;
}

QCoro::Task<CreatorHomepageSettings> NetworkMineAccountRepository::fetchCreatorHomepageSettings()
{
    const auto client = m_client;
    auto request = client->get<CreatorHomepageSettings>(kCreatorHomepageSettingsPath, decodeCreatorHomepageSettings);
    CreatorHomepageSettings settings = co_await std::move(request);
    co_return settings;
}

QCoro::Task<CreatorHomepageSettings> NetworkMineAccountRepository::updateCreatorHomepageSettings(
    std::optional<QString> coverAssetId, QString coverCropRatio, std::optional<qint64> entryCommunityId,
    qint64 expectedVersion, QList<qint64> featuredPostIds, CreatorSocialLinks socialLinks)
{
    const auto client = m_client;
    Json body = Json::object();
    // The cover and the entry community are left out when absent, with no null sent for them,
    // while the crop ratio, featured posts and social links are in each request.
    if (coverAssetId)
        body["cover_asset_id"] = JsonRead::toStd(*coverAssetId);
    body["cover_crop_ratio"] = JsonRead::toStd(coverCropRatio);
    body["featured_post_ids"] = featuredPostIdArray(featuredPostIds);
    body["social_links"] = socialLinks.toJson();
    if (entryCommunityId)
        body["entry_community_id"] = *entryCommunityId;
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("If-Match"), homepageIfMatch(expectedVersion));
    auto request = client->patch<CreatorHomepageSettings>(kCreatorHomepageSettingsPath, RequestBody(std::move(body)),
        decodeCreatorHomepageSettings, std::move(args));
    CreatorHomepageSettings settings = co_await std::move(request);
    co_return settings;
}

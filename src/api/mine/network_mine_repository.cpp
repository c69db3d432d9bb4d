/*
 * Fetches the user's own profile, ends the current session, files creator applications and
 * converts a profile to a QNUser. The profile read passes the /me reply through decodeV2Profile,
 * which gathers the nested profile, creator, capabilities and statistics objects into one
 * MineProfile. That decoder is static, uses no shared state and also serves the profile update in
 * NetworkMineAccountRepository. Text missing from the reply becomes an empty string, a default or
 * an absent value, depending on the field.
 */
#include "api/mine/network_mine_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

MineStats decodeStats(const Json &stats)
{
    // Some counts change name on the way: following_count fills followingCreators and
    // joined_chat_group_count fills joinedGroups. A wrong key is just a string and still compiles,
    // so check both sides when adding a count.
    MineStats result;
    result.followingCreators = JsonRead::lenientIntRefusingFloats(stats, "following_count");
    result.followersCount = JsonRead::lenientIntRefusingFloats(stats, "followers_count");
    result.likesReceivedCount = JsonRead::lenientIntRefusingFloats(stats, "likes_received_count");
    result.postsCount = JsonRead::lenientIntRefusingFloats(stats, "post_count");
    result.commentsCount = JsonRead::lenientIntRefusingFloats(stats, "comment_count");
    result.joinedCommunities = JsonRead::lenientIntRefusingFloats(stats, "joined_community_count");
    result.joinedGroups = JsonRead::lenientIntRefusingFloats(stats, "joined_chat_group_count");
    result.favoritesCount = JsonRead::lenientIntRefusingFloats(stats, "favorites_count");
    return result;
}

MineCapabilities decodeCapabilities(const Json &capabilities)
{
    // The flags and the restricted list are read separately; a capability named in the list does
    // not clear its flag here.
    MineCapabilities result;
    result.canEnterBusiness = JsonRead::trueOrTrueText(capabilities, "can_enter_business");
    result.canApplyCreator = JsonRead::trueOrTrueText(capabilities, "can_apply_creator");
    result.canCreateChatGroup = JsonRead::trueOrTrueText(capabilities, "can_create_chat_group");
    result.restrictedCapabilities = JsonRead::textFormList(capabilities, "restricted_capabilities");
    return result;
}

} // namespace

NetworkMineRepository::NetworkMineRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<MineProfile> NetworkMineRepository::fetchDisplayProfile()
{
    // The copy in the coroutine frame lets the request finish even if this repository is destroyed
    // while it waits.
    const auto client = m_client;
    NetworkRequestArgs args;
    // Of the requests here, this read alone names an offline section.
    args.offlineSection = QStringLiteral("mine");
    NetworkClient::Decoder<MineProfile> decoder
        = [](const Json &data) { return NetworkMineRepository::decodeV2Profile(ApiDecoders::object(data)); };
    auto request = client->get<MineProfile>(QStringLiteral("/me"), std::move(decoder), std::move(args));
    MineProfile profile = co_await std::move(request);
    co_return profile;
}

QCoro::Task<void> NetworkMineRepository::logout()
{
    const auto client = m_client;
    // The path itself names the current session, so no id is passed. The reply's content is
    // ignored, and the cast below marks the bool as dropped on purpose.
    auto request
        = client->deleteRequest<bool>(QStringLiteral("/me/sessions/current"), [](const Json &) { return true; });
    (void)co_await std::move(request);
}

QCoro::Task<MineCreatorApplication> NetworkMineRepository::createCreatorApplication(
    QString idempotencyKey, QStringList interestIds, QString intro, QStringList portfolioAssetIds)
{
    const auto client = m_client;
    Json body = Json::object();
    // Interest and portfolio ids are passed on as given, in order. Just the intro is trimmed, so
    // one of only spaces goes out as an empty string.
    body["interest_ids"] = JsonRead::stringArray(interestIds);
    body["intro"] = JsonRead::toStd(Text::trim(intro));
    body["portfolio_asset_ids"] = JsonRead::stringArray(portfolioAssetIds);
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    // The caller owns the key: to repeat the same application, pass the same key again and not a
    // fresh one.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    auto request = client->post<MineCreatorApplication>(QStringLiteral("/me/creator-applications"),
        [](const Json &data) { return MineCreatorApplication::fromJson(ApiDecoders::object(data)); }, std::move(args));
    MineCreatorApplication application = co_await std::move(request);
    co_return application;
}

MineProfile NetworkMineRepository::decodeV2Profile(const Json &envelope)
{
    // The profile and creator objects each have a version key, and the envelope and creator each
    // have a status. Reading from the wrong object still compiles, so mind the first argument of
    // each call below.
    const Json profile = JsonRead::lenientObject(envelope, "profile");
    const Json creator = JsonRead::lenientObject(envelope, "creator");

    MineProfile result;
    result.id = JsonRead::lenientIntRefusingFloats(envelope, "id");
    // cobo_handle wins when both are present: with handle "a" and id "b" the result is "a", with
    // id "b" alone it is "b", and with neither it is empty.
    result.coboId = JsonRead::optionalText(envelope, "cobo_handle")
                        .value_or(JsonRead::optionalText(envelope, "cobo_id").value_or(QString()));
    result.personalQrCode = JsonRead::optionalText(envelope, "personal_qr_code").value_or(QString());
    result.phone = JsonRead::optionalText(envelope, "phone_masked");
    // A profile with no nickname still gets a name that can be shown.
    result.nickname = JsonRead::optionalText(profile, "nickname").value_or(QStringLiteral("CoBo 用户"));
    result.avatarAssetId = JsonRead::optionalText(profile, "avatar_asset_id");
    result.avatarUrl = JsonRead::optionalText(profile, "avatar_url");
    result.bio = JsonRead::optionalText(profile, "bio");
    result.gender = JsonRead::optionalText(profile, "gender");
    result.birthday = JsonRead::optionalText(profile, "birthday");
    result.occupationCode = JsonRead::optionalText(profile, "occupation_code");
    result.occupationName = JsonRead::optionalText(profile, "occupation_name");
    const Json region = JsonRead::lenientObject(profile, "region");
    // An empty region is skipped so that result.region keeps its initial value and is not built
    // from an object without fields.
    if (!region.empty())
        result.region = MineRegion::fromJson(region);
    result.profileVersion = JsonRead::lenientIntRefusingFloats(profile, "version");
    result.authProviders = JsonRead::textFormList(envelope, "auth_providers");
    result.capabilities = decodeCapabilities(JsonRead::lenientObject(envelope, "capabilities"));
    // The role rests on whether the creator object has content, not on its status: {"status":
    // "pending"} gives the role creator here and verified false below.
    result.role = creator.empty() ? QStringLiteral("user") : QStringLiteral("creator");
    result.status = JsonRead::optionalText(envelope, "status").value_or(QStringLiteral("normal"));
    result.creatorStatus = JsonRead::optionalText(creator, "status");
    // An absent status compares unequal to the text, so a user with no creator object is not
    // verified.
    result.verified = result.creatorStatus == QStringLiteral("active");
    result.creatorId = JsonRead::optionalText(creator, "id");
    result.creatorLevel = JsonRead::optionalText(creator, "level");
    result.creatorDisplayName = JsonRead::optionalText(creator, "display_name");
    result.creatorIntro = JsonRead::optionalText(creator, "intro");
    // Kept apart from profileVersion above, which comes from the profile object; the two are not
    // interchangeable.
    result.creatorVersion = JsonRead::lenientIntRefusingFloats(creator, "version");
    result.creatorPostCount = JsonRead::lenientIntRefusingFloats(creator, "post_count");
    result.creatorFollowerCount = JsonRead::lenientIntRefusingFloats(creator, "follower_count");
    result.creatorLikeCount = JsonRead::lenientIntRefusingFloats(creator, "like_count");
    // One interest is appended for each element of the list, in order. A missing id or name is
    // left as empty text and the element is not dropped.
    for (const Json &element : JsonRead::lenientObjectList(envelope, "interests")) {
        MineInterest interest;
        interest.id = JsonRead::optionalText(element, "id").value_or(QString());
        interest.name = JsonRead::optionalText(element, "name").value_or(QString());
        result.interests.append(interest);
    }
    // Unlike region, this goes through fromJson even when the object is empty.
    result.creatorApplication
        = MineCreatorApplication::fromJson(JsonRead::lenientObject(envelope, "creator_application"));
    result.stat = decodeStats(JsonRead::lenientObject(envelope, "statistics"));
    return result;
}

QNUser qnUserFromMineProfile(const MineProfile &profile)
{
    // Bio, region, role, interests and statistics are not carried over, so code that needs them
    // has to keep the MineProfile.
    QNUser user;
    // QNUser holds the id as decimal text: 42 becomes "42".
    user.id = QString::number(profile.id);
    user.phoneMasked = profile.phone;
    user.status = profile.status;
    user.nickname = profile.nickname;
    user.avatarAssetId = profile.avatarAssetId;
    user.avatarUrl = profile.avatarUrl;
    user.profileVersion = profile.profileVersion;
    // Follows verified and not role, so a creator whose status is something other than active
    // gives false here, while creatorStatus below still tells what it was.
    user.creator = profile.verified;
    user.creatorId = profile.creatorId;
    user.creatorStatus = profile.creatorStatus;
    user.authProviders = profile.authProviders;
    // Capabilities are copied one field at a time. A field added to MineCapabilities has to be
    // added here too, or QNUser keeps its default for it.
    user.capabilities.canEnterBusiness = profile.capabilities.canEnterBusiness;
    user.capabilities.canApplyCreator = profile.capabilities.canApplyCreator;
    user.capabilities.canCreateChatGroup = profile.capabilities.canCreateChatGroup;
    user.capabilities.restrictedCapabilities = profile.capabilities.restrictedCapabilities;
    return user;
}

#include "api/mine/network_mine_repository.h"

#include "api/mine/mine_json.h"

namespace {

const QString kActive = QStringLiteral("active");

MineStats decodeStats(const Json &stats)
{
    MineStats result;
    result.followingCreators = MineJson::integer(stats, "following_count");
    result.followersCount = MineJson::integer(stats, "followers_count");
    result.likesReceivedCount = MineJson::integer(stats, "likes_received_count");
    result.postsCount = MineJson::integer(stats, "post_count");
    result.commentsCount = MineJson::integer(stats, "comment_count");
    result.joinedCommunities = MineJson::integer(stats, "joined_community_count");
    result.joinedGroups = MineJson::integer(stats, "joined_chat_group_count");
    result.favoritesCount = MineJson::integer(stats, "favorites_count");
    return result;
}

MineCapabilities decodeCapabilities(const Json &capabilities)
{
    MineCapabilities result;
    result.canEnterBusiness = MineJson::flag(capabilities, "can_enter_business");
    result.canApplyCreator = MineJson::flag(capabilities, "can_apply_creator");
    result.canCreateChatGroup = MineJson::flag(capabilities, "can_create_chat_group");
    result.restrictedCapabilities = MineJson::textList(capabilities, "restricted_capabilities");
    return result;
}

} // namespace

MineProfile NetworkMineRepository::decodeV2Profile(const Json &envelope)
{
    const Json profile = MineJson::object(envelope, "profile");
    const Json creator = MineJson::object(envelope, "creator");

    MineProfile result;
    result.id = MineJson::integer(envelope, "id");
    result.coboId = MineJson::text(envelope, "cobo_handle").value_or(MineJson::text(envelope, "cobo_id").value_or(QString()));
    result.personalQrCode = MineJson::text(envelope, "personal_qr_code").value_or(QString());
    result.phone = MineJson::text(envelope, "phone_masked");
    result.nickname = MineJson::text(profile, "nickname").value_or(QStringLiteral("CoBo 用户"));
    result.avatarAssetId = MineJson::text(profile, "avatar_asset_id");
    result.avatarUrl = MineJson::text(profile, "avatar_url");
    result.bio = MineJson::text(profile, "bio");
    result.gender = MineJson::text(profile, "gender");
    result.birthday = MineJson::text(profile, "birthday");
    result.occupationCode = MineJson::text(profile, "occupation_code");
    result.occupationName = MineJson::text(profile, "occupation_name");
    const Json region = MineJson::object(profile, "region");
    if (!region.empty())
        result.region = MineRegion::fromJson(region);
    result.profileVersion = MineJson::integer(profile, "version");
    result.authProviders = MineJson::textList(envelope, "auth_providers");
    result.capabilities = decodeCapabilities(MineJson::object(envelope, "capabilities"));
    result.role = creator.empty() ? QStringLiteral("user") : QStringLiteral("creator");
    result.status = MineJson::text(envelope, "status").value_or(QStringLiteral("normal"));
    result.creatorStatus = MineJson::text(creator, "status");
    result.verified = result.creatorStatus == kActive;
    result.creatorId = MineJson::text(creator, "id");
    result.creatorLevel = MineJson::text(creator, "level");
    result.creatorDisplayName = MineJson::text(creator, "display_name");
    result.creatorIntro = MineJson::text(creator, "intro");
    result.creatorVersion = MineJson::integer(creator, "version");
    result.creatorPostCount = MineJson::integer(creator, "post_count");
    result.creatorFollowerCount = MineJson::integer(creator, "follower_count");
    result.creatorLikeCount = MineJson::integer(creator, "like_count");
    for (const Json &element : MineJson::objectList(envelope, "interests")) {
        MineInterest interest;
        interest.id = MineJson::text(element, "id").value_or(QString());
        interest.name = MineJson::text(element, "name").value_or(QString());
        result.interests.append(interest);
    }
    result.creatorApplication = MineCreatorApplication::fromJson(MineJson::object(envelope, "creator_application"));
    result.stat = decodeStats(MineJson::object(envelope, "statistics"));
    return result;
}

QNUser qnUserFromMineProfile(const MineProfile &profile)
{
    QNUser user;
    user.id = QString::number(profile.id);
    user.phoneMasked = profile.phone;
    user.status = profile.status;
    user.nickname = profile.nickname;
    user.avatarAssetId = profile.avatarAssetId;
    user.avatarUrl = profile.avatarUrl;
    user.profileVersion = profile.profileVersion;
    user.creator = profile.verified;
    user.creatorId = profile.creatorId;
    user.creatorStatus = profile.creatorStatus;
    user.authProviders = profile.authProviders;
    user.capabilities.canEnterBusiness = profile.capabilities.canEnterBusiness;
    user.capabilities.canApplyCreator = profile.capabilities.canApplyCreator;
    user.capabilities.canCreateChatGroup = profile.capabilities.canCreateChatGroup;
    user.capabilities.restrictedCapabilities = profile.capabilities.restrictedCapabilities;
    return user;
}

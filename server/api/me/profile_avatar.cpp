/*
 * Points an account at an uploaded picture after checking that the asset belongs to that account.
 */
#include "api/me/profile_avatar.h"

#include "http/api_error.h"
#include "store/account_store.h"
#include "store/media_asset_store.h"

void ProfileAvatar::apply(const MediaAssetStore &assets, Account &account, const QString &assetId)
{
    // An unchanged id returns before the lookup, so a profile resubmitted with its current avatar
    // does not depend on the asset record.
    if (assetId == json::text(account.extra.value("avatar_asset_id", std::string())))
        return;
    const std::optional<MediaAssetStore::Asset> asset = assets.find(assetId);
    // A missing asset and another user's asset get the same answer.
    if (!asset || asset->ownerId != account.id)
        throw ApiError::notFound(QStringLiteral("头像资产不存在或不属于当前用户"));
    // Path and asset id change together, because the id is what the next call compares against.
    // Only the given Account is changed here, not a store.
    account.avatarPath = asset->path;
    account.extra["avatar_asset_id"] = json::utf8(asset->assetId);
}

#pragma once

#include <QString>

class MediaAssetStore;
struct Account;

// The rule by which a profile takes an avatar: by the asset id of a picture the user uploaded (or the one the
// profile already has). Anything else is refused with 40401 "头像资产不存在或不属于当前用户", upon which the
// client uploads its picture again.
class ProfileAvatar final {
public:
    static void apply(const MediaAssetStore &assets, Account &account, const QString &assetId);
};

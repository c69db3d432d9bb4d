/*
 * Holds the whole profile as one plain value that can be copied and compared. What the server may
 * leave out is optional or starts from a neutral default, so a default-constructed profile is an
 * ordinary "user" in "normal" status with no creator record.
 */
#pragma once

#include "api/mine/mine_profile_fields.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The signed-in user's own profile, as the version 2 profile envelope gives it (GET "/me", PATCH "/me/profile",
// PUT "/me/onboarding"); decoded by NetworkMineRepository::decodeV2Profile.
struct MineProfile final {
    qint64 id = 0;
    QString coboId;
    QString personalQrCode;
    std::optional<QString> phone;
    QString nickname;
    std::optional<QString> avatarAssetId;
    std::optional<QString> avatarUrl;
    std::optional<QString> bio;
    std::optional<QString> gender;
    std::optional<QString> birthday;
    std::optional<QString> occupationCode;
    std::optional<QString> occupationName;
    // Present only as a whole, since MineRegion::fromJson needs all six texts.
    std::optional<MineRegion> region;
    // The counterpart of MineProfileUpdate::expectedProfileVersion: an edit should send the number
    // of the profile it was based on.
    qint64 profileVersion = 0;
    QStringList authProviders;
    MineCapabilities capabilities;
    QString role = QStringLiteral("user");
    QString status = QStringLiteral("normal");
    bool verified = false;
    std::optional<QString> creatorId;
    std::optional<QString> creatorStatus;
    std::optional<QString> creatorLevel;
    std::optional<QString> creatorDisplayName;
    std::optional<QString> creatorIntro;
    qint64 creatorVersion = 0;
    qint64 creatorPostCount = 0;
    qint64 creatorFollowerCount = 0;
    qint64 creatorLikeCount = 0;
    QList<MineInterest> interests;
    MineCreatorApplication creatorApplication;
    MineStats stat;

    // Nested records count too, so one changed counter in stat makes two profiles unequal.
    friend bool operator==(const MineProfile &, const MineProfile &) = default;
};

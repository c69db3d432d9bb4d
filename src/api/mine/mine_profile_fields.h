#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The fields of the signed-in user's own profile (MineProfile). Plain values, equal field by field.

struct MineCapabilities final {
    bool canEnterBusiness = false;
    bool canApplyCreator = false;
    bool canCreateChatGroup = false;
    QStringList restrictedCapabilities;

    friend bool operator==(const MineCapabilities &, const MineCapabilities &) = default;
};

struct MineStats final {
    qint64 followingCreators = 0;
    qint64 followersCount = 0;
    qint64 likesReceivedCount = 0;
    qint64 postsCount = 0;
    qint64 commentsCount = 0;
    qint64 joinedCommunities = 0;
    qint64 joinedGroups = 0;
    qint64 favoritesCount = 0;

    friend bool operator==(const MineStats &, const MineStats &) = default;
};

struct MineRegion final {
    QString provinceCode;
    QString provinceName;
    QString cityCode;
    QString cityName;
    QString districtCode;
    QString districtName;

    // Six required texts; anything missing or of another type throws JsonTypeError.
    [[nodiscard]] static MineRegion fromJson(const Json &json);
    // "省 市 区"; a municipality (province named like its city) leaves the city out.
    [[nodiscard]] QString displayName() const;

    friend bool operator==(const MineRegion &, const MineRegion &) = default;
};

struct MineInterest final {
    QString id;
    QString name;
    QString code;
    QString category;
    QString categoryName;

    // "id" and "name" required texts; the others text or null (null reads as empty). Throws JsonTypeError.
    [[nodiscard]] static MineInterest fromJson(const Json &json);

    friend bool operator==(const MineInterest &, const MineInterest &) = default;
};

struct MineCreatorApplication final {
    QString status = QStringLiteral("none");
    std::optional<QString> id;
    std::optional<QString> intro;
    std::optional<QString> reviewReasonCode;
    std::optional<QString> reviewReasonNote;
    std::optional<QString> createdAt;
    qint64 version = 0;
    QStringList portfolioAssetIds;
    QList<MineInterest> mainInterests;

    // The lenient application rules; only a main interest of the wrong shape throws (JsonTypeError).
    [[nodiscard]] static MineCreatorApplication fromJson(const Json &json);

    friend bool operator==(const MineCreatorApplication &, const MineCreatorApplication &) = default;
};

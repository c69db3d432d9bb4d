#pragma once

#include "api/mine/creator_homepage.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// A community the creator may choose as the homepage's entry.
struct CreatorHomepageCommunityOption final {
    qint64 id = 0;
    QString name = QStringLiteral("社区");

    friend bool operator==(const CreatorHomepageCommunityOption &, const CreatorHomepageCommunityOption &) = default;
};

// The homepage's outside links. Every value is trimmed both ways, and a blank one is absent.
struct CreatorSocialLinks final {
    std::optional<QString> xiaohongshu;
    std::optional<QString> weibo;
    std::optional<QString> bilibili;

    [[nodiscard]] static CreatorSocialLinks fromJson(const Json &json);
    // All three keys, absent ones as null.
    [[nodiscard]] Json toJson() const;
    // The value a link keeps: none for an absent, null or blank one, else its text form trimmed.
    [[nodiscard]] static std::optional<QString> normalized(const std::optional<QString> &value);

    friend bool operator==(const CreatorSocialLinks &, const CreatorSocialLinks &) = default;
};

// The homepage's settings (GET and PATCH "/me/creator-homepage-settings"). Lenient but for "social_links", which
// must be a JSON object (a format error otherwise).
struct CreatorHomepageSettings final {
    static constexpr qsizetype kMaxFeaturedWorks = 3;

    qint64 creatorId = 0;
    QString coverUrl;
    QString coverCropRatio = QStringLiteral("39:19");
    qint64 version = 0;
    QList<CreatorFeaturedWork> featuredWorks;
    CreatorSocialLinks socialLinks;
    std::optional<qint64> entryCommunityId;
    QList<CreatorHomepageCommunityOption> availableCommunities;

    [[nodiscard]] static CreatorHomepageSettings fromJson(const Json &json);

    friend bool operator==(const CreatorHomepageSettings &, const CreatorHomepageSettings &) = default;
};

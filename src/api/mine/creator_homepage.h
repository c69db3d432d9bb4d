#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// One work a creator shows on the homepage.
struct CreatorFeaturedWork final {
    qint64 postId = 0;
    QString title;
    QString coverUrl;
    qint64 viewCount = 0;
    qint64 likeCount = 0;

    [[nodiscard]] static CreatorFeaturedWork fromJson(const Json &json);
    // The works of an array field whose post id is positive, in order; anything else in the field is skipped.
    [[nodiscard]] static QList<CreatorFeaturedWork> listFromJson(const Json &json, std::string_view key);

    friend bool operator==(const CreatorFeaturedWork &, const CreatorFeaturedWork &) = default;
};

// The signed-in creator's homepage (GET and PATCH "/me/creator-homepage"), read leniently.
struct CreatorHomepage final {
    QString certificationName;
    QString verifiedAt;
    QStringList industryTags;
    QString intro;
    qint64 version = 0;
    qint64 communityCount = 0;
    qint64 groupCount = 0;
    QList<CreatorFeaturedWork> featuredWorks;

    [[nodiscard]] static CreatorHomepage fromJson(const Json &json);

    friend bool operator==(const CreatorHomepage &, const CreatorHomepage &) = default;
};

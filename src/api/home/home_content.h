#pragma once

#include "api/home/home_post.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One category tab; `key` goes back to the server as the "category" query value.
struct HomeCategory final {
    QString key;
    QString name;

    friend bool operator==(const HomeCategory &, const HomeCategory &) = default;
};

// One banner of the carousel, or one operation card of a category.
struct HomeBanner final {
    qint64 id = 0;
    QString title;
    QString imageUrl;
    // "creator", "activity" or "url" are acted on; the value is an address for "url".
    std::optional<QString> targetType;
    std::optional<QString> targetUrl;
    std::optional<qint64> creatorId;
    std::optional<qint64> activityId;

    friend bool operator==(const HomeBanner &, const HomeBanner &) = default;
};

// One featured creator; `tag` is up to three interest names joined with " · ".
struct HomeCreator final {
    qint64 id = 0;
    QString name;
    QString tag;
    QString intro;
    QString avatarUrl;
    qint64 followerCount = 0;
    bool verified = false;
    bool isFollowing = false;

    friend bool operator==(const HomeCreator &, const HomeCreator &) = default;
};

// Everything the home tab shows for one category. Decoded server content always starts its tabs with
// "recommend"/"推荐"; a default-constructed value is the empty home content.
struct HomeContent final {
    QList<HomeCategory> categories;
    QList<HomeBanner> banners;
    QList<HomeBanner> categoryOperations;
    QList<HomeCreator> featuredCreators;
    QList<HomePost> newCreatorPosts;

    // The "data" object of GET "/home"; never fails on missing or odd fields. `now` fixes the posts' labels.
    [[nodiscard]] static HomeContent fromServerJson(const Json &data, Instant now);

    friend bool operator==(const HomeContent &, const HomeContent &) = default;
};

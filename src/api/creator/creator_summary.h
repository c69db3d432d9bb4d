#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

// One interest or category of a creator.
struct CreatorTaxonomyItem final {
    QString name;

    [[nodiscard]] static CreatorTaxonomyItem fromJson(const Json &json);
};

// Where else the creator publishes; each address empty when unknown.
struct CreatorContacts final {
    QString weibo;
    QString xiaohongshu;
    QString bilibili;

    [[nodiscard]] static CreatorContacts fromJson(const Json &json);
    // At least one address that is not blank.
    [[nodiscard]] bool hasAny() const;
};

// A creator as lists show it, and the top level of the detail answer. Decoded leniently: never fails.
struct CreatorSummary final {
    static constexpr const char16_t *kUnnamedCreator = u"未命名 UP 主";

    struct Changes final {
        std::optional<QString> displayName {};
        std::optional<QString> avatarUrl {};
        std::optional<QString> coverUrl {};
        std::optional<CreatorContacts> contacts {};
        std::optional<qint64> followerCount {};
        std::optional<bool> isFollowing {};
    };

    qint64 id = 0;
    QString displayName = QString::fromUtf16(kUnnamedCreator);
    QString avatarUrl;
    QString intro;
    qint64 followerCount = 0;
    qint64 likeCount = 0;
    qint64 postCount = 0;
    qint64 communityCount = 0;
    std::optional<Instant> startedAt;
    qint64 featuredCount = 0;
    CreatorContacts contacts;
    bool isFollowing = false;
    bool isSelf = false;
    QString coverUrl;
    QList<CreatorTaxonomyItem> mainInterests;
    QList<CreatorTaxonomyItem> categories;

    [[nodiscard]] static CreatorSummary fromJson(const Json &json);
    // The given values replace their fields; nothing can be cleared this way.
    [[nodiscard]] CreatorSummary copyWith(const Changes &changes) const;
};

#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>

struct CreatorInterest final {
    QString id;
    QString name;

    friend bool operator==(const CreatorInterest &, const CreatorInterest &) = default;
};

// A change of the creator's main interests waiting for review.
struct CreatorInterestChange final {
    QString status;
    QList<CreatorInterest> interests;
    std::optional<QString> reviewReasonNote;

    [[nodiscard]] static CreatorInterestChange fromJson(const Json &json);

    friend bool operator==(const CreatorInterestChange &, const CreatorInterestChange &) = default;
};

// The signed-in creator's settings (GET and PUT "/me/creator-settings"). Lenient but for
// "creator_interest_version", which must be an integer of 0 or more (a format error otherwise).
struct CreatorSettings final {
    bool watermarkEnabled = false;
    QString watermarkPosition = QStringLiteral("bottom_right");
    QString watermarkContent = QStringLiteral("user_nickname");
    QString defaultPublishVisibility = QStringLiteral("public");
    QString directMessagePolicy = QStringLiteral("everyone");
    bool autoReplyEnabled = false;
    std::optional<QString> autoReplyContent;
    QString certificationType = QStringLiteral("verified_creator");
    QString certificationName;
    QList<CreatorInterest> mainInterests;
    std::optional<CreatorInterestChange> pendingInterestChange;
    qint64 creatorInterestVersion = 0;
    std::optional<QString> certifiedAt;
    std::optional<QString> certificationExpiresAt;
    qint64 version = 0;

    [[nodiscard]] static CreatorSettings fromJson(const Json &json);

    // The editable values; clearAutoReplyContent drops the content even when a new one is given. An absent
    // pending change keeps the current one.
    struct Changes {
        std::optional<QString> directMessagePolicy;
        std::optional<bool> autoReplyEnabled;
        std::optional<QString> autoReplyContent;
        bool clearAutoReplyContent = false;
        std::optional<CreatorInterestChange> pendingInterestChange;
    };
    [[nodiscard]] CreatorSettings copyWith(const Changes &changes) const;

    friend bool operator==(const CreatorSettings &, const CreatorSettings &) = default;
};

#pragma once

#include <QString>

#include <optional>

// One draft slot: an account in one build (environment and API base) and one publishing context.
struct PostDraftScope final {
    QString accountId;
    QString environment;
    QString apiBaseUrl;
    std::optional<QString> postType;
    std::optional<qint64> communityId;
    std::optional<qint64> activityId;
    std::optional<qint64> activityTopicId;

    // Lower-case hexadecimal SHA-256 of the UTF-8 compact JSON array of the seven values in declaration order (absent
    // values as null): 64 characters, and a different file for any other account, build or context.
    [[nodiscard]] QString storageKey() const;

    friend bool operator==(const PostDraftScope &, const PostDraftScope &) = default;
};

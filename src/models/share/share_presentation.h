#pragma once

#include "utils/json.h"

#include <QMap>
#include <QString>

// How a share presents itself on posters and previews.
struct SharePresentation final {
    QString title = kDefaultTitle;
    QString summary;
    QString imageUrl;
    QString avatarUrl;
    QString authorName;
    // Every entry of "metrics" by its key; a value that is not an integer counts 0. The poster reads
    // "follower_count", "post_count", "member_count", "like_count" and "comment_count".
    QMap<QString, qint64> metrics;

    // Lenient: each text in its text form with its default only when absent or null (an empty title stays empty).
    [[nodiscard]] static SharePresentation fromJson(const Json &object);

    static inline const QString kDefaultTitle = QStringLiteral("MaroVane 分享");

    friend bool operator==(const SharePresentation &, const SharePresentation &) = default;
};

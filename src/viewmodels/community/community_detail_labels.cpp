/*
 * Builds the small texts shown with a post and settles the type and file name of a cover picture.
 * Post lines get their time from relativeTime(), which leaves all but future times to the profile
 * labels. The type found by coverMimeType() is what coverFileName() takes for its fallback ending.
 */
#include "viewmodels/community/community_detail_labels.h"

#include "api/feed/feed_post.h"
#include "utils/text.h"
#include "viewmodels/user/public_user_profile_labels.h"

QString CommunityDetailLabels::relativeTime(Instant time, Instant now)
{
    // A time ahead of now (a clock apart from the server's) is under a minute ago, not a date.
    if (now - time < std::chrono::microseconds::zero())
        return QStringLiteral("刚刚");
    return PublicUserProfileLabels::timeLabel(time, now);
}

QString CommunityDetailLabels::postMeta(const FeedPost &post, Instant now)
{
    QString meta = post.publishedAt ? relativeTime(*post.publishedAt, now) : QStringLiteral("刚刚");
    if (post.showLocation && post.locationText) {
        const QString location = Text::trim(*post.locationText);
        // A location of blanks alone adds no separator.
        if (!location.isEmpty())
            meta += QStringLiteral(" · ") + location;
    }
    return meta;
}

std::optional<QString> CommunityDetailLabels::coverMimeType(const QString &name, const QString &reported)
{
    // " IMAGE/PNG " is returned as "image/png", whatever the name ends in.
    const QString type = Text::trim(reported).toLower();
    if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/png") || type == QLatin1String("image/webp"))
        return type;
    // "a.JPG" reported as "application/octet-stream" still counts as image/jpeg.
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String(".jpeg")))
        return QStringLiteral("image/jpeg");
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

QString CommunityDetailLabels::coverFileName(const QString &name, const QString &mime)
{
    // " a.png " gives "a.png" for any type; "photo" with image/webp gives "community-cover.webp".
    const QString trimmed = Text::trim(name);
    if (!trimmed.isEmpty() && trimmed.contains(u'.'))
        return trimmed;
    if (mime == QLatin1String("image/png"))
        return QStringLiteral("community-cover.png");
    if (mime == QLatin1String("image/webp"))
        return QStringLiteral("community-cover.webp");
    return QStringLiteral("community-cover.jpg");
}

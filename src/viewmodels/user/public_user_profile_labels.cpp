/*
 * Turns post fields, times and exceptions into the short texts of the profile page, keeping no
 * state. Title and preview draw on the same two content fields in opposite order: the title
 * prefers the content, the preview the content preview. Errors are reduced to a few fixed texts,
 * so the message of an unexpected failure does not reach the page.
 */
#include "viewmodels/user/public_user_profile_labels.h"

#include "api/client/api_exception.h"
#include "api/feed/feed_post.h"
#include "utils/text.h"

#include <chrono>

QString PublicUserProfileLabels::shortText(const QString &text)
{
    const QString trimmed = Text::trim(text);
    constexpr qsizetype kLimit = 32;
    return trimmed.size() > kLimit ? trimmed.left(kLimit) + QStringLiteral("…") : trimmed;
}

QString PublicUserProfileLabels::postTitle(const FeedPost &post)
{
    const QString title = Text::trim(post.title);
    if (!title.isEmpty())
        return title;
    return shortText(post.content.isEmpty() ? post.contentPreview : post.content);
}

QString PublicUserProfileLabels::postPreview(const FeedPost &post)
{
    const QString preview = Text::trim(post.contentPreview);
    return preview.isEmpty() ? Text::trim(post.content) : preview;
}

QString PublicUserProfileLabels::timeLabel(const std::optional<Instant> &time, Instant now)
{
    using namespace std::chrono;
    if (!time)
        return {};
    const microseconds difference = now - *time;
    if (difference >= microseconds::zero()) {
        if (difference < minutes(1))
            return QStringLiteral("刚刚");
        if (difference < hours(1))
            return QString::number(duration_cast<minutes>(difference).count()) + QStringLiteral("分钟前");
        if (difference < hours(24))
            return QString::number(duration_cast<hours>(difference).count()) + QStringLiteral("小时前");
        // Whole days come from integer division of the hours: 47 hours give 1 day, 167 hours give
        // 6.
        if (difference < hours(24 * 7))
            return QString::number(duration_cast<hours>(difference).count() / 24) + QStringLiteral("天前");
    }
    const QDate date = time->toLocalDateTime().date();
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

QString PublicUserProfileLabels::errorText(const std::exception_ptr &error)
{
    // Rethrowing is the way to learn the type behind an exception_ptr. A null pointer throws
    // nothing and ends at the general text below.
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // The platform answers an unknown user with the generic "not found"; the page keeps its waiting text.
        if (api.code() == 40401 && api.message() == QStringLiteral("资源不存在"))
            return kUnknownUserError;
        // Both cases share the code 40401, so only the message tells them apart.
        if (api.code() == 40401 && api.message() == QStringLiteral("当前为黑名单用户"))
            return api.message();
    } catch (...) {
    }
    return kLoadFailed;
}

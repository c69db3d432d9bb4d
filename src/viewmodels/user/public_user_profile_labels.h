#pragma once

#include "utils/instant.h"

#include <QString>

#include <exception>
#include <optional>

struct FeedPost;

// The texts the public profile page derives from its records: a post's title, preview and time line, and the
// page's error text.
class PublicUserProfileLabels final {
public:
    PublicUserProfileLabels() = delete;

    static inline const QString kUnknownUserError = QStringLiteral("网络正在加载请稍后");
    static inline const QString kLoadFailed = QStringLiteral("用户资料加载失败");
    static inline const QString kEmptyBio = QStringLiteral("这个人还没有填写个人简介");

    // Trimmed; past 32 UTF-16 units the first 32 and "…".
    [[nodiscard]] static QString shortText(const QString &text);
    // The post's title trimmed, or the short text of its content (of its preview when the content is empty).
    [[nodiscard]] static QString postTitle(const FeedPost &post);
    // The content preview trimmed, or the content trimmed when the preview is blank.
    [[nodiscard]] static QString postPreview(const FeedPost &post);
    // "" for none; "刚刚", "N分钟前", "N小时前", "N天前" under a week; else the local "M月D日" (also for a time ahead
    // of now).
    [[nodiscard]] static QString timeLabel(const std::optional<Instant> &time, Instant now);
    // What the page says of a failed profile load.
    [[nodiscard]] static QString errorText(const std::exception_ptr &error);
};

#pragma once

#include "utils/instant.h"

#include <QDateTime>
#include <QList>
#include <QString>

struct ImMessage;

// One highlighted stretch of a shown text, in UTF-16 code units.
struct RecentMessageSearchMatch final {
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const RecentMessageSearchMatch &, const RecentMessageSearchMatch &) = default;
};

// The texts of the conversation search: time labels, one-line previews, what the search looks in, and where the
// keyword is highlighted.
namespace RecentMessageSearchText {

// "HH:mm" today, "昨天 HH:mm", "前天 HH:mm", else (future days too) "MM-dd HH:mm", all in local time.
[[nodiscard]] QString time(Instant sentAt, const QDateTime &now);
// A file's name ("文件" without one), "图片消息", "语音消息", else the text.
[[nodiscard]] QString preview(const ImMessage &message);
// The text, then a blank and the file name when the message has a file with a non-blank name.
[[nodiscard]] QString searchableText(const ImMessage &message);
// The field's text trimmed and lower-cased.
[[nodiscard]] QString keyword(const QString &typed);
// Where the lower-case keyword occurs in the lower-cased text, from the start and without overlaps. Lower-casing
// can change a text's length (a few non-ASCII letters); positions found there would not fit the shown text, so
// such a text, and any match that would reach past its end, is shown plain: no matches.
[[nodiscard]] QList<RecentMessageSearchMatch> matches(const QString &text, const QString &keyword);

} // namespace RecentMessageSearchText

#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

struct MineInterest;

// The fixed rules of the own profile and account screens, kept apart from the screens so they are read once.
namespace MineProfileRules {

// 8 to 64 UTF-16 units with at least one ASCII letter and one ASCII digit.
[[nodiscard]] bool validPassword(const QString &text);
// "--" when blank; as trimmed when it holds "*" or at most 6 digits; else the first 3 of its last 11 digits,
// "****" and the last 4.
[[nodiscard]] QString maskPhone(const std::optional<QString> &phone);
// "Lv.1" to "Lv.4" for lv1 to lv4 in any case and surrounded by blanks; "暂未设置" otherwise.
[[nodiscard]] QString creatorLevelLabel(const std::optional<QString> &level);
// YYYY-MM-DD, the year zero-filled to four digits.
[[nodiscard]] QString dateValue(const QDate &date);
// An ISO-8601 date or date-time text as its date; none when absent or unreadable.
[[nodiscard]] std::optional<QDate> parseBirthday(const std::optional<QString> &text);
// value, or the bound it passes.
[[nodiscard]] QDate clampDate(const QDate &value, const QDate &maximum, const QDate &minimum);
// The first day a birthday may be.
[[nodiscard]] QDate earliestBirthday();
// "image/png" for a ".png" name, "image/webp" for ".webp", else "image/jpeg".
[[nodiscard]] QString imageMimeType(const QString &fileName);
// The trimmed name, else "avatar.png", "avatar.webp" or "avatar.jpg" by the type.
[[nodiscard]] QString avatarFileName(const QString &fileName, const QString &mimeType);
// The interests' trimmed names, empty and repeated ones dropped, joined by " | "; "暂未设置" when none remain.
[[nodiscard]] QString personalTags(const QList<MineInterest> &interests);
// "女", "男", or "不公开" for every other code.
[[nodiscard]] QString genderLabel(const QString &code);
// The last path component of a picked file, cut at "/" and "\".
[[nodiscard]] QString baseFileName(const QString &path);

} // namespace MineProfileRules

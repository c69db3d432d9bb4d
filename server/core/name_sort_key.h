#pragma once

#include <QString>

// The key a person's nickname sorts and is found by in lists (friends, group members): its pinyin in lower-case
// latin letters without tones or spaces ("陈一舟" gives "chenyizhou", "健身教练Kiki" gives
// "jianshenjiaoliankiki"); digits stay, anything else (punctuation, emoji, other scripts) is left out, so a
// nickname without Chinese characters, latin letters or digits has an empty key.
namespace nameSortKey {

[[nodiscard]] QString of(const QString &nickname);

} // namespace nameSortKey

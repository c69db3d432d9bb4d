#pragma once

#include "api/home/home_content.h"
#include "utils/json.h"

// The stored form of home content in the home content cache: every field of the records, keys in a fixed order,
// and its own lenient reading (a missing "verified" reads as verified).
namespace HomeContentCacheJson {

// A post's title and text are stored up to this many characters.
inline constexpr qsizetype kPostTextLimit = 2000;

[[nodiscard]] Json encode(const HomeContent &content);
// Never fails on missing or odd fields.
[[nodiscard]] HomeContent decode(const Json &content);

} // namespace HomeContentCacheJson

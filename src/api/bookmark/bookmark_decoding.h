#pragma once

// The fixed format texts of the bookmark records: the first broken rule fails the whole answer, never a default.
// NetworkClient shows its own text in their place.
namespace BookmarkDecoding {
inline constexpr char kNotBoolean[] = "响应 data 必须是布尔值";
inline constexpr char kMissingIdOrName[] = "必需标识或名称缺失";
} // namespace BookmarkDecoding

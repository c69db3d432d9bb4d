#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <optional>
#include <string_view>

// The time of a post or comment field. Servers send the time twice: `key` in the server's local form and
// `key` + "_utc" with an explicit zone. The "_utc" value wins when it is a text that, trimmed, ends in a zone
// ("Z", "z", or a sign with two digits of hours, an optional colon and two digits of minutes) and parses as an
// ISO-8601 date-time; otherwise the text form of `key` is parsed (a text without a zone is local time). None
// when neither parses.
[[nodiscard]] std::optional<Instant> postResponseTime(const Json &object, std::string_view key);

#pragma once

#include "utils/json.h"

#include <QString>
#include <QUrl>

#include <optional>

// Reduces what a failed request's reply holds to text that is safe to show support staff: no credentials, links,
// phone numbers, e-mail addresses, verification codes, control or direction-override characters.
namespace DiagnosticSanitizer {

// "未返回" for a non-text or blank value; "[包含凭据信息，已隐藏]" when it mentions a credential; at most 256 code
// points (then "…").
[[nodiscard]] QString message(const Json *value);
// The URL's path without control characters, at most 512 UTF-16 units (then "…"); "路径不可用" for an invalid URL.
[[nodiscard]] QString path(const QUrl &url);
// A plain id as it is, "未返回" when absent or empty, "[已隐藏]" for anything else.
[[nodiscard]] QString traceId(const Json &body);
// An integer, a finite whole number, or a text of up to 12 digits with an optional "-".
[[nodiscard]] std::optional<qint64> code(const Json *value);

} // namespace DiagnosticSanitizer

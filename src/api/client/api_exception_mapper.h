#pragma once

#include "api/client/api_exception.h"
#include "utils/json.h"

#include <QString>

#include <optional>

class HttpError;

// Turns an HttpClient failure into the one ApiException the caller sees. Never fails.
namespace ApiExceptionMapper {

[[nodiscard]] ApiException fromHttpError(const HttpError &error);

// The envelope's "code" read leniently: an integer, a number truncated toward zero, or a decimal text; else none.
[[nodiscard]] std::optional<qint64> readCode(const Json &body);
// The text form of "trace_id", else of "traceId"; none when both are absent or null.
[[nodiscard]] std::optional<QString> readTraceId(const Json &body);

} // namespace ApiExceptionMapper

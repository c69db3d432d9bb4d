#pragma once

#include <QString>

// The legal endpoints live under "/api/v2" while the API base of the build names "/api/v1".
namespace LegalEndpoint {

// The base URL with its path replaced by "/api/v2" followed by `path`; scheme, host and port stay. Throws
// an invalid-argument ClientError for a base URL that is not an absolute http(s) URL.
[[nodiscard]] QString v2(const QString &baseUrl, const QString &path);

} // namespace LegalEndpoint

#pragma once

#include <QString>

struct AppConfig;
struct ImSession;

// The hashes that key the encrypted local caches: lower-case hexadecimal SHA-256 of a compact JSON array,
// exactly as the JSON encoder writes it. The account scope is shared by the chat read cache and the page
// cache.
namespace CacheScope {

// The build's environment name, ":" and the API base URL.
[[nodiscard]] QString cacheNamespace(const AppConfig &config);
// SHA-256 of [namespace, user id].
[[nodiscard]] QString accountScope(const QString &cacheNamespace, const QString &userId);
// SHA-256 of [account scope, the chat session's environment, its SDK application id (a number), its chat user
// id]: one per account and chat identity.
[[nodiscard]] QString chatBinding(const QString &accountScope, const ImSession &session);

} // namespace CacheScope

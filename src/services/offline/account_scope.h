#pragma once

#include <QString>

// The account scope that keys the encrypted caches' storage: lower-case hexadecimal SHA-256 of the UTF-8
// bytes of the compact JSON array [cache namespace, user id].
namespace AccountScope {

// The cache namespace of this build: the environment name, ":" and the API base URL.
[[nodiscard]] QString currentNamespace();

[[nodiscard]] QString of(const QString &cacheNamespace, const QString &userId);

} // namespace AccountScope

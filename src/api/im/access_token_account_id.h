#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The account id an access token carries: the positive integer claim "sub" of its payload (the middle of three
// dot-separated segments, base64url JSON). The signature is not checked: the value only scopes per-account caches.
// Never fails; anything unreadable gives none.
[[nodiscard]] std::optional<qint64> friendCacheAccountIdFromAccessToken(const std::optional<QString> &accessToken);

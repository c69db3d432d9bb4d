#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The shareable invitation link of a code: the product's web origin with "/invite.html" and the single query
// parameter "code" (percent-encoded, "+" included). None for an empty code or an origin that is not https with a
// host.
[[nodiscard]] std::optional<QUrl> companionInviteLink(const QString &code);
[[nodiscard]] std::optional<QUrl> companionInviteLink(const QString &code, const QString &webOrigin);

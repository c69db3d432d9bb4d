#pragma once

#include <QUrl>

// Whether a web address may be previewed: no query and no fragment, no path segment that names a sign-in,
// payment, confirmation or similar action, and no token-like segment of 32 or more characters.
[[nodiscard]] bool canPreviewWebPage(const QUrl &uri);

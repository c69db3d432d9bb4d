#pragma once

#include <QString>

// The bundled images the home records fall back to when the server gives no address.
namespace HomeAssets {

[[nodiscard]] inline QString banner() { return QStringLiteral("assets/images/optimized/figma/home_banner.webp"); }
[[nodiscard]] inline QString avatar() { return QStringLiteral("assets/images/optimized/figma/mine_avatar.webp"); }

} // namespace HomeAssets

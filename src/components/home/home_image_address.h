#pragma once

#include "components/common/nuvo_network_image.h"
#include "constants/images/optimized_image_assets.h"

#include <QString>

namespace HomeImageAddress {

// The address a painted home picture loads: trimmed and upgraded as the image view does, with an "assets/..."
// path swapped for its optimized bundled copy.
[[nodiscard]] inline QString resolve(const QString &url)
{
    const QString address = NuvoNetworkImage::normalizeAddress(url);
    return address.startsWith(QStringLiteral("assets/")) ? OptimizedImageAssets::resolve(address) : address;
}

} // namespace HomeImageAddress

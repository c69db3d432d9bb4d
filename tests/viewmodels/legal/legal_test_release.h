#pragma once

#include "models/legal/legal_asset_bundle.h"
#include "models/legal/legal_release_binding.h"
#include "utils/json.h"

#include <stdexcept>

namespace legaltest {

// The shipped release object, as the runtime decodes it (platform and channel set).
inline Json shippedReleaseJson()
{
    const auto bytes = LegalAssetBundle::read(QStringLiteral("assets/legal/releases/prod.json"));
    if (!bytes)
        throw std::runtime_error("prod.json is not in the resources");
    Json json = Json::parse(bytes->toStdString());
    json["platform"] = "windows";
    json["channel"] = "prod";
    return json;
}

inline LegalReleaseBinding release(const Json &json)
{
    return LegalReleaseBinding::fromJson(json);
}

inline LegalReleaseBinding shippedRelease()
{
    return release(shippedReleaseJson());
}

} // namespace legaltest

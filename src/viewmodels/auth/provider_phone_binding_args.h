#pragma once

#include "utils/instant.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The route argument of "/provider-phone-binding": the binding state token of the outside sign-in's answer and its
// expiry (none: no check here).
struct ProviderPhoneBindingArgs final {
    QString stateToken;
    std::optional<Instant> stateExpiresAt;
};
Q_DECLARE_METATYPE(ProviderPhoneBindingArgs)

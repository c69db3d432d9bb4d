#pragma once

#include "utils/instant.h"

#include <QMetaType>
#include <QString>

#include <optional>

// The route argument of "/password-setup": the sign-in result's setup token and its expiry (none: no check here).
struct PasswordSetupArgs final {
    QString setupToken;
    std::optional<Instant> expiresAt;
};
Q_DECLARE_METATYPE(PasswordSetupArgs)

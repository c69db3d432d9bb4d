#pragma once

#include "models/user/qn_user.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// A complete sign-in answer: the tokens, where onboarding stands and the signed-in user. Decoded from the
// envelope's data of every call that opens a session.
struct AuthSessionResult final {
    QString authenticationStatus = QStringLiteral("authenticated");
    std::optional<QString> sessionId;
    QString accessToken;
    QString refreshToken;
    QString tokenType = QStringLiteral("Bearer");
    std::optional<Instant> accessExpiresAt;
    std::optional<Instant> refreshExpiresAt;
    // "complete_profile", "entry_home", ...
    QString nextStep;
    QNUser user;

    // A missing or non-text token or next step, a missing user object or a mistyped field throws JsonTypeError;
    // a date-time text that does not parse throws JsonFormatError.
    [[nodiscard]] static AuthSessionResult fromJson(const Json &json);
    // All nine keys in record order, nulls included; date-times as ISO-8601 UTC text.
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const AuthSessionResult &, const AuthSessionResult &) = default;
};

[[nodiscard]] size_t qHash(const AuthSessionResult &result, size_t seed = 0) noexcept;

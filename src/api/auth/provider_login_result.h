#pragma once

#include "api/auth/auth_session_result.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// An SMS or outside-account sign-in answer: a session, or a request to bind a phone or set a password first.
struct ProviderLoginResult final {
    QString authenticationStatus = QStringLiteral("authenticated");
    // Only when the status is "authenticated".
    std::optional<AuthSessionResult> session;
    std::optional<QString> stateToken;
    std::optional<Instant> stateExpiresAt;
    std::optional<QString> provider;
    std::optional<QString> passwordSetupToken;
    std::optional<Instant> passwordSetupExpiresAt;

    // The status first: "authenticated" (or none) decodes the whole object as the session (its failures pass
    // on); any other status reads the five other fields leniently and never fails.
    [[nodiscard]] static ProviderLoginResult fromJson(const Json &json);

    [[nodiscard]] bool requiresPhoneBinding() const;
    [[nodiscard]] bool requiresPasswordSetup() const;

    friend bool operator==(const ProviderLoginResult &, const ProviderLoginResult &) = default;
};

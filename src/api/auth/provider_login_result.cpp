/*
 * Decodes a sign-in answer that may be a session or a demand for one more step, and tells callers
 * which step it is. The status decides which half of the record is filled; the other half stays
 * empty.
 */
#include "api/auth/provider_login_result.h"

#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kAuthenticated("authenticated");

bool hasText(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

} // namespace

ProviderLoginResult ProviderLoginResult::fromJson(const Json &json)
{
    ProviderLoginResult result;
    result.authenticationStatus = JsonRead::optionalText(json, "authentication_status").value_or(kAuthenticated);
    if (result.authenticationStatus == kAuthenticated) {
        // The session's fields lie at the top level of the same object, so all of it is handed on,
        // under the strict session rules.
        result.session = AuthSessionResult::fromJson(json);
        return result;
    }
    result.stateToken = JsonRead::optionalText(json, "state_token");
    result.stateExpiresAt = JsonRead::lenientInstant(json, "state_expires_at");
    result.provider = JsonRead::optionalText(json, "provider");
    result.passwordSetupToken = JsonRead::optionalText(json, "password_setup_token");
    result.passwordSetupExpiresAt = JsonRead::lenientInstant(json, "password_setup_expires_at");
    return result;
}

// The status alone is not enough: without a non-empty token and provider the binding request could
// not be made, so the answer is false.
bool ProviderLoginResult::requiresPhoneBinding() const
{
    return authenticationStatus == QLatin1String("phone_binding_required") && hasText(stateToken)
        && hasText(provider);
}

bool ProviderLoginResult::requiresPasswordSetup() const
{
    return authenticationStatus == QLatin1String("password_setup_required") && hasText(passwordSetupToken);
}

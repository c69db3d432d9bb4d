#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

class ApiRequest;
class LegalReleases;

// The fields of a sign-in, registration or setup request in either of its forms: a flat object under
// "/api/v1", or {"legal_proof", "auth"} under "/api/v2", whose proof (and, where the request carries one, its
// consent list) must name a legal release the platform knows.
class AuthRequestBody final {
public:
    enum class Consents { NotSent, Required };

    // Reads and checks the body; a 400 for a malformed one, 40004 for a proof or consent list the platform
    // cannot accept.
    [[nodiscard]] static AuthRequestBody read(const ApiRequest &request, const LegalReleases &releases, Consents consents);

    // A required text field, trimmed (a 400 when absent or blank).
    [[nodiscard]] QString text(const char *key) const;
    // A 400 unless the text field is there (a request id the platform does not otherwise read).
    void require(const char *key) const { static_cast<void>(text(key)); }
    [[nodiscard]] QString optionalText(const char *key) const;
    // A secret exactly as typed (passwords are not trimmed); empty when absent.
    [[nodiscard]] QString secret(const char *key) const;
    // The consent proof of the consent-bearing form; nullopt for the flat form.
    [[nodiscard]] const std::optional<Json> &proof() const { return m_proof; }

private:
    Json m_fields;
    std::optional<Json> m_proof;
};

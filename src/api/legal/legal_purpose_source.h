#pragma once

#include "utils/json.h"

#include <QString>

#include <functional>
#include <optional>

// What a request that carries an optional purpose's consent takes from the legal runtime (bound by
// legalPurposeSourceProvider): contact matching ("contact_match") and feedback with diagnostics.
struct LegalPurposeSource final {
    // {"event_id", "purpose", "revision", "accepted", "legal_proof"} for a purpose the user confirmed, with the
    // given event id (a new UUID v4 when none); throws a legal-state error unless confirmed and while no release
    // is accepted.
    std::function<Json(const QString &purpose, bool confirmed, const std::optional<QString> &eventId)> purposeProof;
    // The base URL's origin, "/api/v2" and the path; no query, no fragment.
    std::function<QString(const QString &baseUrl, const QString &path)> endpoint;
};

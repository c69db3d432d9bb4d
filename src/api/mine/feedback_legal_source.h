#pragma once

#include "utils/json.h"

#include <QString>

#include <functional>

// What a feedback ticket with diagnostics takes from the legal runtime (bound by feedbackLegalSourceProvider): the
// proof that the user confirmed an optional purpose, and the version 2 address of a path.
struct FeedbackLegalSource final {
    // {"event_id", "purpose", "revision", "accepted", "legal_proof"} with the given event id; throws while no
    // release is accepted.
    std::function<Json(const QString &purpose, bool confirmed, const QString &eventId)> purposeProof;
    // The base URL's origin, "/api/v2" and the path; no query, no fragment.
    std::function<QString(const QString &baseUrl, const QString &path)> endpoint;
};

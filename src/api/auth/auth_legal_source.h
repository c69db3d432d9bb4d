#pragma once

#include "utils/json.h"

#include <QString>

#include <functional>

// What consent-bearing sign-in requests take from the legal runtime: its proof of the accepted release, the
// consent list of that release and the version 2 address of a path. The legal runtime binds these
// (authLegalSourceProvider); until it does, nothing counts as accepted and every consent-bearing request fails
// before it is sent.
struct AuthLegalSource final {
    // {"event_id", "release_id", "environment", "accepted", "documents"}; throws while no release is accepted.
    std::function<Json()> proof;
    // [{"document_type", "document_version", "accepted"}...]; throws unless agreed and a release is accepted.
    std::function<Json(bool agreed)> consents;
    // The base URL's origin, "/api/v2" and the path; no query, no fragment.
    std::function<QString(const QString &baseUrl, const QString &path)> endpoint;

    // Refuses like a runtime that has no accepted release; its endpoint is the legal runtime's.
    [[nodiscard]] static AuthLegalSource unaccepted();
};

#pragma once

#include "utils/json.h"

#include <QString>

#include <functional>

// What contact matching takes from the legal runtime (bound by friendContactLegalSourceProvider): the purpose proof
// of "contact_match", refused with a legal-state error unless the user confirmed it, and the version 2 address of a
// path on the API's origin.
struct FriendContactLegalSource final {
    std::function<Json(bool consentConfirmed)> proof;
    std::function<QString(const QString &baseUrl, const QString &path)> endpoint;
};

#pragma once

#include "core/json.h"

class InterestCatalog;
struct Account;
struct ServerContext;

// The signed-in user's own profile as GET "/me", PATCH "/me/profile" and PUT "/me/onboarding" answer it: the
// account record at the top ("id" as text, "cobo_handle", "phone_masked", "status", "auth_providers",
// "capabilities"), the editable "profile" with its "version", the "statistics", the "creator" identity (null for
// a user who is none), the latest "creator_application" (null when none) and the "interests".
class MeProfileJson final {
public:
    [[nodiscard]] static Json build(const ServerContext &context, const Account &account, const InterestCatalog &interests);
};

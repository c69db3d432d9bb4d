#pragma once

#include "core/json.h"

class MembershipSupportStore;
struct ServerContext;

// The membership support API: capabilities, the accepted questions with their history and detail, the create
// and append commands (idempotent by operation id) and the read-back of a command's operation.
namespace MembershipSupportResource {
void registerRoutes(ServerContext &context, const Json &world, MembershipSupportStore &store);
}

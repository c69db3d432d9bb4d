#pragma once

#include "utils/json.h"

#include <functional>
#include <memory>
#include <vector>

class RequestPolicy;

// Throws when data does not fit the caller's type (the failure already an ApiException where it is one).
using ReplyDataCheck = std::function<void(const Json &data)>;
// The rules a network client applies, in the order their steps run.
using RequestPolicies = std::vector<std::shared_ptr<const RequestPolicy>>;

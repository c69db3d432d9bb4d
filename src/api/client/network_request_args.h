#pragma once

#include "async/cancel_token.h"
#include "platform/http/request_body.h"
#include "platform/http/request_options.h"
#include "platform/http/request_overrides.h"
#include "utils/json.h"

#include <QString>

#include <functional>
#include <optional>

// Receives "sandbox", "production" or none, just before a successful reply is decoded.
using AppleDisplayEnvironmentCallback = std::function<void(const std::optional<QString> &environment)>;

// The named arguments of every NetworkClient operation; each operation reads the ones it takes.
struct NetworkRequestArgs final {
    RequestBody data;
    Json queryParameters = Json::object();
    // Headers, content type and extra values for the HTTP client's interceptors; the method always comes from the call.
    RequestOverrides options;
    CancelTokenPtr cancelToken;
    ProgressCallback onSendProgress;
    AppleDisplayEnvironmentCallback onAppleDisplayEnvironment;
    // Page-cache section and view of a GET; ignored while the cache is not active.
    std::optional<QString> offlineSection;
    std::optional<QString> offlineView;
};

#pragma once

#include "providers/provider.h"
#include "utils/json.h"

#include <QString>

#include <functional>
#include <memory>

class Clock;
class HttpClient;
class HttpInterceptor;
struct AppConfig;

// Receives the user object a token refresh returns.
using OnUserSnapshot = std::function<void(const Json &user)>;
// Builds the token attachment and refresh interceptor for the client it will sit in (it sends the refresh and the
// retry through that same client); the token store is bound inside.
using TokenInterceptorFactory = std::function<std::shared_ptr<HttpInterceptor>(HttpClient &client, OnUserSnapshot)>;

// The app HTTP client: the build's base URL, time-outs and fixed headers, and its interceptors in this order:
// request metadata, token attachment and refresh (when a factory is given), diagnostics (the recorder of API
// errors, when one is given); with enableLogs also the safe network log.
[[nodiscard]] std::shared_ptr<HttpClient> buildAppHttpClient(const QString &deviceId,
    const TokenInterceptorFactory &tokenInterceptor, bool enableLogs = false, OnUserSnapshot onUserSnapshot = {},
    std::shared_ptr<HttpInterceptor> diagnostics = nullptr);
[[nodiscard]] std::shared_ptr<HttpClient> buildAppHttpClient(const QString &deviceId,
    const TokenInterceptorFactory &tokenInterceptor, bool enableLogs, OnUserSnapshot onUserSnapshot,
    const AppConfig &config, Clock &clock, std::shared_ptr<HttpInterceptor> diagnostics = nullptr);

// How the session side plugs into the app HTTP client: the token interceptor over the session's token store, what
// to do with the user object of a refresh, and the recorder of API errors for the diagnostics report.
// appHttpClientBindingProvider (main/auth_token_store_providers.cpp) binds them to the session store, the
// current-user manager and the diagnostics; an empty binding sends no bearer token and records nothing.
struct AppHttpClientBinding final {
    TokenInterceptorFactory tokenInterceptor;
    OnUserSnapshot onUserSnapshot;
    std::shared_ptr<HttpInterceptor> diagnostics;
};

// The stored device id; empty until start-up overrides it.
extern const Provider<QString> deviceIdProvider;
extern const Provider<AppHttpClientBinding> appHttpClientBindingProvider;
// A new client for every device id or binding; the old one is closed at once, aborting its requests. Its answers
// are reported to serverAnswersProvider.
extern const Provider<std::shared_ptr<HttpClient>> appHttpClientProvider;
